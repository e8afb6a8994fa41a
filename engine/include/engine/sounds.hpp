// The sounds of content/sounds.json as descriptions: read and checked once,
// by the same reader for the check, the headless game and the window, which
// synthesises them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content_error.hpp"

namespace bankshot::engine {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// A tone, or a group of notes, or both: its notes start at its own start.
struct SoundPart {
    std::optional<Wave> wave;        // none: only its notes sound
    double freq_from = 0.0;          // Hz, gliding to freq_to over the duration
    double freq_to = 0.0;
    double duration = 0.0;           // seconds
    double volume = 1.0;             // applies to its notes too
    double attack = 0.005;           // seconds of fade-in
    std::optional<double> release;   // seconds of fade-out; none: a short one by default
    double at = 0.0;                 // start after the start of what holds it
    std::vector<SoundPart> notes;
};

using SoundBook = std::map<std::string, SoundPart>;

// A sound ends within this many seconds: longer is a typing slip, not a sound.
inline constexpr double kLongestSound = 10.0;

// Reads `content_dir`/sounds.json. Every mistake is appended, at file:line:column
// like any content file's; the sounds described without a mistake are kept in
// `out`. False when the file is missing, unreadable or no object of sounds.
bool read_sounds(const std::string& content_dir, SoundBook& out, std::vector<ContentError>& errors);

}  // namespace bankshot::engine
