// The backend with no window: deterministic, draws nothing, and records what
// the game asked of the device so that scripts and tests can read it back.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/unread_queue.hpp"

namespace bankshot::headless {

struct PlayedSound {
    std::string name;
    float volume = 1.0f;
    bool loop = false;
};

class HeadlessBackend : public engine::Backend {
public:
    // With no haptic device the engine falls back to a screen shake; the
    // default keeps vibrations as recorded events.
    explicit HeadlessBackend(bool has_haptics = true) : has_haptics_(has_haptics) {}

    bool wants_frames() const override { return false; }
    void present(const engine::DrawList&) override {}

    // A voice stays "playing" until it is stopped: there is no clock that
    // would end a one-shot sound, and a fixed answer keeps runs repeatable.
    int play_sound(const std::string& sound, float volume, bool loop) override;
    void stop_sound(int voice) override;
    bool sound_playing(int voice) const override;
    void set_muted(bool muted) override { muted_ = muted; }
    bool vibrate() override;
    void open_url(const std::string& url) override { urls_.push_back(url); }
    void quit() override { quit_ = true; }

    bool muted() const { return muted_; }
    bool quit_called() const { return quit_; }
    int vibrations() const { return vibrations_; }
    // Sounds played and not drained yet, oldest first. A run that never
    // drains keeps the newest ones only.
    const std::deque<PlayedSound>& sounds() const { return sounds_.items(); }
    const std::vector<std::string>& urls() const { return urls_; }
    // Sounds played since the last call; they are not kept after it.
    std::vector<PlayedSound> drain_sounds() { return sounds_.take(); }

private:
    bool has_haptics_ = true;
    bool muted_ = false;
    bool quit_ = false;
    int vibrations_ = 0;
    int last_voice_ = 0;
    std::vector<int> playing_;
    engine::UnreadQueue<PlayedSound> sounds_;
    std::vector<std::string> urls_;
};

}  // namespace bankshot::headless
