// The bonus round: hurdles and coins falling on a timetable, catching coins,
// losing to a hurdle, paying the round out; the wallet payout and the mover
// of other scenes; the body that follows the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "play/MovingPlayer.hpp"
#include "results/BonusRoundController.hpp"
#include "results/CoinGift.hpp"
#include "results/BonusCoin.hpp"
#include "platform/physics.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::BonusRoundController;
using game::MovingPlayer;
namespace keys = game::keys;

// Spawned copies carry their template's name plus "(Clone)", so these names count what falls and
// not the templates. They belong to the fixture scene; the game's own round uses other names.
constexpr const char* kHurdle = "hurdle(Clone)";
constexpr const char* kCoin = "coin(Clone)";

// Each test gets its own harness, and the scene is not loaded until open(). Preferences the round
// should find at its start are therefore set before open(), and round() and player() are used only
// after it.
class BonusRound : public ::testing::Test {
protected:
    BonusRound() : h(content()) {}

    void open() {
        h.load(game::scenes::kBonusRound);
        h.frames(1);
    }
    BonusRoundController& round() { return *h.behaviour<BonusRoundController>("Controller"); }
    Object player() { return h.find("Player"); }
    int hurdles() { return h.engine().objects().count(kHurdle); }
    int coins() { return h.engine().objects().count(kCoin); }
    // A coin spawned right on the player's body, as if it had been caught.
    Object catch_coin() {
        Vec3 at = player().position();
        return h.world().spawn(round().coin_template, at);
    }
    // The saved count, which can run ahead of the label: the label climbs towards it over several
    // frames.
    int bonus() { return h.prefs().get_int(keys::kBonusCoins); }

    Harness h;
};

// Hurdles are due at 1.5, 3.0, 4.5 and 6.0 seconds and coins at 4.5 and 6.0. Each wait ends about
// a tenth of a second to one side of a due time, so the single frame run by open() does not blur
// the counts.
TEST_F(BonusRound, HurdlesFallEveryOneAndAHalfSecondsAndCoinsFromFourAndAHalf) {
    h.prefs().set_int(keys::kBonusCoins, 70);  // left over from an earlier round
    open();
    EXPECT_EQ(bonus(), 0);
    EXPECT_FALSE(BonusRoundController::shared.lost);
    const float top = round().view_corner.y;
    EXPECT_NEAR(top, 5.0f, 1e-3f);
    // Half the view's width: half the height times the 9 to 16 shape, 5 x 0.5625 = 2.8125.
    EXPECT_NEAR(round().view_corner.x, 2.8125f, 1e-3f);

    h.run_for(1.4);
    EXPECT_EQ(hurdles(), 0);
    h.run_for(0.2);  // 1.6 s
    EXPECT_EQ(hurdles(), 1);
    Object first = h.find(kHurdle);
    // A hurdle starts at twice the view's top, out of sight. The tolerance allows for the few
    // frames it has already fallen, at 0.016 units each.
    EXPECT_NEAR(first.position().y, 2.0f * top, 0.1f);
    EXPECT_LE(std::abs(first.position().x), round().view_corner.x);
    EXPECT_TRUE(contains(h.log_lines(), "Pref num  0"));

    h.run_for(1.5);  // 3.1 s
    EXPECT_EQ(hurdles(), 2);
    EXPECT_EQ(coins(), 0);
    h.run_for(1.3);  // 4.4 s
    EXPECT_EQ(coins(), 0);
    h.run_for(0.2);  // 4.6 s
    EXPECT_EQ(hurdles(), 3);
    EXPECT_EQ(coins(), 1);
    h.run_for(1.5);  // 6.1 s
    EXPECT_EQ(hurdles(), 4);
    EXPECT_EQ(coins(), 2);
}

TEST_F(BonusRound, HurdlesFallAtTheirSpeedPerFrame) {
    open();
    h.run_for(1.6);
    Object hurdle = h.find(kHurdle);
    ASSERT_TRUE(hurdle.exists());
    const float y0 = hurdle.position().y;
    // Ten frames at 60 a second last a sixth of a second. A fall scaled by real time would cover
    // 0.8 / 6 = 0.133 units, while a fixed amount per frame gives 0.16, and the tolerance tells
    // the two apart.
    h.frames(10);
    // 0.8 x the fixed step per frame, whatever the frame time.
    EXPECT_NEAR(y0 - hurdle.position().y, 10 * 0.8f * 0.02f, 1e-3f);
}

TEST_F(BonusRound, CaughtCoinsFlyToTheCounterAndCountTenEach) {
    open();
    for (int i = 0; i < 3; ++i) catch_coin();
    h.run_for(0.1);
    EXPECT_EQ(h.backend().sounds_played.size(), 3u) << "each catch plays the pickup sound";
    EXPECT_EQ(bonus(), 0) << "counted on arrival, not on the catch";
    // The flight takes about 0.82 seconds, which leaves the label time to climb its three steps of
    // ten before it is read.
    h.run_for(1.2);  // 8.2 units to fly at 10 a second
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(bonus(), 30);
    EXPECT_EQ(label_text(h, "Counter"), "30");
    EXPECT_EQ(round().coins_shown, 30);
}

TEST_F(BonusRound, TheCounterClimbsOneStepOfTenPerFrame) {
    open();
    // Writing the saved count directly leaves out the coins and their flight, so only the label's
    // climb is measured.
    h.prefs().set_int(keys::kBonusCoins, 30);
    h.frames(1);
    EXPECT_EQ(label_text(h, "Counter"), "10");
    h.frames(1);
    EXPECT_EQ(label_text(h, "Counter"), "20");
    // One frame is enough for the last step; the other four show that the label stops at the saved
    // count.
    h.frames(5);
    EXPECT_EQ(label_text(h, "Counter"), "30");
}

TEST_F(BonusRound, AHurdleOnThePlayerEndsTheRound) {
    open();
    h.run_for(1.6);
    Object hurdle = h.find(kHurdle);
    ASSERT_TRUE(hurdle.exists());
    EXPECT_FALSE(round().loss_panel.active_self());
    hurdle.set_position(player().position());
    // One frame in six runs no physics step, so a single frame might miss the contact. Three
    // frames include at least two steps.
    h.frames(3);
    EXPECT_TRUE(BonusRoundController::shared.lost);
    EXPECT_FALSE(hurdle.exists());
    // From here on player() finds no living object, so its position must be read before the loss.
    EXPECT_FALSE(player().exists());
    EXPECT_TRUE(round().loss_panel.active_self());

    // Spawning goes on, but every later hurdle is gone in its first frame.
    h.run_for(1.5);
    EXPECT_EQ(hurdles(), 0);
}

TEST_F(BonusRound, AHurdleOnTheGroundGoesASecondLater) {
    open();
    h.run_for(1.6);
    Object hurdle = h.find(kHurdle);
    ASSERT_TRUE(hurdle.exists());
    // Takes out the lines logged so far, so that the count below covers this landing alone.
    h.log_lines();
    // Off to the player's side and level with the ground, so the contact is with the ground and
    // the round is not lost.
    hurdle.set_position({1.5f, -5.1f, 0.0f});
    h.frames(3);
    EXPECT_EQ(count(h.log_lines(), "Collided"), 1);
    // Three frames plus 0.8 seconds is 0.85 since the landing, still short of the second; the next
    // 0.3 brings it to 1.15.
    h.run_for(0.8);
    EXPECT_TRUE(hurdle.exists());
    h.run_for(0.3);
    EXPECT_FALSE(hurdle.exists());
    EXPECT_FALSE(BonusRoundController::shared.lost);
}

TEST_F(BonusRound, CollectPaysTheRoundIntoTheWalletOnce) {
    h.prefs().set_int(keys::kCoins, 100);
    open();
    catch_coin();
    catch_coin();
    h.run_for(1.5);
    ASSERT_EQ(bonus(), 20);

    // The first hurdle is due at 1.5 seconds, so this short wait makes sure there is one to move.
    h.run_for(0.2);
    Object hurdle = h.find(kHurdle);
    ASSERT_TRUE(hurdle.exists());
    hurdle.set_position(player().position());
    h.frames(3);
    ASSERT_TRUE(round().loss_panel.active_self());

    round().collect_bonus();
    round().collect_bonus();  // a second press before the screen changes
    // Checked before another frame runs: the payout happens inside the call, 100 + 2 x 10, and the
    // first call empties the round's count, so the second adds nothing. The scene changes only in
    // the next frame.
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 120);
    EXPECT_EQ(bonus(), 0);
    h.frames(1);
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 120);
}

TEST_F(BonusRound, CollectPaysTheCoinsCaughtAndStillFlyingToTheCounter) {
    h.prefs().set_int(keys::kCoins, 100);
    open();
    catch_coin();
    h.run_for(1.5);
    ASSERT_EQ(bonus(), 10);
    catch_coin();
    catch_coin();
    h.run_for(0.2);
    ASSERT_EQ(coins(), 2) << "caught, and on their way up";
    ASSERT_EQ(bonus(), 10);

    round().collect_bonus();
    // 100 in the wallet, 10 already counted and 2 x 10 still in flight make 130. The flying coins
    // must go in the same call, or the second press would pay them again.
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 130);
    EXPECT_EQ(coins(), 0) << "paid, they count no more";
    round().collect_bonus();  // a second press before the screen changes
    h.frames(1);
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 130);
}

TEST_F(BonusRound, TheCollectButtonSitsOnTheLosePanel) {
    h.prefs().set_int(keys::kCoins, 5);
    open();
    std::string error;
    // Pressed through the button table itself because a refusal is the expected result here.
    EXPECT_FALSE(h.engine().buttons().press("BonusRound_Controller.CollectBonus", &error)) << "hidden while playing";
    BonusRoundController::shared.lost = true;
    h.frames(1);
    h.press("BonusRound_Controller.CollectBonus");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 5);
}

TEST_F(BonusRound, ACoinCaughtBeforeTheLossStillCounts) {
    open();
    catch_coin();
    // Long enough for the catch but not for the flight, so the coin is still on its way when the
    // round is lost.
    h.frames(3);
    BonusRoundController::shared.lost = true;
    h.run_for(1.2);
    EXPECT_EQ(bonus(), 10);
    EXPECT_EQ(label_text(h, "Counter"), "10");
}

TEST_F(BonusRound, AnUncaughtCoinFallsAndIgnoresItsSceneTarget) {
    open();
    Object coin = h.world().spawn(round().coin_template, {-2.0f, 3.0f, 0.0f});
    h.frames(10);
    EXPECT_NEAR(coin.position().y, 3.0f - 10 * 0.8f * 0.02f, 1e-3f);
    EXPECT_FLOAT_EQ(coin.position().x, -2.0f);
    auto* c = coin.get<game::BonusCoin>().get();
    ASSERT_NE(c, nullptr);
    // The target comes with the template, up and to the right. The coin must keep it while falling
    // straight down, since the target matters only after a catch.
    EXPECT_FLOAT_EQ(c->target.x, 1.95f);
    EXPECT_FLOAT_EQ(c->target.y, 4.15f);
}

TEST_F(BonusRound, CoinsAndHurdlesThatFellOutOfSightAreRemoved) {
    open();
    // Where there is no ground to stop them, just above the bottom of the view.
    Object coin = h.world().spawn(round().coin_template, {12.0f, -4.9f, 0.0f});
    Object hurdle = h.world().spawn(round().hurdle_templates[0], {12.0f, -4.9f, 0.0f});
    // Ten frames at 0.016 take both to about -5.06, just past the view's bottom edge at -5, where
    // they must still exist. Another second takes them to about -6.02, by which time they must be
    // gone.
    h.frames(10);
    EXPECT_TRUE(coin.exists());
    EXPECT_TRUE(hurdle.exists());
    h.run_for(1.0);
    EXPECT_FALSE(coin.exists());
    EXPECT_FALSE(hurdle.exists());
}

// The game's own round, left alone for a minute: what the player let fall
// goes, instead of piling up below the screen.
TEST(BonusRoundContent, AMinuteOfMissedCoinsAndHurdlesLeavesOnlyWhatIsInSight) {
    Harness h(BANKSHOT_CONTENT_DIR);
    h.load(game::scenes::kBonusRound);
    h.run_for(60.0);
    EXPECT_LE(h.engine().objects().count("bonus_coin(Clone)"), 5);
    int hurdles = 0;
    // The game's content has several hurdle templates, so the copies of each are added up.
    for (const char* name : {"hurdle_bar(Clone)", "hurdle_block(Clone)", "hurdle_pair(Clone)", "hurdle_spike(Clone)"})
        hurdles += h.engine().objects().count(name);
    EXPECT_LE(hurdles, 4);
}

// The body follows the held pointer sideways, easing by `speed`.
class FollowPointer : public BonusRound {
protected:
    MovingPlayer& mover() { return *h.behaviour<MovingPlayer>("Player"); }
    Body body() { return player().body(); }
};

TEST_F(FollowPointer, ReachesTheTargetInOneStepWhenSpeedCoversIt) {
    open();
    mover().speed = 100.0f;  // 100 x 0.02 >= 1
    const float y0 = body().position().y;
    // Pixels map to world units around the middle of the screen: (0.75 - 0.5) x 5.625 = 1.40625.
    h.engine().pointer_down({1080.0f * 0.75f, 1500.0f});  // world x 1.40625
    h.frames(3);
    EXPECT_NEAR(body().position().x, 1.40625f, 1e-3f);
    EXPECT_NEAR(body().position().y, y0, 1e-3f) << "the pointer's height plays no part";
    EXPECT_FLOAT_EQ(mover().target.x, 1.40625f);
}

TEST_F(FollowPointer, EasesAFractionOfTheWayPerStepAndStopsOnRelease) {
    open();
    mover().speed = 10.0f;  // a fifth of the remaining way per fixed step
    h.engine().pointer_down({0.0f, 100.0f});  // world x -2.8125
    // About five fixed steps, each leaving four fifths of the way. From x 0 that leaves 0.33 of
    // it, so the body is near -1.9, well inside both bounds.
    h.run_for(0.1);
    const float x = body().position().x;
    EXPECT_LT(x, -0.5f);
    EXPECT_GT(x, -2.8125f + 0.1f) << "easing, not a jump";
    h.engine().pointer_up();
    h.frames(2);
    const float stopped = body().position().x;
    body().set_velocity({3.0f, 1.0f});  // a knock while the pointer is up
    // Left alone, the knock would carry the body half a unit in ten frames. The mover has to
    // cancel the velocity even with no pointer held.
    h.frames(10);
    EXPECT_FLOAT_EQ(body().position().x, stopped);
    EXPECT_FLOAT_EQ(body().velocity().x, 0.0f);
    EXPECT_FLOAT_EQ(body().velocity().y, 0.0f);
}

TEST_F(FollowPointer, ZeroSpeedHoldsTheBodyStillAndAPushedBodyReturnsToItsHeight) {
    open();
    mover().speed = 0.0f;
    const Vec2 start = body().position();
    h.engine().pointer_down({1000.0f, 960.0f});
    h.frames(10);
    EXPECT_NEAR(body().position().x, start.x, 1e-4f);
    h.engine().pointer_up();
    h.frames(1);

    mover().speed = 5.0f;
    body().set_position({start.x, start.y + 1.0f});
    h.engine().pointer_down({540.0f, 960.0f});
    // At speed 5 each step closes a tenth of the gap, so after 50 steps 0.9^50, or about 0.005, of
    // the one unit is left.
    h.run_for(1.0);
    EXPECT_NEAR(body().position().y, start.y, 0.05f);
}

TEST(WalletPayout, PaysItsAmountOnceWhenItStarts) {
    // With 0 the key is never written, which covers a wallet that does not exist yet.
    for (int before : {0, 100}) {
        Harness h(content());
        if (before) h.prefs().set_int(keys::kCoins, before);
        h.load(game::scenes::kGetCoins);
        // Several frames, so that a payout repeated per frame would show up as more than 50.
        h.frames(5);
        EXPECT_EQ(h.prefs().get_int(keys::kCoins), before + 50);
        EXPECT_EQ(game::CoinGift::shared.last_gift, 50);
        EXPECT_TRUE(contains(h.log_lines(), "50"));
    }
}

TEST(CoinPicker, FliesToTheOriginAndStaysThere) {
    Harness h(content());
    h.load(game::scenes::kGetCoins);
    h.frames(1);
    Object flyer = h.find("Flyer");
    const Vec3 p = flyer.position();
    EXPECT_NEAR(std::hypot(p.x, p.y), std::hypot(2.0f, 2.0f) - 10.0f / 60.0f, 0.02f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    h.run_for(0.5);
    // The way of 2.83 units at 10 a second is over in about 0.28 seconds. Exact equality holds
    // only if the flyer lands on the origin without overshooting or circling it.
    EXPECT_EQ(flyer.position(), (Vec3{0.0f, 0.0f, 0.0f}));
}

// The "10" on the game's bonus coin reads against the coin: a contrast of
// at least 4.5 to 1 (the usual bar for small text) with both ends of its
// gradient.
TEST(BonusRoundContent, TheCoinsValueStandsOutFromTheCoin) {
    // Relative luminance: each sRGB channel is made linear first, then weighted by how bright it
    // looks to the eye.
    const auto luminance = [](const Color& c) {
        const auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
    const auto contrast = [&](const Color& a, const Color& b) {
        const float la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    };
    Harness h(BANKSHOT_CONTENT_DIR);
    h.load(game::scenes::kBonusRound);
    engine::DrawList list;
    // Points into list.items, so it holds only until the list is built again. The loop ends on the
    // first frame with a match, and the list must stay untouched after that.
    const engine::DrawItem* mark = nullptr;
    for (int i = 0; i < 600 && !mark; ++i) {
        h.frames(1);
        h.engine().build_draw_list(list);
        for (const auto& item : list.items)
            if (item.kind == engine::DrawItem::Kind::Text && item.text == "10") mark = &item;
    }
    ASSERT_NE(mark, nullptr) << "no coin fell in ten seconds";
    int coins = 0;
    for (const auto& item : list.items) {
        // The coin's body is found by shape and place: a circle centred on the text and at least
        // 0.4 wide, which leaves out smaller circles.
        if (item.kind != engine::DrawItem::Kind::Shape || item.shape != engine::ShapeKind::Circle) continue;
        if (std::fabs(item.center.x - mark->center.x) > 1e-3f || std::fabs(item.center.y - mark->center.y) > 1e-3f ||
            item.size.x < 0.4f)
            continue;
        ++coins;
        EXPECT_GE(contrast(mark->text_color, item.fill), 4.5f);
        EXPECT_GE(contrast(mark->text_color, item.has_gradient ? item.gradient_bottom : item.fill), 4.5f);
    }
    // Without this the contrast checks could pass by never running, if no circle matched.
    EXPECT_EQ(coins, 1);
}

}  // namespace
}  // namespace bankshot::testing::screens
