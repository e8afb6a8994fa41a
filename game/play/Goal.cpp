#include "play/Goal.hpp"

#include "ads/AdManager.hpp"
#include "frontend/SoundAndVibrationSettings.hpp"
#include "play/SpecialBallSelector.hpp"
#include "play/Floor.hpp"
#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/analytics.hpp"
#include "platform/device.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr float kWinScreenDelay = 0.5f;
}  // namespace

int Goal::first_completion_reward(int level) {
    // The first matching line wins, so each bound is the upper end of its band: level 16 pays 100,
    // level 17 pays 120 and level 45 pays 250. A number that is not a level pays nothing.
    if (!keys::is_level(level)) return 0;
    if (level == 1) return 50;
    if (level == 2) return 60;
    if (level == 3) return 70;
    if (level <= 16) return 100;
    if (level <= 24) return 120;
    if (level <= 29) return 150;
    if (level <= 44) return 200;
    return 250;
}

void Goal::start() {
    shared.current_level = level_number;
    AdManager::shared.reward_continues_level = true;
    shared.ball_scored = false;
    // A bonus-round request from an earlier win screen must not turn a retry
    // ad watched in this level into a trip to the bonus round.
    AdManager::shared.reward_opens_bonus_round = false;

    prefs().set_int(keys::kNoOfBalls, balls);
    if (level_number % keys::kRateUsEvery == 0) prefs().set_int(keys::kFeedCloser, 0);
    analytics().send(events::level_started(level_number));
}

void Goal::collision_begin(Object other) {
    if (!other.exists()) return;
    const std::string tag = other.tag();
    // Only a normal or an invisible ball scores; bomb balls and bricks do not.
    if (tag != tags::kBall && tag != tags::kInvisibleBall) return;

    // The level is won already: the ball is taken out, nothing is booked twice.
    // An invisible ball still ends as it always does, or the next level would
    // open with its launcher up and none in stock.
    if (completed_) {
        if (tag == tags::kInvisibleBall) {
            score_sound.play();
            end_invisible_ball();
        }
        destroy(other);
        return;
    }

    balls -= 1;
    shared.balls_left = balls;
    score_sound.play();

    // Only the invisible ball ends its selection: one chosen while a plain
    // ball flew is paid for and waits to be launched.
    if (tag == tags::kInvisibleBall) end_invisible_ball();

    if (balls <= 0) {
        completed_ = true;
        complete_level();
        vibrate_if_on();
        start_sequence(open_win_screen_later());
    } else {
        shared.ball_scored = true;
        vibrate_if_on();
    }

    destroy(other);
}

void Goal::complete_level() {
    const int level = level_number;
    analytics().send(events::level_completed(level));
    if (AdManager* ads = AdManager::current()) ads->show_interstitial_either_network();
    if (!keys::is_level(level)) return;

    Preferences& p = prefs();
    p.set_int(keys::kLevelNumber, level);
    const std::string finished = keys::level_finished(level);
    if (level == 11) log().info("COMING IN 11  " + to_text(int(p.get_int(finished))));

    // "GAMECOINS" holds what the win screen has yet to pay (it clears the key
    // once paid). A win whose screen never came (the player left, quit or was
    // killed in the half second before it) is still owed: the reward adds to
    // it, so the next win screen pays both.
    const int owed = p.get_int(keys::kGameCoins);
    if (p.get_int(finished) != 0) {
        if (level == 3) log().info("levelnumber  " + to_text(level));
        p.set_int(keys::kGameCoins, add_saturated(owed, kReplayReward));
    } else {
        if (level == 11) log().info("COMING IN 11");
        p.set_int(keys::kGameCoins, add_saturated(owed, first_completion_reward(level)));
        p.set_int(finished, 1);
    }
}

void Goal::reload_ball_count() { balls = prefs().get_int(keys::kNoOfBalls); }

Sequence Goal::open_win_screen_later() {
    co_await wait(kWinScreenDelay);
    scenes().load(scenes::kWinScreen);
}

void Goal::update() {
    if (Floor::shared.retry_pending) {
        balls = prefs().get_int(keys::kNoOfBalls);
        Floor::shared.retry_pending = false;
    }
    shared.balls_left = balls;
    balls_left_label.set_text(to_text(balls));
}

void Goal::end_invisible_ball() {
    if (!SpecialBallSelector::shared.invisible_ball_chosen) return;
    SpecialBallSelector::end_invisible_ball();
    vibrate_if_on();
}

void Goal::vibrate_if_on() {
    if (SoundAndVibrationSettings::shared.vibration_on) device().vibrate();
}

BANKSHOT_REGISTER(Goal) {
    c.field("audio", &Goal::score_sound);
    c.field("balls", &Goal::balls);
    c.field("Levelnumber", &Goal::level_number);
    c.field("numberofballsremaining", &Goal::balls_left_label);
    c.op("Levelcompleted", &Goal::complete_level);
    c.op("callthisonRetry", &Goal::reload_ball_count);
    c.reset([] { Goal::shared = {}; });
}

}  // namespace bankshot::game
