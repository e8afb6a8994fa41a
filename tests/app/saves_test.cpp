// Saved progress from the outside: a second copy of the game, writes that
// cannot be saved, and kills at random moments.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <numeric>
#include <random>

#include "app/app_support.hpp"
#include "app/game_process.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(DataDir, ASecondGameOnTheSameDataDirectorySaysSoAndExitsTwo) {
    TempDir data, io;
    GameProcess first(headless_args("-", app_fixture("launch"), 5, data.path()), (io / "err").string());
    ASSERT_TRUE(first.started());
    first.send("prefs set-int COINS 50\n");
    ASSERT_TRUE(first.read_line(20)) << "the first game answers, so it holds the directory";

    const RunResult second = run_script(app_fixture("launch"), 5, "prefs set-int COINS 0\n", data.path());
    EXPECT_EQ(second.exit_code, 2);
    EXPECT_NE(second.err.find("the game is already running with the data directory " + data.path().string()),
              std::string::npos)
        << second.err;
    EXPECT_TRUE(second.out.empty()) << second.out;

    first.close_input();
    EXPECT_EQ(first.wait(), 0);
    const RunResult third = run_script(app_fixture("launch"), 5, "prefs get COINS\n", data.path());
    ASSERT_EQ(third.exit_code, 0) << "the directory is free once the first game ends: " << third.err;
    EXPECT_EQ(third.lines().at(0)["int"], 50) << "the second game wrote nothing";
}

// A lock that cannot be taken keeps nothing else off the directory, so the
// game does not run on it rather than risk a second copy's writes.
TEST(DataDir, ALockThatCannotBeTakenStopsTheGameWithExitTwo) {
    TempDir data;
    fs::create_directories(data / "bankshot.lock");
    const RunResult r = run_script(app_fixture("launch"), 5, "prefs set-int COINS 7\n", data.path());
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot lock the data directory " + data.path().string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("so the game does not run on it"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(data / "prefs.sqlite3")) << "nothing was played on it";
}

TEST(Saves, WhenNothingCanBeSavedStderrSaysSoOnceAndEveryReplyNamesTheUnsavedKeys) {
    TempDir data;
    fs::create_directories(data / "prefs.sqlite3");
    // Level 1 as shipped, won by a drag straight down: the game's own writes.
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, 5,
                                   "prefs set-int COINS 5\n"
                                   "prefs get COINS\n"
                                   "wait 0.5\n"
                                   "drag 0 -200\n"
                                   "wait 3\n"
                                   "scene\n",
                                   data.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, "bankshot: Progress can't be saved: there is a folder where the save file should be"),
              1u)
        << r.err;
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], json::parse(R"({"ok": true, "saved": false, "not_saved": ["COINS"],
                                        "why": "there is a folder where the save file should be"})"));
    EXPECT_EQ(lines[1], json::parse(R"({"key": "COINS", "int": 5, "string": ""})")) << "still there for this run";
    EXPECT_EQ(lines[5]["scene"], 3) << "won";
    // The goal's and the coin counter's writes, in the reply of the command that made them.
    std::vector<std::string> unsaved;
    for (std::size_t i = 2; i < 5; ++i)
        for (const auto& k : lines[i].value("not_saved", json::array())) unsaved.push_back(k);
    for (const char* key : {"no_ofballs", "Level1finished", "LevelNumber", "GAMECOINS", "COINS"})
        EXPECT_NE(std::find(unsaved.begin(), unsaved.end(), key), unsaved.end()) << key << " in " << r.out;
    EXPECT_FALSE(lines[5].contains("saved")) << "a command that wrote nothing says nothing about saving";
}

// ---- rewards ----

// A level won and left in the half second before its win screen: by the
// pause panel's Home, by quitting, or killed. The coins it earned are still
// owed, and the next win screen pays them with its own.
TEST(Rewards, AWinWhoseScreenNeverCameIsPaidByTheNextWinScreen) {
    enum class Leave { Home, Quit, Kill };
    struct Case {
        const char* label;
        Leave how;
        int exit_code;
    };
    const std::vector<std::string> no_ads = {"--ads", "primary=nofill,secondary=nofill"};
    for (const Case& c : {Case{"home", Leave::Home, 0}, Case{"quit", Leave::Quit, 0},
                          Case{"kill", Leave::Kill, 128 + SIGKILL}}) {
        SCOPED_TRACE(c.label);
        TempDir data, io;
        {
            // Level 1 as shipped, won by a drag straight down.
            GameProcess game(headless_args("-", BANKSHOT_CONTENT_DIR, 5, data.path(), no_ads), (io / "err").string());
            ASSERT_TRUE(game.started());
            auto ask = [&](const std::string& command) {
                game.send(command + "\n");
                const auto line = game.read_line(30);
                const json reply = line ? json::parse(*line, nullptr, false) : json();
                EXPECT_TRUE(reply.is_object() && !reply.contains("error")) << command << ": " << line.value_or("none");
                return reply.is_object() ? reply : json::object();
            };
            ask("drag 0 -200");
            // Frame by frame to the one in which the goal books the win.
            for (int frame = 0; frame < 300 && ask("prefs get GAMECOINS").value("int", 0) == 0; ++frame)
                ask("frames 1");
            ASSERT_EQ(ask("prefs get GAMECOINS")["int"], 50) << slurp(io / "err");
            ASSERT_EQ(ask("prefs get Level1finished")["int"], 1);
            ASSERT_EQ(ask("scene")["scene"], 5) << "the win screen is still half a second off";
            switch (c.how) {
                case Leave::Home:
                    ask("tap 140.6 1808.6");  // pause
                    ask("tap 540 902.4");     // Home on the pause panel
                    EXPECT_EQ(ask("scene")["scene"], 1);
                    ask("wait 1");
                    game.close_input();
                    break;
                case Leave::Quit: game.close_input(); break;
                case Leave::Kill: game.kill(SIGKILL); break;
            }
            EXPECT_EQ(game.wait(), c.exit_code) << slurp(io / "err");
        }
        const RunResult next = run_script(BANKSHOT_CONTENT_DIR, 5,
                                          "prefs get COINS\n"
                                          "drag 0 -200\n"
                                          "wait 1.5\n"
                                          "scene\n"
                                          "prefs get COINS\n"
                                          "prefs get GAMECOINS\n",
                                          data.path(), no_ads);
        ASSERT_EQ(next.exit_code, 0) << next.err;
        const auto lines = next.lines();
        ASSERT_EQ(lines.size(), 6u) << next.out;
        EXPECT_EQ(lines[0]["int"], 0) << "not paid before a win screen shows";
        EXPECT_EQ(lines[3]["scene"], 3);
        EXPECT_EQ(lines[4]["int"], 50 + 10) << "the first win's reward and the replay's";
        EXPECT_EQ(lines[5]["int"], 0) << "paid, nothing more is owed";
    }
}

// ---- kills ----

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

struct StoreCheck {
    bool sound = false;
    std::string problem;
    std::map<std::string, long long> ints;
};

StoreCheck read_store(const fs::path& file) {
    StoreCheck c;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        c.problem = sqlite3_errmsg(db);
        sqlite3_close(db);
        return c;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    const bool row = sqlite3_step(st) == SQLITE_ROW;
    const std::string verdict = row ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (verdict != "ok") {
        c.problem = verdict;
        sqlite3_close(db);
        return c;
    }
    sqlite3_prepare_v2(db, "SELECT key, int_value FROM prefs WHERE type = 'int'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        c.ints[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    c.sound = true;
    return c;
}

// Plays scripted writes and a win of level 1, killed with SIGKILL at a random
// moment; after each kill every write the game acknowledged must be in the
// store, and the store and its last good copy must check out whole.
// BANKSHOT_CRASH_KILLS=1000 runs a thousand kills; BANKSHOT_CRASH_SEED repeats a run.
TEST(Crash, AKillAtAnyMomentLosesNoAcknowledgedWrite) {
    const int kills = env_int("BANKSHOT_CRASH_KILLS", 30);
    const unsigned seed = static_cast<unsigned>(env_int("BANKSHOT_CRASH_SEED", static_cast<int>(std::random_device{}())));
    std::mt19937 random(seed);
    SCOPED_TRACE("BANKSHOT_CRASH_SEED=" + std::to_string(seed));

    TempDir data, io;
    const fs::path store = data / "prefs.sqlite3";
    std::map<std::string, long long> acknowledged;  // over every run so far
    // The shortest time seen before each reply (from the start, or from the
    // reply before). A kill picks a moment of a run at that pace and lands
    // after as many replies and as long after the last of them, so that it
    // falls while the game plays however busy the machine is.
    std::vector<double> gaps;
    int mid_run_kills = 0;

    for (int round = 0; round <= kills; ++round) {
        // Writes of our own before, during and after a won level.
        std::string script;
        std::vector<std::pair<std::string, long long>> writes;  // by reply line; empty key for other commands
        auto command = [&](const std::string& line, const std::string& key = "", long long value = 0) {
            script += line + "\n";
            writes.emplace_back(key, value);
        };
        // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string&&
        // for an overlapping copy (a false -Wrestrict).
        auto set_own = [&](int i) {
            std::string key = "r";
            key.append(std::to_string(round)).append("_").append(std::to_string(i));
            std::string line = "prefs set-int ";
            line.append(key).append(" ").append(std::to_string(round * 100 + i));
            command(line, key, round * 100 + i);
        };
        for (int i = 0; i < 10; ++i) set_own(i);
        command("wait 0.5");
        command("drag 0 -200");
        command("wait 1");
        command("prefs get COINS");     // the coin counter has paid by now
        command("prefs get Level1finished");
        for (int i = 10; i < 20; ++i) set_own(i);

        const bool kill = round > 0;
        if (gaps.empty()) gaps.assign(writes.size(), 1e9);
        std::size_t kill_after = writes.size();  // replies
        double kill_delay = 0.0;                 // seconds after the last of them
        if (kill) {
            double t = std::uniform_real_distribution<double>(0.0, std::accumulate(gaps.begin(), gaps.end(), 0.0))(random);
            for (kill_after = 0; kill_after + 1 < gaps.size() && t > gaps[kill_after]; ++kill_after) t -= gaps[kill_after];
            kill_delay = std::min(t, gaps[kill_after]);
        }

        GameProcess game(headless_args("-", BANKSHOT_CONTENT_DIR, 5, data.path()), (io / "err").string());
        ASSERT_TRUE(game.started());
        game.send(script);
        game.close_input();
        auto since = std::chrono::steady_clock::now();
        std::vector<std::string> replies;
        bool killed = false;
        for (;;) {
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
            if (kill && !killed && replies.size() == kill_after && waited >= kill_delay) {
                game.kill(SIGKILL);
                killed = true;
            }
            const bool pacing = kill && !killed && replies.size() == kill_after;
            // What was printed before the kill is still in the pipe: it was acknowledged.
            if (auto line = game.read_line(pacing ? std::max(0.0005, kill_delay - waited) : 30.0)) {
                const auto now = std::chrono::steady_clock::now();
                if (!killed) {
                    double& gap = gaps[replies.size()];
                    gap = std::min(gap, std::chrono::duration<double>(now - since).count());
                }
                replies.push_back(*line);
                since = now;
            } else if (game.ended()) {
                break;
            } else if (!pacing) {
                FAIL() << "round " << round << ": the game neither answers nor ends";
            }
        }
        const int status = game.wait();
        if (!kill) {
            ASSERT_EQ(status, 0) << slurp(io / "err");
            ASSERT_EQ(replies.size(), writes.size());
        }
        if (killed && status == 128 + SIGKILL && replies.size() < writes.size()) ++mid_run_kills;
        const std::string err = slurp(io / "err");
        ASSERT_EQ(err.find("saved progress was"), std::string::npos) << "round " << round << ": " << err;
        ASSERT_EQ(err.find("can't be saved"), std::string::npos) << "round " << round << ": " << err;

        ASSERT_LE(replies.size(), writes.size());
        for (std::size_t i = 0; i < replies.size(); ++i) {
            const json reply = json::parse(replies[i], nullptr, false);
            ASSERT_TRUE(reply.is_object() && !reply.contains("error") && !reply.contains("saved")) << replies[i];
            if (!writes[i].first.empty()) acknowledged[writes[i].first] = writes[i].second;
            if (reply.contains("key") && reply["int"] != 0)
                acknowledged[reply["key"].get<std::string>()] = reply["int"].get<long long>();
        }

        const StoreCheck check = read_store(store);
        ASSERT_TRUE(check.sound) << "round " << round << ", killed after " << replies.size() << " replies: "
                                 << check.problem;
        for (const auto& [key, value] : acknowledged) {
            const auto it = check.ints.find(key);
            ASSERT_TRUE(it != check.ints.end()) << "round " << round << ": " << key << " was acknowledged and is gone";
            if (key != "COINS") {
                ASSERT_EQ(it->second, value) << "round " << round << ": " << key;
            } else {
                // A later win may have paid again before the kill.
                ASSERT_GE(it->second, value) << "round " << round;
            }
        }
        const fs::path copy = data / "prefs.last-good.sqlite3";
        if (fs::exists(copy)) {
            const StoreCheck c = read_store(copy);
            ASSERT_TRUE(c.sound) << "round " << round << ": the last good copy: " << c.problem;
        }
    }
    std::cout << "kills: " << kills << ", while playing: " << mid_run_kills << ", a run takes at least "
              << std::accumulate(gaps.begin(), gaps.end(), 0.0) << " s\n";
    EXPECT_EQ(acknowledged["Level1finished"], 1) << "the first run won the level";
    // Most kills must land while the game plays, or the test proves little.
    EXPECT_GE(mid_run_kills, kills * 2 / 3) << "of " << kills << " kills";
}

}  // namespace
}  // namespace bankshot::testing
