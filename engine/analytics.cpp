/*
 * Records named analytics events in a file of JSON lines, if one could be opened, in the engine
 * log and in two lists in memory. send() stamps an event with game time and wall time and stores
 * it in each of these; drain() hands over what has come in since the last call.
 */
#include "engine/analytics.hpp"

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace bankshot::engine {

FileAnalytics::FileAnalytics(const std::filesystem::path& file, EngineLog& log,
                             std::function<double()> game_time)
    : log_(log), game_time_(std::move(game_time)) {
    // An empty path or a failed open leaves the file closed; send() then still logs and lists
    // events.
    if (!file.empty()) {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        file_.open(file, std::ios::app);
        if (!file_) log_.warning("cannot write analytics to " + file.string());
    }
}

void FileAnalytics::send(const std::string& event_name) {
    AnalyticsEvent event;
    event.name = event_name;
    event.game_time = game_time_ ? game_time_() : 0.0;
    event.wall_time =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (file_.is_open()) {
        nlohmann::json line = {
            {"name", event.name}, {"game_time", event.game_time}, {"wall_time", event.wall_time}};
        // One line per event, flushed at once, so that a reader tailing the file sees it.
        file_ << line.dump() << '\n';
        file_.flush();
    }
    log_.info("analytics: " + event_name);
    pending_.push_back(event);
    all_.push_back(event);
}

std::vector<AnalyticsEvent> FileAnalytics::drain() {
    std::vector<AnalyticsEvent> out;
    // The swap empties pending_, so an event is handed out once; all_ keeps it.
    out.swap(pending_);
    return out;
}

}  // namespace bankshot::engine
