// A designer's loop: while the window shows a scene, its content files are
// watched; a change reloads the content and the scene in the same data
// directory. Broken content leaves the last good scene on screen, with its
// mistakes drawn over it, until the file is put right.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/file_io.hpp"

namespace bankshot::engine {
class Engine;
}

namespace bankshot::app {

class SceneWatch {
public:
    enum class Result { Unchanged, Reloaded, Broken };

    // `log` hears of every reload and every mistake.
    SceneWatch(engine::Engine& engine, std::string content_dir, engine::TextOut& log);

    // Looks at the files of the scene on screen (its own, the parts and
    // templates it uses, the sounds); reloads when one has changed.
    Result poll();

    // The mistakes that keep the content from loading; empty when it loads.
    const std::vector<std::string>& mistakes() const { return mistakes_; }

private:
    std::map<std::string, std::string> read_files() const;
    void remember_sources();

    engine::Engine& engine_;
    std::string dir_;
    engine::TextOut& log_;
    std::vector<std::string> sources_;                 // the files of the scene on show, from its last good load
    int scene_ = -1;
    std::map<std::string, std::string> seen_;          // file -> text, as last looked at
    std::vector<std::string> mistakes_;
};

// Passes everything to the real backend, drawing the watch's mistakes over
// the picture.
class WatchedBackend : public engine::Backend {
public:
    explicit WatchedBackend(engine::Backend& inner) : inner_(inner) {}
    // The watch is made after the engine it watches, which draws through here.
    void show_mistakes_of(const SceneWatch* watch) { watch_ = watch; }

    // The rows drawn over `frame`: every mistake, wrapped to the band's
    // width of at most `row_characters` each.
    std::vector<std::string> rows(const engine::DrawList& frame) const;
    static std::size_t row_characters(const engine::DrawList& frame);
    static constexpr float kRowHeight = 0.2f;  // world units

    bool wants_frames() const override { return inner_.wants_frames(); }
    void present(const engine::DrawList& frame) override;
    int play_sound(const std::string& sound, float volume, bool loop) override {
        return inner_.play_sound(sound, volume, loop);
    }
    void stop_sound(int voice) override { inner_.stop_sound(voice); }
    bool sound_playing(int voice) const override { return inner_.sound_playing(voice); }
    void set_muted(bool muted) override { inner_.set_muted(muted); }
    bool vibrate() override { return inner_.vibrate(); }
    void open_url(const std::string& url) override { inner_.open_url(url); }
    void quit() override { inner_.quit(); }

private:
    engine::Backend& inner_;
    const SceneWatch* watch_ = nullptr;
};

}  // namespace bankshot::app
