/*
 * Sends each named event to the analytics file as a line of JSON if that file is open, to the
 * engine log, and to a queue of unread events, stamped with game time and wall-clock seconds.
 */
#include "engine/analytics.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace bankshot::engine {

FileAnalytics::FileAnalytics(const std::string& file, EngineLog& log,
                             std::function<double()> game_time, std::uintmax_t file_limit)
    : log_(log), game_time_(std::move(game_time)) {
    // An empty name means no file and no warning; after a failed open, events still reach the log
    // and the queue.
    if (!file.empty() && !file_.open(file, file_limit)) log_.warning("cannot write analytics to " + file);
}

void FileAnalytics::send(const std::string& event_name) {
    AnalyticsEvent event;
    event.name = event_name;
    event.game_time = game_time_ ? game_time_() : 0.0;
    event.wall_time =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (file_.is_open()) {
        const nlohmann::json line = {
            {"name", event.name}, {"game_time", event.game_time}, {"wall_time", event.wall_time}};
        // One line per event, flushed at once, so that a reader tailing the file sees it.
        file_.write_line(line.dump());
    }
    log_.info("analytics: " + event_name);
    unread_.push(std::move(event));
}


}  // namespace bankshot::engine
