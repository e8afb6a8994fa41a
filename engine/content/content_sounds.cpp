// sounds.json: each sound by name, a tone or notes of tones.
#include "content/content_passes.hpp"

#include <algorithm>
#include <iterator>

namespace bankshot::engine::content {

namespace {

// A number at `key` of `j`, if there is one; a value that is not a number,
// or is below `lowest`, is a mistake.
std::optional<double> number_at(ValueReader& r, const json& j, const char* key, const std::string& ptr,
                                double lowest) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    const std::string p = at(ptr, key);
    if (!it->is_number()) {
        r.error(p, in_quotes(key) + " must be a number");
        return std::nullopt;
    }
    const double v = it->get<double>();
    if (v < lowest) {
        r.error(p, in_quotes(key) + " must not be negative");
        return std::nullopt;
    }
    return v;
}

bool read_part(ValueReader& r, const json& d, const std::string& ptr, double start, SoundPart& out) {
    if (!r.is_object(d, ptr)) return false;
    const std::size_t before = r.diag().count();
    r.check_keys(d, ptr, {"wave", "freq", "duration", "volume", "attack", "release", "notes", "at"});
    if (auto v = number_at(r, d, "volume", ptr, 0.0)) out.volume = *v;
    if (auto v = number_at(r, d, "at", ptr, 0.0)) out.at = *v;
    if (auto v = number_at(r, d, "attack", ptr, 0.0)) out.attack = *v;
    if (auto v = number_at(r, d, "release", ptr, 0.0)) out.release = *v;
    const double begins = start + out.at;

    const auto notes = d.find("notes");
    if (notes != d.end()) {
        const std::string nptr = at(ptr, "notes");
        if (!notes->is_array()) {
            r.error(nptr, "\"notes\" must be a list of notes");
        } else {
            out.notes.resize(notes->size());
            for (std::size_t i = 0; i < notes->size(); ++i) read_part(r, (*notes)[i], at(nptr, i), begins, out.notes[i]);
        }
    }
    const auto wave = d.find("wave");
    if (wave == d.end()) {
        if (notes == d.end()) r.error(ptr, "a sound needs a \"wave\" or \"notes\"");
        return r.diag().count() == before;
    }
    static const std::pair<const char*, Wave> kWaves[] = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"saw", Wave::Saw},
        {"noise", Wave::Noise}};
    const std::string name = wave->is_string() ? wave->get<std::string>() : std::string();
    const auto known = std::find_if(std::begin(kWaves), std::end(kWaves), [&](const auto& w) { return name == w.first; });
    if (known == std::end(kWaves)) {
        r.error(at(ptr, "wave"), (wave->is_string() ? "unknown wave " + in_quotes(name) : std::string("a wave is a name")) +
                                     ": one of sine, square, triangle, saw, noise");
    } else {
        out.wave = known->second;
    }

    if (auto f = d.find("freq"); f != d.end()) {
        const std::string fptr = at(ptr, "freq");
        if (f->is_number()) {
            out.freq_from = out.freq_to = f->get<double>();
        } else if (f->is_array() && f->size() == 2 && (*f)[0].is_number() && (*f)[1].is_number()) {
            out.freq_from = (*f)[0].get<double>();
            out.freq_to = (*f)[1].get<double>();
        } else {
            r.error(fptr, "\"freq\" is a number of Hz or [start, end]");
        }
        if (out.freq_from < 0.0 || out.freq_to < 0.0) r.error(fptr, "\"freq\" must not be negative");
    } else if (out.wave != Wave::Noise) {
        r.error(ptr, "a tone needs a \"freq\"");
    }
    if (auto it = d.find("duration"); it == d.end()) {
        r.error(ptr, "a tone needs a \"duration\"");
    } else if (auto v = number_at(r, d, "duration", ptr, 0.0)) {
        out.duration = *v;
        if (!(out.duration > 0.0) || begins + out.duration > kLongestSound)
            r.error(at(ptr, "duration"), "a tone lasts more than 0 seconds and ends within " +
                                             plain_number(kLongestSound) + " seconds of the sound's start");
    }
    return r.diag().count() == before;
}

}  // namespace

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
