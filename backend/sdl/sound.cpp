/*
 * Synthesises described sounds into 16-bit mono samples, mixes the playing ones into float audio,
 * and narrows the audio drivers down to those that could work. Once Mixer::set_sounds has a sample
 * map, voices point straight into it, so the map changes only together with the voices, under the
 * one mutex that each Mixer method takes. A voice enters through play, moves forward and ends in
 * mix, and is only marked by stop when it is already sounding, so that mix can fade it. Voices
 * started before the sounds arrive have no samples and stand still until set_sounds links them.
 */
#include "backend/sdl/sound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>


namespace bankshot::sdl {

namespace {

using engine::SoundPart;
using engine::Wave;

// Adds one description (and its notes) into `buf`, starting at `start`
// seconds. The description is checked already, by the content reader.
void render(const SoundPart& d, int rate, double start, double gain, std::vector<float>& buf) {
    const double volume = d.volume;
    const double at = start + d.at;
    // Offsets add up and volumes multiply down the nesting: a note at 0.1 s with volume 0.5,
    // inside a part at 0.2 s with volume 0.8, starts at 0.3 s with gain 0.4.
    for (const SoundPart& note : d.notes) render(note, rate, at, gain * volume, buf);
    if (!d.wave) return;
    const Wave wave = *d.wave;
    const double f0 = d.freq_from, f1 = d.freq_to;
    const double duration = d.duration;
    const double attack = std::max(0.0, d.attack);
    // A short fade at the end by default keeps the cut-off from clicking.
    const double release = std::max(0.0, d.release ? *d.release : std::min(0.02, duration * 0.25));

    const auto first = static_cast<std::size_t>(std::llround(at * rate));
    const auto count = static_cast<std::size_t>(std::llround(duration * rate));
    // The buffer only ever grows, so notes may come in any order and overlapping ones sum. The sum
    // is not bounded here; synthesise_sounds scales it afterwards.
    if (buf.size() < first + count) buf.resize(first + count, 0.0f);

    const double amp = gain * volume;
    double phase = 0.0;  // in turns
    // A fixed seed for each call makes the same description give the same samples every time. It
    // must not be zero, since the shifts and xors below would then yield zero for ever.
    std::uint32_t noise_state = 0x9e3779b9u;
    float held = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = f0 + (f1 - f0) * (t / duration);
        const double before = phase;
        // Phase is accumulated step by step rather than computed as f * t, so the wave stays
        // continuous while the frequency glides.
        phase += f / rate;
        const bool wrapped = std::floor(phase) != std::floor(before);
        phase -= std::floor(phase);
        double v = 0.0;
        switch (wave) {
            case Wave::Sine: v = std::sin(2.0 * std::numbers::pi * phase); break;
            case Wave::Square: v = phase < 0.5 ? 1.0 : -1.0; break;
            case Wave::Triangle: v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase; break;
            case Wave::Saw: v = 2.0 * phase - 1.0; break;
            case Wave::Noise:
                // With a frequency the noise is held for one period: a lower, rougher hiss.
                if (f <= 0.0 || wrapped || i == 0) {
                    noise_state ^= noise_state << 13;
                    noise_state ^= noise_state >> 17;
                    noise_state ^= noise_state << 5;
                    held = static_cast<float>(noise_state) / 2147483648.0f - 1.0f;
                }
                v = held;
                break;
        }
        double env = 1.0;
        // Where attack and release overlap in a short sound, the lower of the two ramps wins. With
        // the default release, a 0.04 s sound fades over its last 0.01 s and a 1 s sound over its
        // last 0.02 s.
        if (attack > 0.0 && t < attack) env = t / attack;
        const double left = duration - t;
        if (release > 0.0 && left < release) env = std::min(env, left / release);
        buf[first + i] += static_cast<float>(v * env * amp);
    }
}

}  // namespace

std::map<std::string, Samples> synthesise_sounds(const engine::SoundBook& book, int sample_rate) {
    std::map<std::string, Samples> out;
    std::vector<float> buf;
    for (const auto& [name, description] : book) {
        buf.clear();
        render(description, sample_rate, 0.0, 1.0, buf);
        // Notes that sum past the peak turn the whole sound down rather than clip.
        float loudest = 0.0f;
        for (const float v : buf) loudest = std::max(loudest, std::fabs(v));
        // Quieter sounds keep their described level; only louder ones are scaled. A peak of 1.78
        // gives 0.5, which keeps the balance between the notes.
        const float scale = loudest > kPeak ? kPeak / loudest : 1.0f;
        Samples s(buf.size());
        for (std::size_t i = 0; i < buf.size(); ++i) {
            s[i] = static_cast<std::int16_t>(std::lround(std::clamp(buf[i] * scale, -1.0f, 1.0f) * 32767.0f));
        }
        out[name] = std::move(s);
    }
    return out;
}

void Mixer::set_sounds(std::map<std::string, Samples> sounds) {
    std::lock_guard lock(mutex_);
    sounds_ = std::move(sounds);
    known_ = true;
    given_up_ = false;
    // A one-shot that waited too long would now come late and out of place.
    const auto too_old = std::chrono::steady_clock::now() - kWaitForSounds;
    // Replacing the map left the voices' old sample pointers dangling, so each voice is linked
    // again by name before the lock is released, or dropped. Loops are kept however long they have
    // waited.
    std::erase_if(voices_, [&](Voice& v) {
        const auto it = sounds_.find(v.name);
        if (it == sounds_.end() || it->second.empty() || (!v.loop && v.started < too_old)) return true;
        v.samples = &it->second;
        // A voice already under way keeps its place, but a shorter replacement must not leave it
        // beyond the end.
        v.position = std::min(v.position, it->second.size());
        return false;
    });
}

// The voices go along with the samples they point into. From here play returns 0 until a later
// set_sounds clears the flag.
void Mixer::give_up() {
    std::lock_guard lock(mutex_);
    given_up_ = true;
    voices_.clear();
    sounds_.clear();
}

// False for every name until the sounds are set. A name with empty samples counts as present here,
// though play refuses it.
bool Mixer::has_sound(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return sounds_.count(name) != 0;
}

int Mixer::play(const std::string& name, float volume, bool loop) {
    std::lock_guard lock(mutex_);
    if (given_up_) return 0;
    const Samples* samples = nullptr;
    // Before the sounds are known the name cannot be checked, so even an unknown one gets an id;
    // set_sounds drops that voice later.
    if (known_) {
        auto it = sounds_.find(name);
        if (it == sounds_.end() || it->second.empty()) return 0;
        samples = &it->second;
    }
    Voice v;
    v.id = next_id_++;
    if (next_id_ <= 0) next_id_ = 1;
    v.name = name;
    v.started = std::chrono::steady_clock::now();
    v.samples = samples;
    v.volume = std::max(0.0f, volume);
    v.loop = loop;
    voices_.push_back(v);
    return v.id;
}

void Mixer::stop(int voice) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.id != voice || v.fading >= 0) continue;
        // 0.005 s at 44100 Hz is 220 samples, counted down by mix.
        v.fading = static_cast<int>(kFadeOut * kSampleRate);
        v.id = 0;  // the id is free: the fading voice is no one's
    }
    // One still waiting for its sound has nothing to fade.
    std::erase_if(voices_, [](const Voice& v) { return v.fading >= 0 && !v.samples; });
}

bool Mixer::playing(int voice) const {
    std::lock_guard lock(mutex_);
    // Fading voices all carry id 0, so without this test asking for voice 0 could find one of
    // them.
    return voice != 0 &&
           std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

void Mixer::set_muted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

bool Mixer::muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

int Mixer::voices() const {
    std::lock_guard lock(mutex_);
    // Voices still waiting for their sound are counted; fading ones are not.
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id != 0; }));
}

void Mixer::mix(float* out, int frames, int channels) {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<std::size_t>(std::max(frames, 0));
    scratch_.assign(n, 0.0f);
    const float fade_length = static_cast<float>(kFadeOut * kSampleRate);
    for (Voice& v : voices_) {
        if (!v.samples) continue;
        const Samples& s = *v.samples;
        const float gain = v.volume / 32767.0f;
        std::size_t i = 0;
        while (i < n && v.position < s.size() && v.fading != 0) {
            // Each run is the longest stretch without an event: the end of the output, of the
            // sound or of the fade. A loop with 100 samples left and 512 frames to fill takes 100,
            // wraps to the start and goes on with the other 412.
            std::size_t run = std::min(n - i, s.size() - v.position);
            if (v.fading > 0) run = std::min(run, static_cast<std::size_t>(v.fading));
            // Muting skips only the summing; position and fade below still advance.
            if (!muted_) {
                if (v.fading < 0) {
                    for (std::size_t k = 0; k < run; ++k) scratch_[i + k] += static_cast<float>(s[v.position + k]) * gain;
                } else {
                    for (std::size_t k = 0; k < run; ++k) {
                        // The fade carries on across calls because v.fading holds what remains:
                        // the gain falls from 220/220.5 at the first sample to 1/220.5 at the
                        // last.
                        const float left = static_cast<float>(v.fading - static_cast<int>(k)) / fade_length;
                        scratch_[i + k] += static_cast<float>(s[v.position + k]) * gain * left;
                    }
                }
            }
            if (v.fading > 0) v.fading -= static_cast<int>(run);
            i += run;
            v.position += run;
            if (v.position >= s.size() && v.loop) v.position = 0;
        }
    }
    // Voices without samples stay, as they are still waiting. Removal happens after the loop
    // above, which holds references into the vector.
    std::erase_if(voices_, [](const Voice& v) {
        return v.samples && (v.fading == 0 || (!v.loop && v.position >= v.samples->size()));
    });
    // A peak limiter: the gain drops at once to keep the mix under kPeak and
    // climbs back over kRelease, so loud moments are turned down, not clipped.
    const float recover = 1.0f - std::exp(-1.0f / static_cast<float>(kRelease * kSampleRate));
    const int ch = std::max(channels, 1);
    for (std::size_t i = 0; i < n; ++i) {
        // The gain is a member, so recovery continues smoothly from one buffer to the next. In
        // each kRelease of quiet, its distance from 1 shrinks to about 37 percent.
        limiter_gain_ = std::min(1.0f, limiter_gain_ + (1.0f - limiter_gain_) * recover);
        if (limiter_gain_ > 0.999f) limiter_gain_ = 1.0f;  // back to untouched, not forever nearly
        const float level = std::fabs(scratch_[i]) * limiter_gain_;
        // With the gain at 1 and a sum of 1.78, the gain drops to 0.5 and this very sample comes
        // out at 0.89.
        if (level > kPeak) limiter_gain_ *= kPeak / level;
        const float x = scratch_[i] * limiter_gain_;
        for (int c = 0; c < ch; ++c) out[i * ch + c] = x;
    }
}

std::string reachable_audio_drivers(const std::vector<std::string>& drivers,
                                    const std::function<bool(const std::string&)>& exists,
                                    const std::function<const char*(const char*)>& env) {
    // A variable set to an empty string counts as unset.
    const auto set = [&](const char* name) {
        const char* v = env(name);
        return v != nullptr && *v != '\0';
    };
    const auto runtime_socket = [&](const char* name) {
        const char* dir = env("XDG_RUNTIME_DIR");
        return dir != nullptr && *dir != '\0' && exists(std::string(dir) + "/" + name);
    };
    // Looked up once, as both the alsa and sndio branches depend on it.
    const bool sound_card = exists("/dev/snd");
    std::string list;
    for (const std::string& d : drivers) {
        bool reachable = true;
        if (d == "pulseaudio") {
            // PipeWire's PulseAudio server answers on the same socket; without
            // one, a client could still start the PulseAudio daemon itself.
            reachable = set("PULSE_SERVER") || runtime_socket("pulse/native") || exists("/run/pulse/native") ||
                        exists("/usr/bin/pulseaudio");
        } else if (d == "pipewire") {
            reachable = set("PIPEWIRE_REMOTE") || runtime_socket("pipewire-0");
        } else if (d == "alsa") {
            // Without a card, only a configured plugin could carry the sound.
            const char* home = env("HOME");
            reachable = sound_card || exists("/etc/asound.conf") ||
                        (home != nullptr && *home != '\0' && exists(std::string(home) + "/.asoundrc"));
        } else if (d == "sndio") {
            reachable = sound_card || set("AUDIODEVICE") || exists("/tmp/sndio");
        } else if (d == "dsp") {
            reachable = exists("/dev/dsp");
        } else if (d == "disk" || d == "dummy") {
            reachable = false;  // they play nothing; SDL picks them only when named
        }
        if (!reachable) continue;
        // The given order is kept, since it is the order of preference. From pulseaudio, alsa and
        // dummy, with a sound card but no trace of PulseAudio, the result is "alsa".
        if (!list.empty()) list += ',';
        list += d;
    }
    return list;
}

}  // namespace bankshot::sdl
