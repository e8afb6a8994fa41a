// Synthesis of the sounds described in sounds.json, the voice mixer, and
// which audio drivers are worth trying.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend/sdl/sound.hpp"
#include "engine/engine.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::sdl {
namespace {

// What the content reader and the synthesis make of the text of a sounds.json.
std::map<std::string, Samples> synth(const std::string& json, std::vector<std::string>* errors = nullptr) {
    testing::TempDir dir;
    std::ofstream(dir / "sounds.json") << json;
    engine::SoundBook book;
    std::vector<engine::ContentError> found;
    EXPECT_TRUE(engine::read_sounds(dir.path().string(), book, found));
    std::vector<std::string> errs;
    for (const auto& e : found) errs.push_back(e.to_string());
    if (errors) *errors = errs;
    else EXPECT_TRUE(errs.empty()) << errs.front();
    return synthesise_sounds(book, kSampleRate);
}

// Counts sign changes between neighbouring samples, with zero taken as positive. A tone changes
// sign twice per period, so the tests expect 2 * frequency * seconds. `to` may lie past the end of
// the sound.
int crossings(const Samples& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    }
    return n;
}

// Works in int, where the magnitude of -32768 fits. A range without samples gives 0.
int peak(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int p = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
}

TEST(Synthesis, ToneHasItsLengthPitchAndVolume) {
    auto s = synth(R"({"beep": {"wave": "sine", "freq": [440, 440], "duration": 0.5, "volume": 0.5}})");
    const Samples& beep = s.at("beep");
    EXPECT_EQ(beep.size(), std::size_t(kSampleRate / 2));
    // 440 Hz for half a second is 220 periods of two crossings each, hence 440 again.
    EXPECT_NEAR(crossings(beep, 0, beep.size()), 440, 4);
    // Full scale is 32768, so volume 0.5 peaks near 16384.
    EXPECT_NEAR(peak(beep), 16384, 300);
    // The envelope starts and ends quietly, so the sound does not click.
    EXPECT_LT(std::abs(int(beep.front())), 200);
    EXPECT_LT(std::abs(int(beep.back())), 200);
}

TEST(Synthesis, EveryWaveSoundsAtItsFrequency) {
    for (const char* wave : {"sine", "square", "triangle", "saw"}) {
        auto s = synth(std::string(R"({"w": {"wave": ")") + wave + R"(", "freq": [300, 300], "duration": 1}})");
        EXPECT_NEAR(crossings(s.at("w"), 0, kSampleRate), 600, 6) << wave;
        EXPECT_NEAR(peak(s.at("w")), kPeak * 32767, 40) << wave << ": full volume, just under full scale";
    }
    auto n = synth(R"({"hiss": {"wave": "noise", "duration": 0.2}})");
    // White noise crosses zero far more often than any tone here.
    EXPECT_GT(crossings(n.at("hiss"), 0, n.at("hiss").size()), 2000);
}

TEST(Synthesis, FrequencyGlidesFromStartToEnd) {
    auto s = synth(R"({"up": {"wave": "sine", "freq": [200, 800], "duration": 1}})");
    const Samples& up = s.at("up");
    // A tenth of the sound at each end is short enough to stand for the pitch there, yet long
    // enough to count.
    const int first = crossings(up, 0, kSampleRate / 10);
    const int last = crossings(up, kSampleRate * 9 / 10, kSampleRate);
    // The glide is linear: over the first tenth the pitch runs from 200 to 260 Hz, 230 on average,
    // which makes 23 periods and 46 crossings. The last tenth runs from 740 to 800 Hz and makes
    // 154.
    EXPECT_NEAR(first, 2 * 230 / 10, 4);
    EXPECT_NEAR(last, 2 * 770 / 10, 4);
}

TEST(Synthesis, NotesStartAtTheirTimes) {
    // The first note has no "at" and so starts at 0. The second starts at 0.3 s, which leaves a
    // gap of 0.2 s between them.
    auto s = synth(R"({"jingle": {"volume": 0.5, "notes": [
        {"wave": "square", "freq": [500, 500], "duration": 0.1, "release": 0},
        {"wave": "square", "freq": [800, 800], "duration": 0.2, "at": 0.3}]}})");
    const Samples& j = s.at("jingle");
    EXPECT_EQ(j.size(), std::size_t(kSampleRate / 2));  // 0.3 + 0.2
    EXPECT_GT(peak(j, 0, kSampleRate / 10), 15000);
    // Below 1 means that each sample is exactly zero. The ten samples of slack keep the rounding
    // of the first note's end out of the check.
    EXPECT_LT(peak(j, kSampleRate / 10 + 10, kSampleRate * 3 / 10), 1);  // the gap is silent
    EXPECT_NEAR(peak(j, kSampleRate * 3 / 10), 16384, 300);              // the top level's volume applies
    // 800 Hz for 0.2 s is 160 periods, so 320 crossings.
    EXPECT_NEAR(crossings(j, kSampleRate * 3 / 10, j.size()), 320, 4);
}

TEST(Synthesis, BadDescriptionsAreReportedByNameAndTheRestKept) {
    std::vector<std::string> errors;
    auto s = synth(R"({
        "good": {"wave": "sine", "freq": [440, 440], "duration": 0.1},
        "typo": {"wave": "sine", "freq": [440, 440], "duration": 0.1, "volum": 1},
        "wavy": {"wave": "wobble", "freq": [440, 440], "duration": 0.1},
        "mute": {"wave": "sine", "duration": 0.1},
        "long": {"wave": "sine", "freq": [1, 1], "duration": 60},
        "deep": {"notes": [{"wave": "sine", "freq": [1, 2], "duration": "short"}]}})",
                   &errors);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_TRUE(s.count("good"));
    ASSERT_EQ(errors.size(), 5u);
    auto reported = [&](const std::string& start) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(start, 0) == 0; });
    };
    // Each at the place it is written, as any content file's mistakes are.
    EXPECT_TRUE(reported("sounds.json:3:80: /typo/volum: unknown key \"volum\""));
    EXPECT_TRUE(reported("sounds.json:4:26: /wavy/wave: unknown wave \"wobble\""));
    EXPECT_TRUE(reported("sounds.json:5:17: /mute: a tone needs a \"freq\""));
    EXPECT_TRUE(reported("sounds.json:6:62: /long/duration: "));
    EXPECT_TRUE(reported("sounds.json:7:73: /deep/notes/0/duration: \"duration\" must be a number"));

    for (const char* text : {"[1, 2]", "{not json"}) {
        testing::TempDir dir;
        std::ofstream(dir / "sounds.json") << text;
        engine::SoundBook book;
        std::vector<engine::ContentError> found;
        EXPECT_FALSE(engine::read_sounds(dir.path().string(), book, found)) << text;
        EXPECT_EQ(found.size(), 1u) << text;
    }
    engine::SoundBook book;
    std::vector<engine::ContentError> found;
    EXPECT_FALSE(engine::read_sounds("/nonexistent", book, found));
}

// Gives the mixer one sound of `n` samples, all at `level`.
void hold_flat(Mixer& m, std::size_t n, std::int16_t level = 16384) {
    std::map<std::string, Samples> sounds;
    // With all samples equal, an output value shows directly how many voices were mixed and at
    // what gain, whatever their positions.
    sounds["flat"] = Samples(n, level);
    m.set_sounds(std::move(sounds));
}

std::vector<float> pull(Mixer& m, int frames, int channels = 1) {
    // Filled with a value no mix can produce, so a sample that `mix` leaves unwritten shows up in
    // the checks.
    std::vector<float> out(std::size_t(frames * channels), 99.0f);
    m.mix(out.data(), frames, channels);
    return out;
}

TEST(Mixer, VoicePlaysItsSamplesOnceAndEnds) {
    Mixer m;
    hold_flat(m, 100);
    // Once the sounds are known, an unknown name starts no voice and gives 0, which is never a
    // voice's number.
    EXPECT_EQ(m.play("missing", 1.0f, false), 0);
    const int v = m.play("flat", 0.5f, false);
    ASSERT_NE(v, 0);
    EXPECT_TRUE(m.playing(v));
    auto out = pull(m, 150);
    // 16384 / 32768 is 0.5, times the voice's gain of 0.5.
    EXPECT_NEAR(out[0], 0.25f, 1e-3f);
    EXPECT_NEAR(out[99], 0.25f, 1e-3f);
    EXPECT_EQ(out[100], 0.0f);  // the rest of the buffer is silence, not left-overs
    EXPECT_FALSE(m.playing(v));
    EXPECT_EQ(m.voices(), 0);
}

TEST(Mixer, LoopsWrapVoicesSumAndStopEndsOne) {
    Mixer m;
    hold_flat(m, 30, 8192);
    const int loop = m.play("flat", 1.0f, true);
    const int once = m.play("flat", 1.0f, false);
    EXPECT_NE(loop, once);
    auto out = pull(m, 100, 2);
    EXPECT_NEAR(out[0], 0.5f, 1e-3f);    // two voices at 0.25 each
    EXPECT_EQ(out[0], out[1]);           // both channels carry the same
    EXPECT_NEAR(out[2 * 50], 0.25f, 1e-3f);  // the single one has ended, the loop goes on
    EXPECT_TRUE(m.playing(loop));
    EXPECT_FALSE(m.playing(once));
    m.stop(loop);
    EXPECT_FALSE(m.playing(loop));
    EXPECT_EQ(m.voices(), 0);
    const auto after = pull(m, 1000);
    EXPECT_EQ(after.back(), 0.0f) << "faded out and gone";
}

// A stopped voice (a scene change cuts its sound) fades out over a few
// milliseconds: no step in the wave, so no click.
TEST(Mixer, AStoppedVoiceFadesOutInsteadOfStoppingDead) {
    Mixer m;
    hold_flat(m, 100);  // 0.5
    const int v = m.play("flat", 1.0f, true);
    pull(m, 64);
    m.stop(v);
    EXPECT_FALSE(m.playing(v)) << "stopped at once, as far as the game can tell";
    const int fade = static_cast<int>(Mixer::kFadeOut * kSampleRate);
    ASSERT_GE(fade, 44) << "at least a millisecond";
    const auto out = pull(m, fade + 50);
    EXPECT_NEAR(out[0], 0.5f, 0.5f / fade + 1e-4f) << "goes on from where it was";
    float steepest = 0.0f;
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_LE(out[i], out[i - 1] + 1e-6f) << i;
        steepest = std::max(steepest, std::fabs(out[i] - out[i - 1]));
    }
    EXPECT_LE(steepest, 0.5f / fade * 1.05f);
    EXPECT_EQ(out[std::size_t(fade)], 0.0f);
    EXPECT_EQ(out.back(), 0.0f);
}

// The mix never passes kPeak, however many voices sum; a sound that fits
// plays exactly as it is, and the limiter lets go after a loud moment.
TEST(Mixer, LoudMixIsHeldUnderThePeakAndQuietSoundsPassUntouched) {
    Mixer m;
    hold_flat(m, 4410, 32000);
    for (int i = 0; i < 3; ++i) m.play("flat", 1.0f, false);
    const auto loud = pull(m, 4410);
    for (const float x : loud) ASSERT_LE(std::fabs(x), kPeak + 1e-6f);
    EXPECT_NEAR(loud.back(), kPeak, 1e-3f) << "held at the peak, not squashed below it";

    pull(m, int(Mixer::kRelease * kSampleRate * 8));  // silence: the gain recovers
    const int v = m.play("flat", 0.5f, false);
    const auto quiet = pull(m, 100);
    EXPECT_NEAR(quiet[0], 32000.0f / 32767.0f * 0.5f, 1e-4f);
    EXPECT_TRUE(m.playing(v));
}

// Every sound the game ships, alone and all at once (a level's bounces, the
// goal, the loss, lava, a blast, a click and a coin together), peaks under
// full scale.
TEST(Mixer, TheShippedSoundsNeverClipAloneOrTogether) {
    engine::SoundBook book;
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(engine::read_sounds(BANKSHOT_CONTENT_DIR, book, errors));
    ASSERT_TRUE(errors.empty()) << errors.front().to_string();
    const std::map<std::string, Samples> sounds = synthesise_sounds(book, kSampleRate);
    ASSERT_TRUE(sounds.count("blast"));
    for (const auto& [name, s] : sounds) {
        EXPECT_LE(peak(s), int(kPeak * 32767.0f) + 1) << name << " alone";
        EXPECT_GT(peak(s), 3000) << name << " is still heard";
    }
    Mixer m;
    std::vector<std::string> names;
    for (const auto& [name, s] : sounds) names.push_back(name);
    m.set_sounds(sounds);
    for (const auto& name : names) m.play(name, 1.0f, false);
    for (int i = 0; i < 3; ++i) m.play("bounce", 1.0f, false);
    m.play("blast", 1.0f, false);
    float loudest = 0.0f;
    for (int block = 0; block < 100 && m.voices() > 0; ++block) {
        for (const float x : pull(m, 512)) loudest = std::max(loudest, std::fabs(x));
    }
    EXPECT_EQ(m.voices(), 0);
    EXPECT_LE(loudest, kPeak + 1e-6f);
    EXPECT_GT(loudest, 0.5f);
}

TEST(Mixer, MutedVoicesRunOnSilently) {
    Mixer m;
    hold_flat(m, 100);
    const int v = m.play("flat", 1.0f, false);
    m.set_muted(true);
    // Muting must still use up samples: these 60 frames leave 40 of the 100, which is why the next
    // pull falls silent at index 40.
    auto out = pull(m, 60);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(m.playing(v));
    m.set_muted(false);
    out = pull(m, 60);
    EXPECT_NEAR(out[0], 0.5f, 1e-3f);  // carries on where it would have been
    EXPECT_EQ(out[40], 0.0f);
    EXPECT_FALSE(m.playing(v));
}

// The device opens while the game runs: what starts before it waits for the
// sounds, and nothing plays once there will be none.
TEST(Mixer, VoicesStartedBeforeTheSoundsWaitForThem) {
    Mixer m;
    // Before the sounds arrive no name can be checked, so both calls give a voice; `set_sounds`
    // then keeps the known one and drops the other.
    const int early = m.play("flat", 1.0f, false);
    const int unknown = m.play("missing", 1.0f, false);
    ASSERT_NE(early, 0);
    EXPECT_TRUE(m.playing(early));
    EXPECT_EQ(pull(m, 10)[0], 0.0f);  // nothing to mix yet
    hold_flat(m, 100);
    EXPECT_FALSE(m.playing(unknown));
    // All 100 samples are still to come: the pull made while waiting must not have moved the voice
    // on.
    auto out = pull(m, 150);
    EXPECT_NEAR(out[0], 0.5f, 1e-3f);  // from its first sample
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_FALSE(m.playing(early));

    Mixer late;
    const int loop = late.play("flat", 1.0f, true);
    const int once = late.play("flat", 1.0f, false);
    // Sleeps just past the limit, so the age of the one-shot decides its fate and not the speed of
    // the machine.
    std::this_thread::sleep_for(Mixer::kWaitForSounds + std::chrono::milliseconds(50));
    hold_flat(late, 100);
    EXPECT_TRUE(late.playing(loop));    // a loop still belongs
    EXPECT_FALSE(late.playing(once));   // a one-shot would come out of place

    Mixer silent;
    const int waiting = silent.play("flat", 1.0f, true);
    // Ends the voices that wait, even loops, and makes each later `play` return 0.
    silent.give_up();
    EXPECT_FALSE(silent.playing(waiting));
    EXPECT_EQ(silent.play("flat", 1.0f, false), 0);
    EXPECT_EQ(silent.voices(), 0);
}

TEST(AudioDrivers, OnlyThoseThatCouldPlayHereAreTriedInSdlsOrder) {
    // The caller's order decides the order of the result. The list holds "disk" and "dummy"
    // because they must never be chosen, though SDL offers them.
    const std::vector<std::string> sdl = {"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "jack", "disk", "dummy"};
    struct Case {
        const char* what;
        std::set<std::string> paths;
        std::map<std::string, std::string> env;
        const char* want;
    };
    // "jack" is in each result, even with no path or variable set: nothing here rules it out, so
    // it counts as worth trying.
    const std::vector<Case> cases = {
        {"nothing to play on: no driver, not even the file or null one", {}, {}, "jack"},
        {"PulseAudio or PipeWire's PulseAudio server on the desktop",
         {"/run/user/1000/pulse/native", "/run/user/1000/pipewire-0", "/dev/snd"},
         {{"XDG_RUNTIME_DIR", "/run/user/1000"}},
         "pulseaudio,alsa,sndio,pipewire,jack"},
        {"a socket of another runtime directory does not count",
         {"/run/user/1000/pulse/native"}, {{"XDG_RUNTIME_DIR", "/run/user/1001"}}, "jack"},
        {"a named PulseAudio server, an empty variable is unset",
         {}, {{"PULSE_SERVER", "tcp:host"}, {"PIPEWIRE_REMOTE", ""}}, "pulseaudio,jack"},
        {"PulseAudio that a client may start", {"/usr/bin/pulseaudio"}, {}, "pulseaudio,jack"},
        {"a sound card alone", {"/dev/snd"}, {}, "alsa,sndio,jack"},
        {"an ALSA plugin set up by the user", {"/home/p/.asoundrc"}, {{"HOME", "/home/p"}}, "alsa,jack"},
        {"an OSS device", {"/dev/dsp"}, {}, "dsp,jack"},
    };
    for (const Case& c : cases) {
        // File system and environment are passed in as functions, so the cases do not depend on
        // the machine that runs the tests.
        const std::string got = reachable_audio_drivers(
            sdl, [&](const std::string& p) { return c.paths.count(p) > 0; },
            [&](const char* name) -> const char* {
                auto it = c.env.find(name);
                // Null means unset, as with `getenv`. A variable set to nothing arrives as an
                // empty string instead, and the function has to treat that as unset as well.
                return it == c.env.end() ? nullptr : it->second.c_str();
            });
        EXPECT_EQ(got, c.want) << c.what;
    }
    // With none that SDL knows reachable, the list is empty and no driver is tried.
    EXPECT_EQ(reachable_audio_drivers({"pulseaudio", "alsa", "disk", "dummy"}, [](const std::string&) { return false; },
                                      [](const char*) -> const char* { return nullptr; }),
              "");
}

}  // namespace
}  // namespace bankshot::sdl
