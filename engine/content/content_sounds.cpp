// sounds.json: each sound by name, a tone or notes of tones, read by the
// table of a tone's keys.
#include <algorithm>
#include <iterator>

#include "content/content_passes.hpp"

namespace bankshot::engine::content {

namespace {

using ToneKey = Key<SoundPart, ToneReading>;

bool read_part(ValueReader& r, const json& d, const std::string& ptr, double start, SoundPart& out);

// A number of the part, 0 or more: a volume, or a time in seconds.
ToneKey amount(const char* name, const char* fallback, const char* meaning, void (*store)(SoundPart&, double)) {
    // Builds a key whose reader turns down a value that is not a number, then one outside the
    // key's range, and only then hands the double to `store`. A refused value leaves the field of
    // the part as it was. `store` is a plain function pointer, so the lambdas passed for it in the
    // table cannot capture anything.
    return custom<SoundPart, ToneReading>(
        name, "number", fallback, meaning,
        [store](ToneReading& t, const ToneKey& k, const json& v, const std::string& p, SoundPart& d) {
            if (!v.is_number()) {
                t.r.error(p, in_quotes(k.name) + " must be a number");
                return false;
            }
            if (!k.range.check(t.r, p, v.get<double>())) return false;
            store(d, v.get<double>());
            return true;
        },
        Range::not_negative(in_quotes(name)));
}

// A new wave has to be added here, in the list of names that read_wave tells, and in the value
// text of the "wave" key, since the three are written separately.
constexpr std::pair<const char*, Wave> kWaves[] = {
    {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"saw", Wave::Saw},
    {"noise", Wave::Noise}};

bool read_wave(ToneReading& t, const ToneKey&, const json& v, const std::string& p, SoundPart& d) {
    // Set before the name is looked up, so a part with a mistaken wave still counts as a tone: its
    // "freq" and "duration" are read and their mistakes are told in the same pass.
    t.tone = true;
    const std::string name = v.is_string() ? v.get<std::string>() : std::string();
    const auto known = std::find_if(std::begin(kWaves), std::end(kWaves), [&](const auto& w) { return name == w.first; });
    if (known != std::end(kWaves)) {
        d.wave = known->second;
        return true;
    }
    t.r.error(p, (v.is_string() ? "unknown wave " + in_quotes(name) : std::string("a wave is a name")) +
                     ": one of sine, square, triangle, saw, noise");
    return false;
}

// Takes one number for a steady tone or two for a glide: 440 sets both ends to 440, while [200,
// 800] starts at 200 and ends at 800. It relies on "wave" standing before "freq" in the table,
// because `t.tone` is set by read_wave.
bool read_freq(ToneReading& t, const ToneKey& k, const json& f, const std::string& p, SoundPart& d) {
    if (!t.tone) return true;  // notes without a wave of their own sound no frequency
    bool ok = true;
    if (f.is_number()) {
        d.freq_from = d.freq_to = f.get<double>();
    } else if (f.is_array() && f.size() == 2 && f[0].is_number() && f[1].is_number()) {
        d.freq_from = f[0].get<double>();
        d.freq_to = f[1].get<double>();
    } else {
        t.r.error(p, "\"freq\" is a number of Hz or [start, end]");
        ok = false;
    }
    // Checking the lower end covers both, as the range has only a lower bound: for [200, -5] it is
    // -5 that is tested and told. `ok` keeps the result false after a value of the wrong form.
    return k.range.check(t.r, p, std::min(d.freq_from, d.freq_to)) && ok;
}

bool read_duration(ToneReading& t, const ToneKey& k, const json& v, const std::string& p, SoundPart& d) {
    if (!t.tone) return true;
    if (!v.is_number()) {
        t.r.error(p, "\"duration\" must be a number");
        return false;
    }
    if (!k.range.check(t.r, p, v.get<double>())) return false;
    d.duration = v.get<double>();
    // The range lets 0 through, so the length is tested here again. The end is counted from the
    // start of the whole sound: a note held by a part that starts at 1, with its own `at` of 0.5
    // and a duration of 2, ends at 3.5, and that is what must not pass kLongestSound.
    if (d.duration > 0.0 && t.start + d.at + d.duration <= kLongestSound) return true;
    t.r.error(p, "a tone lasts more than 0 seconds and ends within " + plain_number(kLongestSound) +
                     " seconds of the sound's start");
    return false;
}

// A tone's key that it needs once it has a wave.
ToneKey::After needed_by_a_tone(const char* key, bool for_noise) {
    // Runs after the key's turn, when "wave" has already been read, so both the tone flag and
    // `d.wave` are settled. Noise has no pitch, so "freq" passes false for `for_noise` and may be
    // left out there, while "duration" passes true and is needed by each wave. The mistake is told
    // at the part itself, as the missing key has no place of its own.
    return [key, for_noise](ToneReading& t, const json& j, const std::string& ptr, SoundPart& d) {
        if (t.tone && !j.contains(key) && (for_noise || d.wave != Wave::Noise))
            t.r.error(ptr, std::string("a tone needs a ") + in_quotes(key));
    };
}

// Reads one sound or one note into `out`. It calls itself through the "notes" key of the table,
// with `start` being the seconds from the beginning of the whole sound to the thing that holds
// this part. `out` may be partly filled when the result is false, so a caller should drop it then.
bool read_part(ValueReader& r, const json& d, const std::string& ptr, double start, SoundPart& out) {
    if (!r.is_object(d, ptr)) return false;
    // The set of failed keys that the schema returns is not enough: unknown keys, missing keys,
    // cross-key checks and mistakes inside nested notes are told without being in it. Comparing
    // the count before and after catches them all.
    const std::size_t before = r.diag().count();
    // Each part gets a reading of its own, so the tone flag of a note does not touch the part that
    // holds it, or the other way round.
    ToneReading reading{r, start};
    tone_schema().read(reading, r, d, ptr, out);
    return r.diag().count() == before;
}

}  // namespace

const Schema<SoundPart, ToneReading>& tone_schema() {
    // The order of the keys matters, as they are read in it: "at" comes before "notes" and
    // "duration", which add it to the start time, and "wave" comes before "freq" and "duration",
    // which ask whether there is a tone. The table is built on the first call; its readers come
    // back to this function only when they run, after it is complete.
    static const Schema<SoundPart, ToneReading> s{
        "sound", "a sound",
        {
            amount("volume", "1", "its notes' too", [](SoundPart& d, double v) { d.volume = v; }),
            amount("at", "0", "seconds after the start of what holds it",
                   [](SoundPart& d, double v) { d.at = v; }),
            amount("attack", "0.005", "seconds of fade-in", [](SoundPart& d, double v) { d.attack = v; }),
            amount("release", "a short one", "seconds of fade-out", [](SoundPart& d, double v) { d.release = v; }),
            custom<SoundPart, ToneReading>(
                "notes", "[SOUND, ...]", "none", "sounds of their own, each from its `at`: a chord or a jingle",
                [](ToneReading& t, const ToneKey&, const json& v, const std::string& p, SoundPart& d) {
                    if (!v.is_array()) {
                        t.r.error(p, "\"notes\" must be a list of notes");
                        return false;
                    }
                    // Sized before the loop, so each note keeps its index from the file and the
                    // reference handed to read_part stays valid. Results of read_part are not
                    // needed here, since a mistaken note raises the count that the outer read_part
                    // compares.
                    d.notes.resize(v.size());
                    for (std::size_t i = 0; i < v.size(); ++i) read_part(t.r, v[i], at(p, i), t.start + d.at, d.notes[i]);
                    return true;
                }),
            custom<SoundPart, ToneReading>("wave", "\"sine\", \"square\", \"triangle\", \"saw\" or \"noise\"", "none",
                                           "a sound needs a wave or notes", read_wave)
                .then([](ToneReading& t, const json& j, const std::string& ptr, SoundPart&) {
                    // Having both is allowed: the part then sounds a tone and its notes.
                    if (!j.contains("wave") && !j.contains("notes")) t.r.error(ptr, "a sound needs a \"wave\" or \"notes\"");
                }),
            custom<SoundPart, ToneReading>("freq", "number of Hz, or [start, end]", "required but for noise",
                                           "with a wave; glides from start to end", read_freq, Range::not_negative("\"freq\""))
                .then(needed_by_a_tone("freq", false)),
            custom<SoundPart, ToneReading>("duration", "number", "required",
                                           "seconds, more than 0, with a wave; the tone ends within " +
                                               plain_number(kLongestSound) + " seconds of the sound's start",
                                           read_duration, Range::not_negative("\"duration\""))
                .then(needed_by_a_tone("duration", true)),
        }};
    return s;
}

// Fills `out` with the sounds that were read without a mistake, and returns the names of all that
// the file lists, mistaken ones too. A caller can thus tell a name that is missing from one whose
// sound is broken.
std::set<std::string> read_sound_book(const json& j, ValueReader& r, SoundBook& out) {
    std::set<std::string> names;
    if (!j.is_object()) {
        r.error("", "expected an object of sounds by name");
        return names;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        names.insert(it.key());
        SoundPart s;
        if (read_part(r, *it, at("", it.key()), 0.0, s)) out[it.key()] = std::move(s);
    }
    return names;
}

}  // namespace bankshot::engine::content
