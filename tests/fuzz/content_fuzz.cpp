// One scene file, as the fuzzer writes it, through the content loader; a
// scene the loader accepts is then played for half a second. A crash or an
// abort here is content that the check lets through and the game cannot run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/headless/headless_backend.hpp"
#include "engine/engine.hpp"

namespace fs = std::filesystem;

namespace {

// A content folder of the shipped parts and sounds, and one scene: the
// fuzzed one. Templates stay out: theirs name game classes, which this
// target does not link, so every load would stop at them.
const fs::path& content_dir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("bankshot-content-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d / "scenes");
        const fs::path shipped = BANKSHOT_CONTENT_DIR;
        fs::copy(shipped / "parts", d / "parts", fs::copy_options::recursive);
        fs::copy_file(shipped / "sounds.json", d / "sounds.json");
        return d;
    }();
    return dir;
}

// The name the loader wants for the scene's file, so that a scene with a
// sound name and index gets past that check and on to its objects.
std::string file_name_for(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("name") && j["name"].is_string() && j.contains("index") &&
        j["index"].is_number_integer()) {
        const auto index = j["index"].get<long long>();
        std::string name = j["name"].get<std::string>();
        if (index >= 0 && index < 1000 && !name.empty() && name.find('/') == std::string::npos && name.size() < 100) {
            for (char& c : name)
                if (c == ' ') c = '_';
            char num[16];
            std::snprintf(num, sizeof num, "%02lld", index);
            return std::string(num) + "_" + name + ".json";
        }
    }
    return "00_Fuzz.json";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = content_dir();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (auto& e : fs::directory_iterator(dir / "scenes")) fs::remove(e.path());
    std::ofstream(dir / "scenes" / file_name_for(text), std::ios::binary) << text;

    bankshot::headless::HeadlessBackend backend;
    bankshot::engine::EngineOptions options;
    options.content_dir = dir;
    bankshot::engine::Engine engine(options, backend);
    std::vector<bankshot::engine::ContentError> errors;
    if (!engine.scenes().load_content(errors)) return 0;
    for (int index = 0; index < 1000; ++index) {
        if (!engine.scenes().has(index) || !engine.scenes().load(index)) continue;
        for (int f = 0; f < 30; ++f) engine.frame(1.0 / 60);
    }
    return 0;
}
