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
        const int needed_before = bankshot::game::Goal::shared.no_ball;
        const std::size_t bricks_before = engine_->objects().tagged("brick").size();
        if (!run(drag_command(shot.angle))) return Outcome::Error;
        bool launched = false;
        int quiet_polls = 0;
        for (int f = 0; f <= kShotTimeoutFrames; f += kPollFrames) {
            Outcome o = observe(launched);
            if (o == Outcome::Scored && bankshot::game::Goal::shared.no_ball >= needed_before &&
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
};

LevelResult solve(Player& player, int balls_hint, double step, bool verbose) {
    LevelResult result;
    std::vector<std::string> prelude;
    // An introduction overlay must be closed before the level can be played.
    player.restart();
    player.run("frames 1");
    if (player.try_press("BombBallIntro.play")) prelude = {"frames 1", "press BombBallIntro.play", "frames 40"};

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
        for (auto& before : options) {
            // The level grants one of each: a special ball already fired is spent.
            const bool spent = !before.empty() && std::any_of(result.shots.begin(), result.shots.end(),
                                                              [&](const Shot& s) { return s.before == before; });
            if (spent) continue;
            for (int delay : kDelays) {
                std::vector<double> angles;
                std::vector<bool> wins;
                std::vector<Outcome> outcomes;
                for (double a = -80.0; a <= 80.0 + 1e-9; a += step) {
                    if (!player.restart()) {
                        result.why = "scene does not load";
                        return result;
                    }
                    for (auto& p : prelude) player.run(p);
                    if (!player.replay(result.shots)) {
                        result.why = "replay of earlier shots failed";
                        return result;
                    }
                    Shot s{before, delay, a, 0, 0};
                    const Outcome o = player.shoot(s, false, nullptr);
                    angles.push_back(a);
                    outcomes.push_back(o);
                    wins.push_back(o == Outcome::Won || o == Outcome::Scored);
                }
                // A shot that wins the level outright beats one that only scores.
                for (Outcome want : {Outcome::Won, Outcome::Scored}) {
                    std::vector<bool> ok(wins.size());
                    for (std::size_t i = 0; i < ok.size(); ++i) ok[i] = outcomes[i] == want;
                    auto band = widest_band(angles, ok, step);
                    if (!band) continue;
                    const bool better = !chosen || (want == Outcome::Won && chosen_outcome != Outcome::Won) ||
                                        (want == chosen_outcome && band->width() > chosen->margin + 1e-9);
                    if (better) {
                        chosen = Shot{before, delay, band->centre(), 0, band->width()};
                        chosen_outcome = want;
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
        if (chosen->margin < kMinMargin) {
            result.why = "shot " + std::to_string(shot_no + 1) + " wins only in a band " + fmt(chosen->margin) +
                         " degrees wide";
            return result;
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
            std::cerr << "  shot " << shot_no + 1 << ": angle " << fmt(chosen->angle) << " delay "
                      << chosen->delay_frames << " frames, margin " << fmt(chosen->margin) << " deg, "
                      << to_string(o) << "\n";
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
    double step = 1.0;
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
        else if (k == "--jobs") a.jobs = std::max(1, std::stoi(value()));
        else if (k == "--levels") {
            const std::string v = value();
            const auto dash = v.find('-');
            a.first = std::stoi(v.substr(0, dash));
            a.last = dash == std::string::npos ? a.first : std::stoi(v.substr(dash + 1));
        } else if (k == "--help") {
            std::cout << "usage: level_checker [--content DIR] [--levels A-B] [--out DIR] [--step DEG] [--jobs N] [--verbose]\n";
            std::exit(0);
        } else {
            std::cerr << "level_checker: unknown option " << k << "\n";
            std::exit(2);
        }
    }
    if (a.out.empty()) a.out = a.content / "solutions";
    if (a.step <= 0.05) a.step = 0.05;
    return a;
}

// The goal saves its count when it starts.
int balls_needed(Engine& engine) { return engine.prefs().get_int("no_ofballs"); }

}  // namespace

// One level searched, verified and written: its line of the table, or none
// where the content has no such scene.
struct Checked {
    bool exists = false;
    bool solved = false;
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
    char name[64];
    std::snprintf(name, sizeof name, "level_%02d.txt", level);
    std::ofstream(args.out / name) << script;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    c.solved = true;
    c.line = std::to_string(level) + "  " + fmt(seconds) + "  " + std::to_string(r.shots.size()) + "     ";
    for (auto& s : r.shots) c.line += fmt(s.margin) + " ";
    return c;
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
    std::cout << checked << " levels checked, " << failures << " unsolved\n";
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    fs::create_directories(args.out);
    AdSettings no_ads;  // no ad may block input while searching
    no_ads.primary_fill = false;
    no_ads.secondary_fill = false;
    std::cout << "level  seconds  shots  margins (degrees)\n";
    return check_levels(args, no_ads);
}
