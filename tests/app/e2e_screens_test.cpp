// Every screen around the levels, as shipped, from a fresh install: logo,
// start screen and banner, level 1 and its win screen, the level select,
// the rate-us dialog and the store (scripts/parts/screens_to_bonus.txt
// expects what they show), then the bonus round played by watching where
// the coins and hurdles fall, and a sound setting that outlives the program.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

// The window is 540 x 960 pixels and shows 10 world units of height.
constexpr double kPixelsPerUnit = 96.0;
// World x 0 is the middle of the 540 pixel width.
constexpr double kScreenCentreX = 270.0;

// Rounds to a whole pixel: 1.5 units gives 270 + 144 = 414, and -0.1 gives 260.4, so 260. The
// chase below uses -2.5 to 2.5, pixels 30 to 510, which stays inside the window.
std::string pixel_x(double world_x) {
    return std::to_string(int(std::lround(kScreenCentreX + world_x * kPixelsPerUnit)));
}

// Used to notice that some hurdle has appeared. The dodging table below differs: it has no
// hurdle_pair but lists Left and Right.
const std::array<std::string, 4> kHurdles = {"hurdle_block(Clone)", "hurdle_bar(Clone)", "hurdle_spike(Clone)",
                                             "hurdle_pair(Clone)"};

// Gives -1 when the reply has no count, so a failed command is not mistaken for "none there".
int count_of(Session& game, const std::string& name) {
    const json r = game.send("count " + name);
    return r.contains("count") ? r["count"].get<int>() : -1;
}

// Gives NAN when the reply has no position. Every comparison with NAN is false, so the falling
// checks then fail instead of passing by accident.
double y_of(Session& game, const std::string& name) {
    const json r = game.send("object " + name);
    return r.contains("position") ? r["position"][1].get<double>() : NAN;
}

// The half widths of the hurdles' parts that touch the player, by name.
const std::vector<std::pair<std::string, double>> kHurdleParts = {
    {"hurdle_block(Clone)", 0.55}, {"hurdle_bar(Clone)", 0.9}, {"hurdle_spike(Clone)", 0.32},
    {"Left", 0.35},  {"Right", 0.35}};
constexpr double kPlayerY = -3.4;
// The safety test adds 0.15 to this on each side, so a hurdle has to keep 0.75 units from the
// player's centre.
constexpr double kPlayerHalfWidth = 0.6;

// Steers the player under the first coin, away from the lowest hurdle of
// each kind while it comes down to the player's height; the bonus coins
// counted when the coin was caught, 0 when the round ended first.
int catch_first_coin(Session& game) {
    // The first step presses the pointer and later ones only move it. It is still down on return,
    // so the caller has to lift it.
    bool held = false;
    // At most 600 rounds of two frames, 20 s of play, so the chase ends even if no coin is caught.
    for (int i = 0; i < 600; ++i) {
        if (count_of(game, "LosePanel") != 0 || count_of(game, "Player") == 0) return 0;
        // Read before looking for the coin: a caught coin may already be gone, and the check for a
        // missing coin would then report 0 for a catch.
        const int bonus = game.send("prefs get BONUSCOINS")["int"].get<int>();
        if (bonus > 0) return bonus;
        if (count_of(game, "bonus_coin(Clone)") == 0) return 0;
        const json coin = game.send("object bonus_coin(Clone)");
        const double coin_x = coin["position"][0].get<double>();
        if (coin["position"][1].get<double>() < kPlayerY - 0.5) return 0;  // gone past

        // Built anew each round, because the hurdles fall between rounds.
        std::vector<std::pair<double, double>> threats;
        for (auto& [name, half] : kHurdleParts) {
            if (count_of(game, name) == 0) continue;
            const json h = game.send("object " + name);
            const double x = h["position"][0].get<double>();
            const double y = h["position"][1].get<double>();
            // Only hurdles between y -4.0 and -1.0 count, from just below the player to 2.4 units
            // above. A spike at x 1 and y -2 blocks 0.68 to 1.32.
            if (y > kPlayerY - 0.6 && y < kPlayerY + 2.4) threats.emplace_back(x - half, x + half);
        }
        // A place is safe if no blocked span comes within 0.75 of it. For the span 0.68 to 1.32, x
        // 0 is unsafe since 0.68 is under 0.75, while x -0.1 is safe since 0.68 is over 0.65.
        auto safe = [&](double x) {
            for (auto& [lo, hi] : threats)
                if (hi >= x - kPlayerHalfWidth - 0.15 && lo <= x + kPlayerHalfWidth + 0.15) return false;
            return true;
        };
        const json player = game.send("object Player");
        // Starts as the player's own place, so the player stays put when no candidate is safe.
        double target = player["position"][0].get<double>();
        double best = 1e9;
        // Tries 51 places, 0.1 apart, and keeps the safe one nearest the coin. With that spike and
        // a coin at x 0.5 the choice is -0.1, pixel 260.
        for (int k = -25; k <= 25; ++k) {
            const double x = k / 10.0;
            if (safe(x) && std::abs(x - coin_x) < best) {
                best = std::abs(x - coin_x);
                target = x;
            }
        }
        game.send(std::string(held ? "pointer move " : "pointer down ") + pixel_x(target) + " 200");
        held = true;
        game.send("frames 2");
    }
    return 0;
}

TEST(E2EScreens, FromTheLogoThroughLevelOneTheStoreAndTheBonusRoundToASoundSettingThatLasts) {
    TempDir data;
    Session game({"--headless", "--script", "-", "--content", BANKSHOT_CONTENT_DIR, "--data-dir",
                  data.path().string(), "--ads", "delay=0", "--window", "540x960", "--seed", "23"});
    ASSERT_TRUE(game.play("parts/screens_to_bonus.txt"));

    // The bonus round: hurdles from 1.5 s on, every 1.5 s; coins from 4.5 s.
    game.send("wait 1.6");
    std::string hurdle;
    for (auto& name : kHurdles)
        if (count_of(game, name) > 0) hurdle = name;
    ASSERT_FALSE(hurdle.empty()) << "no hurdle 1.6 s into the round\n" << game.transcript();
    const double hurdle_y = y_of(game, hurdle);
    game.send("wait 0.5");
    EXPECT_LT(y_of(game, hurdle), hurdle_y - 0.5) << hurdle << " does not fall";

    game.send("wait 2.5");
    ASSERT_GT(count_of(game, "bonus_coin(Clone)"), 0) << "no coin 4.6 s into the round";
    const double coin_y = y_of(game, "bonus_coin(Clone)");
    game.send("wait 0.5");
    EXPECT_LT(y_of(game, "bonus_coin(Clone)"), coin_y - 0.5) << "the coin does not fall";

    // Catch the first coin: follow it while dodging the hurdles about to
    // reach the player's height. The round may still end before any catch.
    const int caught = catch_first_coin(game);
    game.send("pointer up");
    // Standing still, the player is hit sooner or later.
    int lost_after = -1;
    for (int i = 0; i < 120; ++i) {
        if (count_of(game, "LosePanel") == 1) {
            lost_after = i;
            break;
        }
        game.send("wait 0.5");
    }
    ASSERT_GE(lost_after, 0) << "no hurdle hit the player in a minute\n" << game.transcript();
    EXPECT_EQ(count_of(game, "Player"), 0) << "the hurdle takes the player's body";
    game.send("frames 10");
    const int bonus = game.send("prefs get BONUSCOINS")["int"].get<int>();
    EXPECT_GE(bonus, caught);
    EXPECT_EQ(bonus % 10, 0);
    EXPECT_EQ(game.send("object CoinText")["text"], std::to_string(bonus)) << "the counter shows the catch";

    // Its coins go into the wallet.
    const int wallet = game.send("prefs get COINS")["int"].get<int>();
    game.send("press BonusRound_Controller.CollectBonus");
    EXPECT_EQ(game.send("scene")["scene"], 1);
    EXPECT_EQ(game.send("prefs get COINS")["int"], wallet + bonus) << "caught " << bonus;
    EXPECT_EQ(game.send("prefs get BONUSCOINS")["int"], 0);
    game.send("frames 1");  // the start screen's first frame shows the wallet
    EXPECT_EQ(game.send("object CoinsText")["text"], std::to_string(wallet + bonus));

    ASSERT_TRUE(game.play("parts/screens_sound_off.txt"));
    EXPECT_EQ(game.finish(), 0) << game.transcript();

    // Sound stays off in the next run.
    const RunResult again = run_script_file("parts/screens_restart.txt", BANKSHOT_CONTENT_DIR, 1, data.path());
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
}

// No reward comes (no network fills): the offer stays, and Home and Next,
// tapped where they are drawn on the 1080 x 1920 screen, still leave.
// The banner the start screen asks for stays on screen as the player goes
// on, as a real network's does: the next screen's ad manager neither hides
// nor drops it, and the next start screen's request leaves no gap while
// its own banner loads.
TEST(E2EScreens, TheStartScreensBannerStaysUpOnTheScreensThatFollow) {
    TempDir data;
    Session game({"--headless", "--script", "-", "--content", BANKSHOT_CONTENT_DIR, "--data-dir",
                  data.path().string(), "--scene", "1", "--window", "540x960"});
    auto banner = [&] { return game.send("ad")["banner"]; };
    auto tap = [&](const std::string& button) {
        if (game.send("ad")["showing"] == true) game.send("ad close");
        const json at = game.send("object " + button)["position"];
        game.send("tap " + pixel_x(at[0].get<double>()) + " " +
                  std::to_string(int(std::lround(480.0 + at[1].get<double>() * kPixelsPerUnit))));
        game.send("frames 2");
    };
    game.send("wait 4.1");  // asked for 3 s into the screen, loaded a second later
    EXPECT_EQ(banner(), true);

    tap("StartButton");
    ASSERT_EQ(game.send("scene")["scene"], 2) << game.transcript();
    EXPECT_EQ(banner(), true) << "the level select's manager took over";
    game.send("wait 2");
    EXPECT_EQ(banner(), true);

    tap("Home");
    ASSERT_EQ(game.send("scene")["scene"], 1) << game.transcript();
    for (const char* at : {"1", "2.5", "0.6"}) {  // 1, 3.5 (the new one loading) and 4.1 s in
        game.send(std::string("wait ") + at);
        EXPECT_EQ(banner(), true) << "the second start screen, " << at << " s more";
    }
    ASSERT_TRUE(game.alive()) << game.transcript();
}

TEST(E2EScreens, WhileTheBonusOfferStaysUpHomeAndNextStillLeave) {
    struct Case {
        const char* button;
        const char* tap;
        int scene;
    };
    for (const Case c : {Case{"Home", "tap 310 346", 1}, Case{"Next", "tap 770 346", 15}}) {
        SCOPED_TRACE(c.button);
        TempDir data;
        const std::string script = std::string("prefs set-int LevelNumber 10\nload 3\nframes 2\n") +
                                   "tap 540 730\nframes 30\ncount BonusOffer\nexpect count 1\n" + c.tap +
                                   "\nframes 1\nscene\nexpect scene " + std::to_string(c.scene) + "\n";
        const RunResult r =
            run_script(BANKSHOT_CONTENT_DIR, 1, script, data.path(), {"--ads", "primary=nofill,secondary=nofill"});
        EXPECT_EQ(r.exit_code, 0) << "Watch ad finds no ad, so the offer stays; then the button leaves\n"
                                  << r.out << r.err;
    }
}

}  // namespace
}  // namespace bankshot::testing
