// Analytics events appended, one JSON line each, to analytics.jsonl (rotated
// at a size), and kept for a reader until it takes them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/rotating_file.hpp"
#include "engine/unread_queue.hpp"
#include "platform/analytics.hpp"

namespace bankshot::engine {

class EngineLog;

struct AnalyticsEvent {
    std::string name;
    double game_time = 0.0;   // scaled seconds since the scene loaded
    double wall_time = 0.0;   // seconds since the Unix epoch
};

class FileAnalytics : public Analytics, public KeepsUnread<AnalyticsEvent> {
public:
    // An empty path keeps no file (tests). `game_time` reads the engine's clock.
    FileAnalytics(const std::string& file, EngineLog& log, std::function<double()> game_time,
                  std::uintmax_t file_limit = RotatingFile::kDefaultLimit);
    void send(const std::string& event_name) override;

private:
    RotatingFile file_;
    EngineLog& log_;
    std::function<double()> game_time_;
};

}  // namespace bankshot::engine
