// What a backend and the engine give each other: all a window backend (the
// SDL window, a browser page) or the headless one needs, with the plain data
// it passes: the frame to show (draw_list.hpp) and the sounds' descriptions
// (sounds.hpp).
//
// The engine gives a backend an EnginePort: run a frame, queue the player's
// pointer, keys and stick for the next one, say the screen's size, read the
// ad overlay and end the ad a player closes. The backend gives the engine a
// Backend: show a frame, play and stop sounds, mute, vibrate, open a URL,
// quit. Every frame shown holds the whole picture: the scene, the save
// notice over it (as items of the frame, drawn like any other) and the ad
// overlay (DrawList::ad), which the backend draws itself.
#pragma once

#include <string>

#include "engine/draw_list.hpp"
#include "engine/sounds.hpp"
#include "platform/types.hpp"

namespace bankshot::engine {

// What a key or a gamepad button means to the game. Pick comes with its number.
enum class Key { Left, Right, Up, Down, Confirm, Back, NextPick, PreviousPick, Pick };

// How a showing ad ended.
enum class AdEnd { Finish, Skip, Close, Fail };

// The engine, as a backend drives it.
class EnginePort {
public:
    // One frame of `unscaled_dt` real seconds; the engine presents it to the
    // backend at its end.
    virtual void frame(double unscaled_dt) = 0;
    // Real seconds until the engine itself has something due that changes
    // what is shown; infinity when nothing is known to come.
    virtual double seconds_to_next_change() = 0;
    // The game asked to quit.
    virtual bool quit_requested() const = 0;

    // The game area in pixels: what pointer positions and frames are in.
    virtual void set_screen_size(int width, int height) = 0;
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;

    // Input in screen pixels (origin bottom-left), seen by the next frame.
    virtual void pointer_down(Vec2 pixels) = 0;
    virtual void pointer_move(Vec2 pixels) = 0;
    virtual void pointer_up() = 0;
    virtual void key_down(Key key, int pick = 0) = 0;  // `pick`: the number of a Key::Pick
    virtual void key_up(Key key) = 0;
    virtual void aim_toward(Vec2 direction) = 0;  // the stick, screen axes, y up
    // Whether the arrows and the stick aim now, rather than move the focus.
    virtual bool keys_aim() const = 0;

    // The ad on show, as the next frame will show it.
    virtual AdOverlay ad_overlay() const = 0;
    // Ends the showing ad as a player would. False with a message when none shows.
    virtual bool end_ad(AdEnd how, std::string* error) = 0;

protected:
    ~EnginePort() = default;
};

// A backend, as the engine calls it.
class Backend {
public:
    virtual ~Backend() = default;
    // False when nothing is drawn (headless without screenshots): the engine
    // then builds no draw list at all.
    virtual bool wants_frames() const { return true; }
    virtual void present(const DrawList& frame) = 0;
    // Plays a sound of sounds.json by name. Returns a voice id (0 when nothing plays).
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
