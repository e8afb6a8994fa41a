// The campaign as a player meets it: one install, every level in order,
// each entered from the level select by tapping its button, the dialogs
// between levels crossed by tapping them, and the coins paid exactly once.
#include <cstdio>

#include "app/e2e_support.hpp"
#include "play/Goal.hpp"

namespace bankshot::testing {
namespace {

constexpr int kLevelSelect = 2, kWinScreen = 3, kRateUs = 54;

fs::path solution_of(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.txt", level);
    return fs::path(BANKSHOT_CONTENT_DIR) / "solutions" / name;
}

bool level_exists(int level) {
    return fs::exists(solution_of(level)) &&
           fs::exists(fs::path(BANKSHOT_CONTENT_DIR) / "scenes" /
                      (std::string(level + 4 < 10 ? "0" : "") + std::to_string(level + 4) + "_Level_" +
                       std::to_string(level) + ".json"));
}

// A player's taps: at the middle of an object, in the headless screen's
// pixels (1080 x 1920 showing 10 world units of height, from the bottom left).
class Player {
public:
    explicit Player(Session& s) : s_(s) {}

    nlohmann::json object(const std::string& path) { return s_.send("object " + path); }
    bool shown(const std::string& path) { return object(path).value("active", false); }
    int scene() { return s_.send("scene").value("scene", -1); }

    void tap(const std::string& path) {
        close_ads();
        const auto o = object(path);
        ASSERT_TRUE(o.value("active", false)) << path << " is not on screen\n" << s_.transcript();
        const double x = o["position"][0].get<double>(), y = o["position"][1].get<double>();
        char cmd[64];
        std::snprintf(cmd, sizeof cmd, "tap %.1f %.1f", 540.0 + 192.0 * x, 960.0 + 192.0 * y);
        s_.send(cmd);
        close_ads();
    }

    // A full-screen ad between screens is closed as a player closes it.
    void close_ads() {
        while (s_.send("ad").value("showing", false)) s_.send("ad close");
    }

    // Runs frames until `scene` is up (and has started), at most `limit` frames.
    bool wait_for(int scene_index, int limit = 600) {
        for (int waited = 0; waited <= limit; waited += 10) {
            close_ads();
            if (scene() == scene_index) {
                s_.send("frames 2");
                close_ads();
                return true;
            }
            s_.send("frames 10");
        }
        return false;
    }

    // From the level select: turns pages to the level's and taps it.
    void enter(int level) {
        const int page = (level - 1) / 12 + 1;
        for (int turns = 0; turns < 4 && !shown("Pages/Page" + std::to_string(page)); ++turns) {
            int showing = 1;
            while (showing < 4 && !shown("Pages/Page" + std::to_string(showing))) ++showing;
            tap("Pages/Page" + std::to_string(showing) + (showing < page ? "/Next" : "/Prev"));
            s_.send("frames 2");
        }
        tap("Pages/Page" + std::to_string(page) + "/Level" + std::to_string(level));
    }

    void play_solution(int level) { s_.play_file(solution_of(level)); }

private:
    Session& s_;
};

TEST(Campaign, EveryLevelInOrderFromTheLevelSelectPaysEachRewardOnce) {
    int last = 0;
    while (last < 48 && level_exists(last + 1)) ++last;
    ASSERT_EQ(last, 48) << "the campaign is 48 levels, each with a file and a recorded solution";

    TempDir data;
    Session s({"--headless", "--data-dir", data.path().string(), "--script", "-"});
    Player p(s);
    ASSERT_TRUE(p.wait_for(1)) << "the logo never gave way to the start screen\n" << s.transcript();
    p.tap("MainCanvas/StartButton");
    ASSERT_TRUE(p.wait_for(kLevelSelect)) << s.transcript();

    int rewards = 0;
    for (int level = 1; level <= last; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        p.enter(level);
        ASSERT_EQ(p.scene(), level + 4) << s.transcript();
        p.play_solution(level);
        ASSERT_TRUE(p.wait_for(kWinScreen, 120)) << "level " << level << " was not won\n" << s.transcript();
        rewards += game::Goal::first_completion_reward(level);

        // The rate-us dialog comes after every sixth level, but not after the last.
        const bool asks = level % 6 == 0 && level != 48;
        s.send("frames 90");
        EXPECT_EQ(p.scene() == kRateUs, asks) << "after level " << level;
        if (p.scene() == kRateUs) {
            p.tap("Later");
            ASSERT_TRUE(p.wait_for(kWinScreen)) << s.transcript();
            s.send("frames 30");
        }
        // The bonus round is offered after every tenth.
        EXPECT_EQ(p.shown("BonusOffer"), level % 10 == 0) << "after level " << level;
        if (p.shown("BonusOffer")) p.tap("BonusOffer/Cancel");
        EXPECT_EQ(s.send("prefs get COINS").value("int", -1), rewards) << "after level " << level;

        p.tap("WinButtons/Home");
        ASSERT_TRUE(p.wait_for(1)) << s.transcript();
        p.tap("MainCanvas/StartButton");
        ASSERT_TRUE(p.wait_for(kLevelSelect)) << s.transcript();
    }

    // Back on the level select: everything played is finished, open and
    // marked so, and the wallet holds the first-completion rewards, nothing more.
    EXPECT_EQ(p.scene(), kLevelSelect);
    for (int level = 1; level <= last; ++level) {
        EXPECT_EQ(s.send("prefs get Level" + std::to_string(level) + "finished").value("int", 0), 1) << level;
        const std::string button = "Pages/Page" + std::to_string((level - 1) / 12 + 1) + "/Level" + std::to_string(level);
        EXPECT_TRUE(p.object(button).value("interactable", false)) << button;
    }
    // It opens on the last page, whose levels are all marked finished.
    ASSERT_TRUE(p.shown("Pages/Page4")) << s.transcript();
    for (int level = 37; level <= last; ++level) {
        const std::string mark = "Pages/Page4/Level" + std::to_string(level) + "/Done";
        EXPECT_TRUE(p.shown(mark)) << mark;
    }
    EXPECT_EQ(s.send("prefs get COINS").value("int", -1), rewards);
    EXPECT_EQ(s.finish(), 0) << s.transcript();
}

// The start screen's two other doors open levels of the campaign; each says
// which on its face, and the scene it opens is that level.
TEST(Campaign, TheStartScreenDoorsOpenTheLevelsTheyName) {
    struct Door {
        const char* button;
        const char* subtitle;
        int scene;
    };
    const Door doors[] = {{"MainCanvas/GetCoins", "replay level 3", 7}, {"MainCanvas/GameInfo", "try level 41", 45}};
    for (const Door& d : doors) {
        TempDir data;
        Session s({"--headless", "--data-dir", data.path().string(), "--scene", "1", "--script", "-"});
        Player p(s);
        s.send("prefs set-int Level12finished 1");  // the challenge opens after level 12
        s.send("load 1");
        s.send("frames 2");
        EXPECT_EQ(p.object(std::string(d.button) + "/Subtitle").value("text", ""), d.subtitle);
        const std::string subtitle = d.subtitle;
        const int named = std::stoi(subtitle.substr(subtitle.rfind(' ') + 1));
        if (!level_exists(named)) continue;  // that level is not in this build yet
        p.tap(d.button);
        ASSERT_TRUE(p.wait_for(d.scene, 30)) << s.transcript();
        EXPECT_EQ(s.send("scene").value("name", ""), "Level " + std::to_string(named));
    }
}

// The note under the Challenge door says when it opens, and goes once it has.
TEST(Campaign, TheChallengeDoorsNoteGoesOnceTheDoorOpens) {
    for (const int finished : {0, 1}) {
        TempDir data;
        const RunResult r = run_script(BANKSHOT_CONTENT_DIR, 1,
                                       "prefs set-int Level12finished " + std::to_string(finished) +
                                           "\nload 1\nframes 2\nobject MainCanvas/GameInfo\ncount GameInfoNote\n",
                                       data.path());
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const auto lines = r.lines();
        ASSERT_EQ(lines.size(), 5u) << r.out;
        EXPECT_EQ(lines[3].value("interactable", !finished), finished == 1) << lines[3];
        EXPECT_EQ(lines[4].value("count", -1), 1 - finished) << "Level12finished " << finished;
    }
}

}  // namespace
}  // namespace bankshot::testing
