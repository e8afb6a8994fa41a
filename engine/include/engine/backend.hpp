// What differs between a window and no window. The engine calls these; the
// SDL and headless backends implement them.
#pragma once

#include <string>

#include "engine/draw_list.hpp"

namespace bankshot::engine {

class Backend {
public:
    virtual ~Backend() = default;
    // False when nothing is drawn (headless without screenshots): the engine
    // then builds no draw list at all.
    virtual bool wants_frames() const { return true; }
    virtual void present(const DrawList& frame) = 0;
    // Returns a voice id (0 when nothing plays).
    virtual int play_sound(const std::string& sound, float volume, bool loop) = 0;
    virtual void stop_sound(int voice) = 0;
    virtual bool sound_playing(int voice) const = 0;
    // The audio listener's enabled flag: muted silences every voice.
    virtual void set_muted(bool muted) = 0;
    // False when there is no haptic device (the engine then shakes the screen).
    virtual bool vibrate() = 0;
    virtual void open_url(const std::string& url) = 0;
    virtual void quit() = 0;
};

}  // namespace bankshot::engine
