// What an engine is made with, and what it tells of the scene on show.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ad_settings.hpp"

namespace bankshot::engine {

struct EngineOptions {
    std::string content_dir;  // holds scenes/, templates/, sounds.json
    std::string data_dir;     // preferences, analytics.jsonl, the log file
    std::uint64_t seed = 1;
    int screen_width = 1080;
    int screen_height = 1920;
    AdSettings ads;
    bool verbose = false;               // echo the log to stderr
};

struct SceneInfo {
    int index = -1;
    std::string name;
    float time_scale = 1.0f;
};

}  // namespace bankshot::engine
