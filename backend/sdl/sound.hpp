// Sounds for the window: synthesised once from the short descriptions in
// sounds.json, then mixed voice by voice into whatever the audio device asks
// for. Kept free of SDL so the synthesis and the mixing can be checked alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/backend.hpp"
#include "engine/sounds.hpp"

namespace bankshot::sdl {

constexpr int kSampleRate = 44100;

// The loudest a sound or the mix of all that play may be: a little under
// full scale, so nothing clips. A sound described louder is scaled down as
// a whole; the mix is held under it by a limiter.
constexpr float kPeak = 0.89f;  // about -1 dB

// One voice-ready sound: mono samples at kSampleRate.
using Samples = std::vector<std::int16_t>;

// Turns the described sounds (read and checked by the content reader) into
// samples by name.
std::map<std::string, Samples> synthesise_sounds(const engine::SoundBook& book, int sample_rate);

// Of the audio drivers SDL has, in its order, those that could reach a sound
// server or a sound card here, as a list for SDL_AUDIODRIVER ("a,b"); empty
// when none could. Trying a driver loads its client libraries (PulseAudio's
// alone map more than a megabyte, and stay), so one whose server socket or
// device is plainly absent is left out; drivers not known here are kept, and
// the file and null drivers are never picked. `exists` tells whether a path
// is there, `env` reads a variable (null or empty when unset).
std::string reachable_audio_drivers(const std::vector<std::string>& drivers,
                                    const std::function<bool(const std::string&)>& exists,
                                    const std::function<const char*(const char*)>& env);

// The voices that are playing. The game thread starts and stops them, the
// audio thread mixes them; a mutex keeps the two apart. The audio device
// opens while the game already runs: until the sounds are set, a voice
// started waits for them (a one-shot for kWaitForSounds at most), and once
// there will be no sound (`give_up`) nothing plays.
class Mixer {
public:
    static constexpr std::chrono::milliseconds kWaitForSounds{500};

    // Voices started before are matched to these sounds by name.
    void set_sounds(std::map<std::string, Samples> sounds);
    void give_up();
    bool has_sound(const std::string& name) const;

    // Mixing sums the voices; where the sum would pass kPeak the limiter
    // turns the mix down at once and back up over kRelease.
    static constexpr double kRelease = 0.08;  // seconds
    // A stopped voice fades out over kFadeOut rather than being cut, which clicks.
    static constexpr double kFadeOut = 0.005;  // seconds

    // A voice id (never 0), or 0 when there is no such sound.
    int play(const std::string& name, float volume, bool loop);
    // The voice fades out and no longer counts as playing.
    void stop(int voice);
    bool playing(int voice) const;
    // Muted voices still run on, silently, so a looping sound carries on
    // where it would have been when sound comes back.
    void set_muted(bool muted);
    bool muted() const;
    int voices() const;

    // Fills `frames` frames of `channels` interleaved floats, overwriting
    // what was there. Called from the audio thread.
    void mix(float* out, int frames, int channels);

private:
    struct Voice {
        int id = 0;
        std::string name;
        std::chrono::steady_clock::time_point started;
        const Samples* samples = nullptr;  // null while the sounds are still to come
        std::size_t position = 0;
        float volume = 1.0f;
        bool loop = false;
        int fading = -1;  // samples of the fade-out left once stopped; -1 while playing
    };
    mutable std::mutex mutex_;
    std::map<std::string, Samples> sounds_;
    std::vector<Voice> voices_;
    std::vector<float> scratch_;
    float limiter_gain_ = 1.0f;
    int next_id_ = 1;
    bool muted_ = false;
    bool known_ = false;      // the sounds have been set
    bool given_up_ = false;   // they never will be
};

// The sound calls of a backend that mixes the game's sounds itself (the
// window's and the page's), answered by its mixer.
template <class Base>
class MixingBackend : public Base {
public:
    int play_sound(const std::string& sound, float volume, bool loop) override {
        return mixer_.play(sound, volume, loop);
    }
    void stop_sound(int voice) override {
        if (voice != 0) mixer_.stop(voice);
    }
    bool sound_playing(int voice) const override { return voice != 0 && mixer_.playing(voice); }
    void set_muted(bool muted) override { mixer_.set_muted(muted); }

protected:
    Mixer mixer_;
};

}  // namespace bankshot::sdl
