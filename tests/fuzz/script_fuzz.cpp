// Script text, as the fuzzer writes it, through the scripted driver on the
// shipped game at its start screen. Long waits are cut short so that each
// input stays quick; everything else is played as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "backend/headless/headless_backend.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"

namespace {

struct Game {
    bankshot::headless::HeadlessBackend backend;
    std::unique_ptr<bankshot::engine::Engine> engine;
    Game() {
        bankshot::engine::EngineOptions options;
        options.content_dir = BANKSHOT_CONTENT_DIR;  // no data directory: nothing is written
        engine = std::make_unique<bankshot::engine::Engine>(options, backend);
        std::vector<bankshot::engine::ContentError> errors;
        if (!engine->scenes().load_content(errors)) std::abort();
    }
};

// A command that would play for more than two seconds of game time: long
// waits, and repeats and calls, which play any number of them.
bool too_long(const std::string& line) {
    std::istringstream in(line);
    std::string command, value;
    in >> command >> value;
    if (command == "repeat" || command == "call") return true;
    if (command == "wait" || command == "frames" || command == "drag") {
        if (command == "drag") in >> value >> value;  // drag DX DY [SECONDS]
        const double v = std::strtod(value.c_str(), nullptr);
        return !(v <= (command == "frames" ? 120.0 : 2.0));
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Game game;
    game.engine->scenes().load(1);
    bankshot::engine::StringOut out;
    bankshot::app::ScriptDriver driver(*game.engine, out, &game.backend);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int lines = 0;
    for (std::string line; std::getline(in, line) && lines < 200; ++lines) {
        if (too_long(line)) continue;
        driver.execute(line);
        if (game.engine->quit_requested()) break;
    }
    return 0;
}
