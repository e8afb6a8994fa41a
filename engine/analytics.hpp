// Analytics events appended, one JSON line each, to analytics.jsonl.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/analytics.hpp"

namespace bankshot::engine {

class EngineLog;

struct AnalyticsEvent {
    std::string name;
    double game_time = 0.0;   // scaled seconds since the scene loaded
    double wall_time = 0.0;   // seconds since the Unix epoch
};

class FileAnalytics : public Analytics {
public:
    // An empty path keeps no file (tests). `game_time` reads the engine's clock.
    FileAnalytics(const std::filesystem::path& file, EngineLog& log, std::function<double()> game_time);
    void send(const std::string& event_name) override;
    std::vector<AnalyticsEvent> drain();
    const std::vector<AnalyticsEvent>& all() const { return all_; }

private:
    std::ofstream file_;
    EngineLog& log_;
    std::function<double()> game_time_;
    std::vector<AnalyticsEvent> pending_;
    std::vector<AnalyticsEvent> all_;
};

}  // namespace bankshot::engine
