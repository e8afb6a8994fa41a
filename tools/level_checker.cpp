// Level checker: proves that every level can be won, and how comfortably.
//
// For each level scene it plays the real scene headless (real physics, real
// timing of moving parts) through the scripted driver, searching launch
// directions and waiting times shot by shot until the goal is full. The
// winning sequence is written as a driver script to content/solutions/, which
// the test suite replays. For every shot it reports the margin: how wide the
// band of winning directions around the chosen one is.
//
//   level_checker [--content DIR] [--levels 1-12] [--out DIR] [--step DEG]
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/driver.hpp"
#include "backend/headless/headless_backend.hpp"
#include "engine/analytics.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/log.hpp"
#include "engine/sim_ads.hpp"
#include "play/Goal.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"

namespace fs = std::filesystem;
using bankshot::engine::AdSettings;
using bankshot::engine::Engine;
using bankshot::engine::EngineOptions;

namespace {

constexpr double kDragLength = 400.0;      // pixels; only the direction matters
constexpr int kPollFrames = 3;             // outcome is checked this often
constexpr int kShotTimeoutFrames = 60 * 14;
constexpr int kSettleFrames = 40;          // after the win: the win screen is up, the rate-us dialog not yet
// Frames before a shot. The long ones wait out a laser's beam (on from 3.5 s
// to 11 s of its 11-s cycle); they are tried only when no short one is comfortable.
const std::vector<int> kDelays = {0, 20, 40, 60, 90, 120, 150, 180, 240, 300, 360, 420, 480, 540, 600};
constexpr double kComfortable = 8.0;  // degrees: a band this wide ends the search for a shot
constexpr double kMinMargin = 3.0;    // degrees: a narrower best shot is too thin to count as fair

enum class Outcome { Won, Scored, Lost, NoLaunch, Timeout, Error };

const char* to_string(Outcome o) {
    switch (o) {
        case Outcome::Won: return "won";
        case Outcome::Scored: return "scored";
        case Outcome::Lost: return "lost";
        case Outcome::NoLaunch: return "no launch";
        case Outcome::Timeout: return "timeout";
        case Outcome::Error: return "error";
    }
    return "?";
}

// A shot as the script will hold it.
struct Shot {
    std::vector<std::string> before;  // presses that prepare it (e.g. select the bomb ball)
    int delay_frames = 0;
    double angle = 0.0;               // degrees right of straight up
    int settle_frames = 0;            // frames the ball needed to reach its end
    double margin = 0.0;              // width of the winning band, degrees
};

std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    if (s == "-0.0") s = "0.0";
    return s;
}

// Directions at the sweep's quarter degrees need two decimals to be told apart.
std::string fmt2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (s == "-0.00") s = "0.00";
    return s;
}

std::string drag_command(double angle) {
    const double rad = angle * M_PI / 180.0;
    // The launcher aims away from the drag.
    return "drag " + fmt(-std::sin(rad) * kDragLength) + " " + fmt(-std::cos(rad) * kDragLength);
}

// One engine on one level scene, replayed from the start for every attempt.
class Player {
public:
    Player(const fs::path& content, int scene, const AdSettings& ads) : scene_(scene) {
        EngineOptions& options = options_;
        options.content_dir = content;
        // No data directory: the saved keys live in memory and no log or
        // events file is written. A search plays thousands of shots, and
        // waiting for the disk at every saved key was most of its time.
        options.data_dir.clear();
        options.seed = 1;
        options.ads = ads;
        bankshot::reset_class_fields();
        engine_ = std::make_unique<Engine>(options, backend_);
        std::vector<bankshot::engine::ContentError> errors;
        if (!engine_->scenes().load_content(errors)) {
            for (auto& e : errors) std::cerr << e.to_string() << "\n";
            std::exit(2);
        }
        driver_ = std::make_unique<bankshot::app::ScriptDriver>(*engine_, sink_, &backend_);
    }
    ~Player() {
        driver_.reset();
        engine_.reset();
    }

    // Back to the level's first frame: the class-wide fields as a fresh run
    // starts them and the scene loaded anew. The engine and its parsed content
    // are kept, since reading the content costs more than playing a shot; a
    // found sequence is still replayed on a brand-new engine (verify) before it
    // counts, so anything an attempt left behind that changed the outcome
    // shows up there as a failure, never as a false solution.
    bool restart() {
        std::string error;
        driver_.reset();
        bankshot::reset_class_fields();
        if (!engine_) {
            engine_ = std::make_unique<Engine>(options_, backend_);
            std::vector<bankshot::engine::ContentError> errors;
            if (!engine_->scenes().load_content(errors)) return false;
        }
        driver_ = std::make_unique<bankshot::app::ScriptDriver>(*engine_, sink_, &backend_);
        if (!engine_->scenes().load(scene_, &error)) {
            std::cerr << error << "\n";
            return false;
        }
        engine_->analytics().drain();
        engine_->log().drain();
        return true;
    }

    bool run(const std::string& command) {
        sink_.clear();
        return driver_->execute(command);
    }

    bool try_press(const std::string& op) { return run("press " + op); }

    // Fires one shot and plays on until its ball has found its end.
    Outcome shoot(const Shot& shot, bool last, int* settle_frames) {
        for (auto& b : shot.before)
            if (!run(b)) return Outcome::Error;
        if (shot.delay_frames > 0 && !run("frames " + std::to_string(shot.delay_frames))) return Outcome::Error;
        const int needed_before = bankshot::game::Goal::shared.balls_left;
        const std::size_t bricks_before = engine_->objects().tagged("brick").size();
        if (!run(drag_command(shot.angle))) return Outcome::Error;
        bool launched = false;
        int quiet_polls = 0;
        for (int f = 0; f <= kShotTimeoutFrames; f += kPollFrames) {
            Outcome o = observe(launched);
            if (o == Outcome::Scored && bankshot::game::Goal::shared.balls_left >= needed_before &&
                engine_->objects().tagged("brick").size() >= bricks_before) {
                // A ball that went without filling the goal or breaking a brick
                // (a bomb ball used up on the ground) got nowhere; a blown-up
                // brick takes half a second to go.
                if (++quiet_polls * kPollFrames > 45) return Outcome::Lost;
                o = Outcome::Timeout;
            }
            if (o == Outcome::Won || o == Outcome::Lost || (o == Outcome::Scored && !last)) {
                if (settle_frames) *settle_frames = f;
                return o;
            }
            if (!launched && f > 60) return Outcome::NoLaunch;
            if (!run("frames " + std::to_string(kPollFrames))) return Outcome::Error;
        }
        return Outcome::Timeout;
    }

    // Replays shots that are already settled, frame for frame as the script will.
    bool replay(const std::vector<Shot>& shots) {
        for (auto& s : shots) {
            for (auto& b : s.before)
                if (!run(b)) return false;
            if (s.delay_frames > 0 && !run("frames " + std::to_string(s.delay_frames))) return false;
            if (!run(drag_command(s.angle))) return false;
            if (s.settle_frames > 0 && !run("frames " + std::to_string(s.settle_frames))) return false;
        }
        engine_->analytics().drain();
        engine_->log().drain();
        return true;
    }

    // Plays on up to `frames`, stopping at a win or a loss.
    Outcome play_on(int frames) {
        for (int f = 0; f < frames; f += kPollFrames) {
            bool launched = false;
            const Outcome o = observe(launched);
            if (o == Outcome::Won || o == Outcome::Lost) return o;
            if (!run("frames " + std::to_string(kPollFrames))) return Outcome::Error;
        }
        return Outcome::Timeout;
    }

    Engine& engine() { return *engine_; }

private:
    Outcome observe(bool& launched) {
        bool won = false, lost = false;
        for (auto& e : engine_->analytics().drain()) {
            if (e.name.rfind("Level_Completed", 0) == 0) won = true;
            if (e.name.rfind("Level_Lose", 0) == 0) lost = true;
        }
        for (auto& l : engine_->log().drain())
            if (l.text == "LOOSEEEE") lost = true;
        if (lost) return Outcome::Lost;
        if (won) return Outcome::Won;
        const int flying = engine_->objects().count("ballbrefab(Clone)");
        if (flying > 0) launched = true;
        if (launched && flying == 0) return Outcome::Scored;
        return Outcome::Timeout;  // still going
    }

    int scene_;
    EngineOptions options_;
    bankshot::headless::HeadlessBackend backend_;
    std::unique_ptr<Engine> engine_;
    bankshot::engine::StringOut sink_;
    std::unique_ptr<bankshot::app::ScriptDriver> driver_;
};

struct Band {
    double lo = 0, hi = 0;
    double width() const { return hi - lo; }
    double centre() const { return (lo + hi) / 2; }
};

// The widest run of consecutive winning angles.
std::optional<Band> widest_band(const std::vector<double>& angles, const std::vector<bool>& ok, double step) {
    std::optional<Band> best;
    for (std::size_t i = 0; i < angles.size();) {
        if (!ok[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < angles.size() && ok[j + 1]) ++j;
        Band b{angles[i] - step / 2, angles[j] + step / 2};
        if (!best || b.width() > best->width()) best = b;
        i = j + 1;
    }
    return best;
}

struct LevelResult {
    bool solved = false;
    std::vector<Shot> shots;
    std::string why;
    // The first shot's sweep at its chosen moment: every direction that won or
    // scored, whichever band was chosen (the subset check compares these).
    std::vector<double> first_wins;
    std::vector<std::string> holes;  // per shot: losing directions found inside its band
    std::vector<std::string> first_before;  // the first shot's presses, without the level's prelude
    int first_delay = 0;
};

// Directions between the samples of a band, tried once more: a band is only as
// wide as its widest run with no losing direction inside it.
Band probe_holes(Player& player, const std::vector<std::string>& prelude, const std::vector<Shot>& earlier,
                 const Shot& shot, Band band, double step, Outcome want, std::string* holes) {
    std::vector<std::pair<double, bool>> fine;
    const int samples = int(std::lround(band.width() / step));
    for (int i = 0; i < samples; ++i) {
        const double a = band.lo + step / 2 + i * step;  // a sample that won
        fine.push_back({a, true});
        if (i + 1 == samples) break;
        const double mid = a + step / 2;
        player.restart();
        for (auto& p : prelude) player.run(p);
        player.replay(earlier);
        Shot s = shot;
        s.angle = mid;
        const bool ok = player.shoot(s, false, nullptr) == want;
        fine.push_back({mid, ok});
        if (!ok) *holes += (holes->empty() ? "" : ",") + fmt2(mid);
    }
    std::vector<double> angles;
    std::vector<bool> ok;
    for (auto& [a, w] : fine) {
        angles.push_back(a);
        ok.push_back(w);
    }
    // A lone sample stands for a quarter of the step on each side of it here.
    auto best = widest_band(angles, ok, step / 2);
    if (!best) return band;
    // The outer samples still own their half step beyond the probes.
    if (std::abs(best->lo - (band.lo + step / 4)) < 1e-9) best->lo = band.lo;
    if (std::abs(best->hi - (band.hi - step / 4)) < 1e-9) best->hi = band.hi;
    return *best;
}

// Sweeps one shot's directions at one moment after the shots before it.
struct Sweep {
    std::vector<double> angles;
    std::vector<Outcome> outcomes;
};

std::optional<Sweep> sweep(Player& player, const std::vector<std::string>& prelude, const std::vector<Shot>& earlier,
                           const std::vector<std::string>& before, int delay, double step) {
    Sweep out;
    for (double a = -80.0; a <= 80.0 + 1e-9; a += step) {
        if (!player.restart()) return std::nullopt;
        for (auto& p : prelude) player.run(p);
        if (!player.replay(earlier)) return std::nullopt;
        Shot s{before, delay, a, 0, 0};
        out.angles.push_back(a);
        out.outcomes.push_back(player.shoot(s, false, nullptr));
    }
    return out;
}

bool scores(Outcome o) { return o == Outcome::Won || o == Outcome::Scored; }

// An introduction overlay must be closed before the level can be played.
std::vector<std::string> find_prelude(Player& player) {
    player.restart();
    player.run("frames 1");
    if (player.try_press("BombBallIntro.play")) return {"frames 1", "press BombBallIntro.play", "frames 40"};
    return {};
}

LevelResult solve(Player& player, int balls_hint, double step, bool verbose) {
    LevelResult result;
    const std::vector<std::string> prelude = find_prelude(player);

    // A special ball is tried only where the level itself grants one (the
    // player may own none): any other level must fall to plain balls. Where
    // one is granted it goes first, since the level is built around it.
    std::vector<std::vector<std::string>> options;
    player.run("frames 12");
    if (player.engine().prefs().get_int("BOMBS") > 0) options.push_back({"press Ballcontroller.bomb"});
    if (player.engine().prefs().get_int("INVISIBLE_BALLS") > 0) options.push_back({"press Ballcontroller.invisbleball"});
    options.push_back({});
    for (int shot_no = 0; shot_no < std::max(balls_hint, 1) + 3; ++shot_no) {
        std::optional<Shot> chosen;
        Outcome chosen_outcome = Outcome::Lost;
        std::vector<double> chosen_wins;
        for (auto& before : options) {
            // The level grants one of each: a special ball already fired is spent.
            const bool spent = !before.empty() && std::any_of(result.shots.begin(), result.shots.end(),
                                                              [&](const Shot& s) { return s.before == before; });
            if (spent) continue;
            for (int delay : kDelays) {
                const auto swept = sweep(player, prelude, result.shots, before, delay, step);
                if (!swept) {
                    result.why = "the scene does not load or an earlier shot does not replay";
                    return result;
                }
                // A shot that wins the level outright beats one that only scores.
                for (Outcome want : {Outcome::Won, Outcome::Scored}) {
                    std::vector<bool> ok(swept->angles.size());
                    for (std::size_t i = 0; i < ok.size(); ++i) ok[i] = swept->outcomes[i] == want;
                    auto band = widest_band(swept->angles, ok, step);
                    if (!band) continue;
                    const bool better = !chosen || (want == Outcome::Won && chosen_outcome != Outcome::Won) ||
                                        (want == chosen_outcome && band->width() > chosen->margin + 1e-9);
                    if (better) {
                        chosen = Shot{before, delay, band->centre(), 0, band->width()};
                        chosen_outcome = want;
                        chosen_wins.clear();
                        for (std::size_t i = 0; i < ok.size(); ++i)
                            if (scores(swept->outcomes[i])) chosen_wins.push_back(swept->angles[i]);
                    }
                    break;
                }
                if (chosen && chosen->margin >= kComfortable) break;  // stop searching delays
            }
            if (chosen) break;
        }
        if (!chosen) {
            result.why = "no direction wins shot " + std::to_string(shot_no + 1);
            return result;
        }
        // The band as swept, probed between its samples.
        std::string holes;
        const Band swept_band{chosen->angle - chosen->margin / 2, chosen->angle + chosen->margin / 2};
        const Band band = probe_holes(player, prelude, result.shots, *chosen, swept_band, step, chosen_outcome, &holes);
        chosen->angle = band.centre();
        chosen->margin = band.width();
        result.holes.push_back(holes);
        if (chosen->margin < kMinMargin) {
            result.why = "shot " + std::to_string(shot_no + 1) + " wins only in a band " + fmt2(chosen->margin) +
                         " degrees wide" + (holes.empty() ? "" : " (holes at " + holes + ")");
            return result;
        }
        if (shot_no == 0) {
            result.first_wins = chosen_wins;
            result.first_before = chosen->before;
            result.first_delay = chosen->delay_frames;
        }
        // Play the chosen shot once more to learn how long its ball takes.
        player.restart();
        for (auto& p : prelude) player.run(p);
        player.replay(result.shots);
        int settle = 0;
        const Outcome o = player.shoot(*chosen, chosen_outcome == Outcome::Won, &settle);
        if (o != chosen_outcome) {
            result.why = std::string("the chosen centre shot ") + to_string(o) + " instead of " +
                         to_string(chosen_outcome);
            return result;
        }
        chosen->settle_frames = settle;
        if (verbose)
            std::cerr << "  shot " << shot_no + 1 << ": angle " << fmt2(chosen->angle) << " delay "
                      << chosen->delay_frames << " frames, margin " << fmt2(chosen->margin) << " deg, "
                      << to_string(o) << (holes.empty() ? "" : ", holes at " + holes) << "\n";
        result.shots.push_back(*chosen);
        if (chosen_outcome == Outcome::Won) {
            // Prelude presses belong to the script too.
            if (!prelude.empty()) {
                result.shots.front().before.insert(result.shots.front().before.begin(), prelude.begin(),
                                                   prelude.end());
            }
            result.solved = true;
            return result;
        }
    }
    result.why = "the goal was never filled";
    return result;
}

std::string script_text(int level, const LevelResult& r) {
    std::ostringstream out;
    out << "# Level " << level << ": a winning sequence found by tools/level_checker.\n";
    out << "# Replayed by the tests from a fresh start of scene " << level + 4 << "; it must end on the win screen.\n";
    int n = 0;
    for (auto& s : r.shots) {
        ++n;
        out << "# shot " << n << ": " << fmt(s.angle) << " degrees from straight up, winning band " << fmt(s.margin)
            << " degrees wide\n";
        for (auto& b : s.before) out << b << "\n";
        if (s.delay_frames > 0) out << "frames " << s.delay_frames << "\n";
        out << drag_command(s.angle) << "\n";
        if (s.settle_frames > 0) out << "frames " << s.settle_frames << "\n";
    }
    out << "frames " << kSettleFrames << "\n";
    out << "scene\n";
    return out.str();
}

// Plays a script from a fresh program start, as the test does.
bool verify(const fs::path& content, int scene, const std::string& script) {
    Player fresh(content, scene, AdSettings{});
    if (!fresh.restart()) return false;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!fresh.run(line)) return false;
    }
    return fresh.engine().scenes().current().index == 3;
}

struct Args {
    fs::path content = BANKSHOT_CONTENT_DIR;
    fs::path out;
    int first = 1, last = 48;
    double step = 0.25;
    int moments = 73;          // first-shot sweeps over the first 12 s (0: none)
    double moment_step = 0.0;  // their direction step (0: as --step)
    bool rules = true;         // the subset and straight-up checks
    bool write = true;         // write content/solutions
    bool verbose = false;
    int jobs = 4;  // levels checked at once, each in a process of its own
};

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "level_checker: " << k << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (k == "--content") a.content = value();
        else if (k == "--out") a.out = value();
        else if (k == "--step") a.step = std::stod(value());
        else if (k == "--verbose") a.verbose = true;
        else if (k == "--moments") a.moments = std::max(0, std::stoi(value()));
        else if (k == "--moment-step") a.moment_step = std::stod(value());
        else if (k == "--no-rules") a.rules = false;
        else if (k == "--dry-run") a.write = false;
        else if (k == "--jobs") a.jobs = std::max(1, std::stoi(value()));
        else if (k == "--levels") {
            const std::string v = value();
            const auto dash = v.find('-');
            a.first = std::stoi(v.substr(0, dash));
            a.last = dash == std::string::npos ? a.first : std::stoi(v.substr(dash + 1));
        } else if (k == "--help") {
            std::cout << "usage: level_checker [--content DIR] [--levels A-B] [--out DIR] [--step DEG] [--jobs N]\n"
                         "                     [--moments N] [--moment-step DEG] [--no-rules] [--dry-run] [--verbose]\n";
            std::exit(0);
        } else {
            std::cerr << "level_checker: unknown option " << k << "\n";
            std::exit(2);
        }
    }
    if (a.out.empty()) a.out = a.content / "solutions";
    if (a.step <= 0.05) a.step = 0.05;
    if (a.moment_step <= 0.0) a.moment_step = a.step;
    if (a.moment_step <= 0.05) a.moment_step = 0.05;
    return a;
}


// The first shot at many moments of the level's first 12 s: at how many of
// them a band of at least kMinMargin degrees wins or scores, and how soon the
// first such moment comes. Aim should matter more than waiting.
struct Moments {
    int count = 0, usable = 0;
    double first_usable = -1.0;  // seconds; -1 for never
};

Moments sweep_moments(Player& player, const std::vector<std::string>& prelude, const std::vector<std::string>& before,
                      int count, double step) {
    Moments m;
    for (int i = 0; i < count; ++i) {
        const int delay = count > 1 ? int(std::lround(i * 720.0 / (count - 1))) : 0;
        const auto swept = sweep(player, prelude, {}, before, delay, step);
        if (!swept) break;
        std::vector<bool> ok(swept->angles.size());
        for (std::size_t j = 0; j < ok.size(); ++j) ok[j] = scores(swept->outcomes[j]);
        const auto band = widest_band(swept->angles, ok, step);
        ++m.count;
        if (band && band->width() >= kMinMargin - 1e-9) {
            ++m.usable;
            if (m.first_usable < 0) m.first_usable = delay / 60.0;
        }
    }
    return m;
}

// Pulls straight down (a shot straight up) 60 times, 8 frames apart, from
// start moments up to 4.5 s: the first start moment (seconds) that wins.
std::optional<double> straight_up_win(Player& player, const std::vector<std::string>& prelude) {
    for (int start = 0; start <= 270; start += 15) {
        player.restart();
        for (auto& p : prelude) player.run(p);
        if (start > 0) player.run("frames " + std::to_string(start));
        Outcome o = Outcome::Timeout;
        for (int i = 0; i < 60 && o == Outcome::Timeout; ++i) {
            player.run(drag_command(0.0));
            o = player.play_on(8);
        }
        if (o == Outcome::Timeout) o = player.play_on(60 * 14);
        if (o == Outcome::Won) return start / 60.0;
    }
    return std::nullopt;
}

// The earlier levels that the first shot's every winning direction wins too
// (scores, where the goal needs more): played there at the same moment.
// Levels 1-3 are left out: a goal alone in an empty room, which most paths
// find after enough bounces, so they share directions with any level by chance.
constexpr int kFirstComparedLevel = 4;

std::vector<int> same_first_shot(const Args& args, const LevelResult& r, int level, const AdSettings& ads) {
    std::vector<int> out;
    for (int k = kFirstComparedLevel; k < level; ++k) {
        Player other(args.content, k + 4, ads);
        if (!other.engine().scenes().has(k + 4)) continue;
        const auto prelude = find_prelude(other);
        bool all = !r.first_wins.empty();
        for (double a : r.first_wins) {
            other.restart();
            for (auto& p : prelude) other.run(p);
            if (!scores(other.shoot(Shot{r.first_before, r.first_delay, a, 0, 0}, false, nullptr))) {
                all = false;
                break;
            }
        }
        if (all) out.push_back(k);
    }
    return out;
}

// What the level is made of, read from its file: its parts and moving pieces.
std::string ideas_of(const fs::path& content, int level) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%02d_Level_%d.json", level + 4, level);
    std::ifstream in(content / "scenes" / prefix);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<std::string> found;
    auto add = [&](const std::string& idea) {
        if (std::find(found.begin(), found.end(), idea) == found.end()) found.push_back(idea);
    };
    const std::regex use(R"re("use"\s*:\s*"(\w+)")re"), cls(R"re("class"\s*:\s*"(\w+)")re"),
        amount(R"re("ballamount"\s*:\s*(\d+))re"), timer(R"re("timer"\s*:\s*([0-9.]+))re");
    for (std::sregex_iterator it(s.begin(), s.end(), use), end; it != end; ++it) {
        const std::string u = (*it)[1];
        if (u == "level_shell" || u == "tip" || u == "shot_badge" || u == "pennant" || u == "pointer_hint" ||
            u == "tutorial_hand")
            continue;
        add(u);
    }
    for (std::sregex_iterator it(s.begin(), s.end(), cls), end; it != end; ++it) add((*it)[1]);
    for (std::sregex_iterator it(s.begin(), s.end(), timer), end; it != end; ++it)
        if (std::stod((*it)[1]) < 0.5) add("fast_laser");
    std::smatch m;
    if (std::regex_search(s, m, amount) && m[1] != "1") add("x" + m[1].str());
    std::string out;
    for (auto& f : found) out += (out.empty() ? "" : ",") + f;
    return out;
}

// The goal saves its count when it starts.
int balls_needed(Engine& engine) { return engine.prefs().get_int("no_ofballs"); }

}  // namespace

// One level searched, verified and written: its line of the table, or none
// where the content has no such scene.
struct Checked {
    bool exists = false;
    bool solved = false;  // and keeps the house rules
    std::string line;
};

Checked check_level(const Args& args, int level, const AdSettings& no_ads) {
    Checked c;
    const int scene = level + 4;
    Player player(args.content, scene, no_ads);
    if (!player.engine().scenes().has(scene)) return c;
    c.exists = true;
    const auto started = std::chrono::steady_clock::now();
    player.restart();
    player.run("frames 2");
    const int balls = balls_needed(player.engine());
    if (args.verbose) std::cerr << "level " << level << " (" << balls << " balls)\n";
    LevelResult r = solve(player, balls, args.step, args.verbose);
    if (!r.solved) {
        c.line = std::to_string(level) + "  UNSOLVED: " + r.why;
        return c;
    }
    const std::string script = script_text(level, r);
    if (!verify(args.content, scene, script)) {
        c.line = std::to_string(level) + "  UNSOLVED: the sequence does not replay to a win from a fresh start";
        if (args.verbose) std::cerr << script;
        return c;
    }
    if (args.write) {
        char name[64];
        std::snprintf(name, sizeof name, "level_%02d.txt", level);
        std::ofstream(args.out / name) << script;
    }
    c.solved = true;
    std::string margins, holes, notes;
    for (auto& s : r.shots) margins += (margins.empty() ? "" : " ") + fmt2(s.margin);
    for (std::size_t i = 0; i < r.holes.size(); ++i)
        if (!r.holes[i].empty()) holes += (holes.empty() ? "" : " ") + std::to_string(i + 1) + ":" + r.holes[i];
    std::string share = "-", first = "-";
    if (args.moments > 0) {
        const std::vector<std::string> prelude = find_prelude(player);
        const Moments m = sweep_moments(player, prelude, r.first_before, args.moments, args.moment_step);
        const double part = m.count ? 100.0 * m.usable / m.count : 0.0;
        share = std::to_string(int(std::lround(part))) + "%";
        first = m.first_usable < 0 ? "never" : fmt(m.first_usable);
        // From level 25 on, aim should matter more than waiting.
        if (level >= 25 && (part < 60.0 || m.first_usable < 0 || m.first_usable > 2.0)) {
            notes += " WAITS";
            c.solved = false;
        }
    }
    std::string straight = "-", same = "-";
    if (args.rules) {
        const auto up = straight_up_win(player, find_prelude(player));
        straight = up ? "from " + fmt(*up) + "s" : "no";
        if (up && level > 4) {
            notes += " STRAIGHT-UP-WINS";
            c.solved = false;
        }
        const auto earlier = same_first_shot(args, r, level, no_ads);
        same.clear();
        for (int k : earlier) same += (same.empty() ? "" : ",") + std::to_string(k);
        if (same.empty()) same = "none";
        else {
            notes += " SAME-FIRST-SHOT";
            c.solved = false;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char head[96];
    std::snprintf(head, sizeof head, "%-5d %7.1f  %5zu  ", level, seconds, r.shots.size());
    c.line = head + margins + "  | 3deg " + share + " first " + first + " | holes " + (holes.empty() ? "none" : holes) +
             " | up " + straight + " | within " + same + " | " + ideas_of(args.content, level) + notes;
    return c;
}

const char* const kTableHead =
    "level seconds  shots  bands per shot (degrees) | moments with a 3-degree first-shot band, first such (s)"
    " | holes in a band | straight-up drags win | earlier levels its first shot wins | ideas";

// The table kept beside the solutions: one line a level, the levels of this
// run written over their old lines and the others kept as they were.
void keep_table(const fs::path& file, const std::map<int, Checked>& done) {
    std::map<int, std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        lines[std::stoi(line)] = line;
    }
    in.close();
    for (const auto& [level, c] : done)
        if (c.exists) lines[level] = c.line;
    std::ofstream out(file);
    out << "# The level checker's last line for every level it has checked (tools/level_checker).\n";
    out << kTableHead << "\n";
    for (const auto& [level, line] : lines) out << line << "\n";
}

// A child process per level, at most `jobs` at a time: the levels share
// nothing, and the game's class-wide fields allow one level per process.
// Lines are printed in level order as they become known.
int check_levels(const Args& args, const AdSettings& no_ads) {
    struct Running {
        int level;
        int fd;
    };
    std::map<pid_t, Running> running;
    std::map<int, Checked> done;
    int next = args.first, printed = args.first, failures = 0, checked = 0;
    auto print_ready = [&] {
        for (auto it = done.find(printed); it != done.end(); it = done.find(++printed)) {
            if (!it->second.exists) continue;
            ++checked;
            failures += it->second.solved ? 0 : 1;
            std::cout << it->second.line << "\n" << std::flush;
        }
    };
    while (next <= args.last || !running.empty()) {
        if (next <= args.last && int(running.size()) < args.jobs) {
            int pipe_fds[2];
            if (::pipe(pipe_fds) != 0) {
                std::perror("level_checker: pipe");
                return 2;
            }
            std::cout << std::flush;
            const pid_t pid = ::fork();
            if (pid < 0) {
                std::perror("level_checker: fork");
                return 2;
            }
            if (pid == 0) {
                ::close(pipe_fds[0]);
                const Checked c = check_level(args, next, no_ads);
                const std::string out = std::string(c.exists ? "1" : "0") + (c.solved ? "1" : "0") + c.line;
                for (std::size_t at = 0; at < out.size();) {
                    const ssize_t n = ::write(pipe_fds[1], out.data() + at, out.size() - at);
                    if (n <= 0) break;
                    at += std::size_t(n);
                }
                std::cerr << std::flush;
                ::_exit(0);
            }
            ::close(pipe_fds[1]);
            running[pid] = {next++, pipe_fds[0]};
            continue;
        }
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(it->second.fd, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
        ::close(it->second.fd);
        Checked c;
        if (text.size() >= 2 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            c.exists = text[0] == '1';
            c.solved = text[1] == '1';
            c.line = text.substr(2);
        } else {
            c.exists = true;
            c.line = std::to_string(it->second.level) + "  UNSOLVED: the checker's process for it failed";
        }
        done[it->second.level] = c;
        running.erase(it);
        print_ready();
    }
    print_ready();
    std::cout << checked << " levels checked, " << failures << " unsolved or breaking a house rule\n";
    if (args.write) keep_table(args.out / "table.txt", done);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    fs::create_directories(args.out);
    AdSettings no_ads;  // no ad may block input while searching
    no_ads.primary_fill = false;
    no_ads.secondary_fill = false;
    std::cout << kTableHead << "\n";
    return check_levels(args, no_ads);
}
