// Replays: a player's run written down in the driver's own language, so
// that `bankshot --headless --script FILE` plays the same game to the same
// end. The file starts with a header naming the game version, the seed, the
// ad settings, the screen and the start scene, then the saved keys as they
// were, then "start", then every input and every frame in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ad_settings.hpp"
#include "engine/file_io.hpp"
#include "engine/input_recorder.hpp"

namespace bankshot::engine {
class Engine;
}

namespace bankshot::app {

struct ReplayHeader {
    std::string version;
    std::uint64_t seed = 1;
    std::string ads;  // AdSettings text
    int width = 0;
    int height = 0;
    int scene = 0;
};

// The header line, and reading it back. A line that does not begin with
// "replay" is no header (nullopt, no message); a broken one is an error.
std::string replay_header_line(const ReplayHeader& header);
// AdSettings as the text --ads and the ads command read.
std::string ads_text(const engine::AdSettings& ads);
std::optional<ReplayHeader> parse_replay_header(const std::string& line, std::string* error);

class Recorder : public engine::InputRecorder {
public:
    // Opens `file` for writing; ok() tells whether that worked.
    explicit Recorder(const std::string& file);
    ~Recorder() override;
    bool ok() const { return out_.is_open(); }

    // The header and the saved keys, then "start": before the first scene loads.
    void begin(const ReplayHeader& header, engine::Engine& engine);
    // The frames since the last input, and what the run came to.
    void finish();

    void pointer_down(Vec2 pixels) override;
    void pointer_move(Vec2 pixels) override;
    void pointer_up() override;
    void key_down(engine::Key key, int pick) override;
    void key_up(engine::Key key) override;
    void aim_toward(Vec2 direction) override;
    void ad_ended(engine::AdEnd how) override;
    void screen_size(int width, int height) override;
    void frame(double unscaled_dt) override;

private:
    void line(const std::string& text);
    void flush_frames();
    // A point of the window as it is now, in the pixels of the screen the
    // recording began on.
    std::string point(Vec2 pixels) const;

    engine::FileOut out_;
    long long frames_ = 0;  // run since the last line
    bool finished_ = false;
    int width_ = 0, height_ = 0;            // the screen at the start
    int now_width_ = 0, now_height_ = 0;    // and now
};

}  // namespace bankshot::app
