// Drives the real engine headless for tests: a recording backend, a fresh
// data directory per test, and helpers for frames, pointer input and presses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ad_settings.hpp"
#include "engine/analytics.hpp"
#include "engine/backend.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/sim_ads.hpp"
#include "platform/objects.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "support/lines.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::testing {

// Records what the engine asked of the device; draws nothing.
class TestBackend : public engine::Backend {
public:
    bool wants_frames() const override { return frames_wanted; }
    void present(const engine::DrawList& frame) override {
        ++frames_presented;
        last_frame = frame;
    }
    // Voice ids come from a counter that is not reset, so an id is not handed out twice and a test
    // can tell two plays of one sound apart. Each call adds one entry to sounds_played and one to
    // volumes, which keeps their indexes in step: volumes[2] is the volume of sounds_played[2].
    int play_sound(const std::string& sound, float volume, bool loop) override {
        sounds_played.push_back(sound);
        volumes.push_back(volume);
        const int voice = ++last_voice;
        if (loop) looping.push_back(voice);
        playing.push_back(voice);
        return voice;
    }
    void stop_sound(int voice) override {
        // Noted even when the voice has already ended; the two erases then find nothing and do no
        // harm.
        sounds_stopped.push_back(voice);
        std::erase(playing, voice);
        std::erase(looping, voice);
    }
    // A voice plays until stopped or until finish_sounds() ends the one-shots.
    bool sound_playing(int voice) const override {
        return std::find(playing.begin(), playing.end(), voice) != playing.end();
    }
    // Ends the voices that do not loop, as if they had run out. With playing {1, 2, 3} and looping
    // {2}, only 2 is left. Nothing is added to sounds_stopped, so that list still holds only what
    // the engine itself stopped.
    void finish_sounds() {
        std::erase_if(playing, [this](int v) { return std::find(looping.begin(), looping.end(), v) == looping.end(); });
    }
    void set_muted(bool m) override {
        muted = m;
        // Keeps repeats too: muting twice adds two entries, while muted shows only the latest
        // state.
        mute_changes.push_back(m);
    }
    bool vibrate() override {
        // Counts the request even when has_haptics is false, so a test can see that the engine
        // asked a device that cannot answer.
        ++vibrations;
        return has_haptics;
    }
    void open_url(const std::string& url) override { urls.push_back(url); }
    void quit() override { quit_called = true; }

    bool frames_wanted = false;       // set to true to receive draw lists
    int frames_presented = 0;
    // A copy of the latest list only; earlier frames leave just their count in frames_presented.
    engine::DrawList last_frame;

    std::vector<std::string> sounds_played;
    std::vector<float> volumes;
    std::vector<int> sounds_stopped;  // voice ids
    std::vector<int> playing;         // voices not stopped yet
    std::vector<int> looping;
    std::vector<std::string> urls;
    std::vector<bool> mute_changes;
    int vibrations = 0;
    bool muted = false;
    bool quit_called = false;
    bool has_haptics = true;

private:
    // Raised before use, so the first voice is 1 and 0 is never an id.
    int last_voice = 0;
};

class Harness {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit Harness(std::filesystem::path content_dir, engine::AdSettings ads = {}) {
        // Comes before the engine is built: fields held by classes, such as static journals,
        // outlive a harness and would otherwise be reset under a running engine.
        bankshot::reset_class_fields();
        engine::EngineOptions options;
        options.content_dir = std::move(content_dir);
        options.data_dir = data_dir_.path();
        options.seed = 1;
        options.ads = ads;
        engine_ = std::make_unique<engine::Engine>(options, backend_);
        std::vector<engine::ContentError> errors;
        // All content errors are joined into one failure. The failure is not fatal, so the
        // constructor finishes and the test body still runs.
        if (!engine_->scenes().load_content(errors)) {
            std::string all;
            for (auto& e : errors) all += e.to_string() + "\n";
            ADD_FAILURE() << "content did not load:\n" << all;
        }
    }
    // The engine was built with this object's own backend_ and data directory. Declaring these
    // also rules out moving, so a harness stays where it was made.
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    engine::Engine& engine() { return *engine_; }
    TestBackend& backend() { return backend_; }
    World& world() { return engine_->world(); }
    const std::filesystem::path& data_dir() const { return data_dir_.path(); }

    void load(int scene_index) {
        std::string error;
        if (!engine_->scenes().load(scene_index, &error)) ADD_FAILURE() << "load " << scene_index << ": " << error;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kFrame);
    }

    // Rounds up to whole frames, so at least the time asked for passes. The 1e-6 absorbs
    // floating-point error: 0.5 s is 30 frames even if the division gives a hair over 30, while
    // 0.51 s is 30.6 and becomes 31. Zero seconds runs no frame.
    void run_for(double seconds) {
        const int n = int(std::ceil(seconds / kFrame - 1e-6));
        frames(n);
    }

    Object find(const std::string& name) { return engine_->objects().find(name); }

    // The result is a bare pointer that does not follow the object's life, so look it up again
    // after a scene load or a destroy.
    template <class T>
    T* behaviour(const std::string& object_name) {
        return engine_->objects().find(object_name).template get<T>().get();
    }

    Preferences& prefs() { return engine_->prefs(); }

    std::vector<std::string> log_lines() {
        std::vector<std::string> out;
        for (auto& l : engine_->log().drain()) out.push_back(l.text);
        return out;
    }

    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (auto& e : engine_->analytics().drain()) out.push_back(e.name);
        return out;
    }

    void drag(Vec2 from_px, Vec2 delta_px, double seconds = 0.2) {
        // Rounds to the nearest frame, unlike run_for(): the default 0.2 s is 12 frames, and a
        // time under half a frame comes to 0.
        engine_->drag(from_px, delta_px, std::llround(seconds / kFrame), kFrame);
    }

    void tap(Vec2 px) { engine_->tap(px, kFrame); }

    void press(const std::string& class_operation) {
        std::string error;
        if (!engine_->buttons().press(class_operation, &error))
            ADD_FAILURE() << "press " << class_operation << ": " << error;
        // One frame runs after the press, even a failed one, so a test can check the result at
        // once; count it when adding up frames.
        engine_->frame(kFrame);
    }

private:
    // Destroyed bottom up: the engine goes before its data directory and backend.
    TestBackend backend_;
    TempDir data_dir_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace bankshot::testing
