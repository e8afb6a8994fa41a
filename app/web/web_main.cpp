// The game in a browser page. The page (backend/web/page/bankshot_page.js)
// starts it, hands it the animation frames, the canvas's size and the
// player's input, and may give it a driver script, whose replies go back to
// the page one line at a time.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.hpp"
#include "backend/web/web_backend.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"

extern "C" {
void bankshot_page_restore_files();
void bankshot_page_keep_logs();
void bankshot_page_reply(const char* line);
}

namespace {

using namespace bankshot;

// Driver replies, a line each, to the page.
class PageOut final : public engine::TextOut {
public:
    void write(std::string_view text) override {
        pending_.append(text);
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            bankshot_page_reply(pending_.substr(0, end).c_str());
            pending_.erase(0, end + 1);
        }
    }

private:
    std::string pending_;
};

struct Game {
    Game(const web::WebOptions& w, const engine::EngineOptions& e) : backend(w), engine(e, backend) {}
    web::WebBackend backend;
    engine::Engine engine;
    PageOut out;
    std::vector<std::uint8_t> picture;
    int picture_w = 0, picture_h = 0;
};

std::unique_ptr<Game> game;

void say(const std::string& text) { engine::standard_error().write("bankshot: " + text + "\n"); }

}  // namespace

extern "C" {

// 0 once the start scene is up; 1 when the content or the canvas failed (told on the console).
EMSCRIPTEN_KEEPALIVE int bankshot_start(int width, int height, int scene, double seed) {
    if (game) return 0;
    bankshot_page_restore_files();
    web::WebOptions w;
    w.width = width;
    w.height = height;
    w.content_dir = "/content";
    w.glyph_file = "/glyphs.bin";
    engine::EngineOptions e;
    e.content_dir = "/content";
    e.data_dir = "/data";
    e.seed = static_cast<std::uint64_t>(std::max(seed, 0.0));
    e.verbose = true;  // the log goes to the console too
    game = std::make_unique<Game>(w, e);
    if (!game->backend.ok()) {
        say("cannot draw: " + game->backend.error());
        return 1;
    }
    game->engine.set_screen_size(game->backend.game_width(), game->backend.game_height());
    std::vector<engine::ContentError> errors;
    if (!game->engine.scenes().load_content(errors)) {
        for (const auto& m : errors) say(m.to_string());
        return 1;
    }
    std::string error;
    if (!game->engine.scenes().has(scene) || !game->engine.scenes().load(scene, &error, &errors)) {
        say("cannot start at scene " + std::to_string(scene) + (error.empty() ? "" : ": " + error));
        for (const auto& m : errors) say(m.to_string());
        return 1;
    }
    return 0;
}

// `seconds` of real time since the frame before; `slept`: the page let
// frames go by while nothing changed, and this one makes up for them.
EMSCRIPTEN_KEEPALIVE void bankshot_frame(double seconds, int slept) {
    if (!game) return;
    // The longest step the game takes, or after a sleep the most it may have
    // slept (eight fixed steps), as in the window.
    game->engine.frame(std::clamp(seconds, 0.0, slept ? 0.16 : 0.05));
}

EMSCRIPTEN_KEEPALIVE double bankshot_seconds_to_next_change() {
    return game ? game->engine.seconds_to_next_change() : 1.0;
}

EMSCRIPTEN_KEEPALIVE int bankshot_idle_frames() { return game ? game->backend.idle_frames() : 0; }

EMSCRIPTEN_KEEPALIVE void bankshot_keep_logs() { bankshot_page_keep_logs(); }

EMSCRIPTEN_KEEPALIVE void bankshot_resize(int width, int height) {
    if (game) game->backend.resize(game->engine, width, height);
}

EMSCRIPTEN_KEEPALIVE void bankshot_pointer(int action, int finger, double x, double y) {
    if (!game || action < 0 || action > 2) return;
    game->backend.pointer(game->engine, static_cast<web::PointerAction>(action), finger, static_cast<float>(x),
                          static_cast<float>(y));
}

EMSCRIPTEN_KEEPALIVE void bankshot_key(const char* code, int down, int shift, int repeat) {
    if (game) game->backend.key(game->engine, code, down != 0, shift != 0, repeat != 0);
}

EMSCRIPTEN_KEEPALIVE void bankshot_stick(double x, double y) {
    if (game) game->backend.stick(game->engine, static_cast<float>(x), static_cast<float>(y));
}

EMSCRIPTEN_KEEPALIVE void bankshot_start_sound() {
    if (game) game->backend.start_sound();
}
EMSCRIPTEN_KEEPALIVE int bankshot_sample_rate() { return game ? game->backend.sample_rate() : 44100; }
EMSCRIPTEN_KEEPALIVE void bankshot_mix(float* out, int frames) {
    if (game) game->backend.mix(out, frames);
}

// Plays a driver script, as `--headless --script` would, its frames of
// 1/60 s run at once; each reply goes to the page. 0 for a clean run.
EMSCRIPTEN_KEEPALIVE int bankshot_run_script(const char* text) {
    if (!game) return 2;
    app::ScriptDriver driver(game->engine, game->out);
    std::istringstream lines{std::string(text)};
    long long number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.size() > app::ScriptDriver::kMaxLineBytes) {
            game->out.write(app::ScriptDriver::too_long(number) + "\n");
            return 1;
        }
        if (!driver.execute(line, number)) return 1;
        if (game->engine.quit_requested()) return 0;
    }
    return driver.finish() ? 0 : 1;
}

// The last frame's game area drawn afresh, as RGBA: its address, with its
// size at bankshot_picture_width/height. Null before the first frame.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* bankshot_read_picture() {
    if (!game || !game->backend.read_frame(game->picture_w, game->picture_h, game->picture)) return nullptr;
    return game->picture.data();
}
EMSCRIPTEN_KEEPALIVE int bankshot_picture_width() { return game ? game->picture_w : 0; }
EMSCRIPTEN_KEEPALIVE int bankshot_picture_height() { return game ? game->picture_h : 0; }

}  // extern "C"

int main() { return 0; }
