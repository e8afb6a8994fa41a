#include "play/Floor.hpp"

#include "ads/AdManager.hpp"
#include "play/SpecialBallSelector.hpp"
#include "play/Goal.hpp"
#include "play/InputManager.hpp"
#include "play/Laser.hpp"
#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {

constexpr float kLavaLossDelay = 0.5f;

void ask_for_interstitial() {
    if (AdManager* ads = AdManager::current()) ads->show_interstitial_either_network();
}

}  // namespace

void Floor::created() {
    if (shared.instance && shared.instance->exists() && shared.instance.get() != this) {
        remove_self();
        return;
    }
    shared.instance = self<Floor>();
    // A paid continue reaches the level through its floor, while it is there.
    AdManager::shared.continue_level = [floor = Ref<Floor>(self<Floor>())] {
        if (Floor* g = floor.get()) g->continue_after_ad();
    };
}

void Floor::collision_begin(Object other) { ball_on_ground(other); }

void Floor::ball_on_ground(Object ball) {
    if (!ball.exists()) return;
    const std::string tag = ball.tag();

    if (tag == tags::kBall || tag == tags::kInvisibleBall) {
        shared.level_lost = true;
        end_invisible_selection();
        // Once the goal has its balls the level is won: a late ball on the
        // floor is no loss, so neither the loss sound over the win, nor the
        // loss event, nor an ad follows.
        if (Goal::shared.balls_left > 0) {
            loss_sound.play();
            destroy(ball);
            SpecialBallSelector::end_invisible_ball();
            show_loss_panel(Goal::shared.ball_scored);
            ask_for_interstitial();
            analytics().send(events::level_lose(Goal::shared.current_level));
        }
    }

    // A bomb ball on the floor is simply used up.
    if (tag == tags::kBombBall) {
        destroy(ball);
        SpecialBallSelector::end_bomb_ball();
    }
}

void Floor::update() {
    if (shared.lava_loss_pending) {
        log().info("LOOSEEEE");
        start_sequence(lose_after_delay());
        shared.lava_loss_pending = false;
    }
}

Sequence Floor::lose_after_delay() {
    co_await wait(kLavaLossDelay);
    lose_to_lava();
}

void Floor::lose_to_lava() {
    log().info("You losse");
    shared.level_lost = true;
    ask_for_interstitial();
    end_invisible_selection();
    // Lava touched after the win plays no loss sound over it.
    if (Goal::shared.balls_left > 0) {
        loss_sound.play();
        SpecialBallSelector::end_invisible_ball();
        show_loss_panel(Goal::shared.ball_scored && AdManager::shared.rewarded_loaded);
    }
}

// A plain ball lost while the invisible one waited for it: that one was paid
// for and never flew, so it goes back into the stock.
void Floor::end_invisible_selection() {
    if (!SpecialBallSelector::shared.invisible_ball_chosen) return;
    SpecialBallSelector::give_back_unlaunched(world(), tags::kInvisibleBall, keys::kInvisibleBalls);
    SpecialBallSelector::shared.invisible_ball_chosen = false;
}

// A drag made while the lost ball flew would fire behind the loss panel.
void Floor::drop_queued_shot() {
    if (InputManager* input = aim_input.get<InputManager>().get()) input->drop_drag();
}

void Floor::show_loss_panel(bool offer_ad) {
    drop_queued_shot();
    loss_panel.set_active(true);
    loss_text.set_active(true);
    aim_input.set_active(false);
    watch_ad_button.set_active(false);
    if (offer_ad) watch_ad_button.set_active(true);
    set_game_objects_active(false);
}

void Floor::hide_loss_panel() {
    aim_input.set_active(true);
    loss_panel.set_active(false);
    loss_text.set_active(false);
    set_game_objects_active(true);
}

void Floor::set_game_objects_active(bool active) {
    for (Object& o : play_objects) o.set_active(active);
}

void Floor::retry() {
    Goal::shared.ball_scored = false;
    Laser::shared.restart_all = true;
    loss_sound.stop();
    shared.retry_pending = true;  // the goal reloads the level's full count on its next frame
    shared.lava_loss_pending = false;
    hide_loss_panel();
}

void Floor::watch_ad_to_retry() {
    if (AdManager* ads = AdManager::current()) ads->show_rewarded();
    loss_sound.stop();
}

void Floor::continue_after_ad() {
    Laser::shared.restart_all = true;
    if (Goal::shared.ball_scored) hide_loss_panel();
}

void Floor::home() { scenes().load(scenes::kStart); }

void Floor::back() { scenes().load(scenes::kWinScreen); }

void Floor::pause() {
    pause_panel.set_active(true);
    time().set_time_scale(0.0f);
    ask_for_interstitial();
}

void Floor::resume() {
    pause_panel.set_active(false);
    time().set_time_scale(1.0f);
}

BANKSHOT_REGISTER_AS(Floor, "ground") {
    c.field("losecanvas", &Floor::loss_panel);
    c.field("toulose_txtt", &Floor::loss_text);
    c.field("watchAdtoRetry_btn", &Floor::watch_ad_button);
    c.field("palyy", &Floor::pause_panel);
    c.field("audio", &Floor::loss_sound);
    c.field("Inputfield", &Floor::aim_input);
    c.field("gameObjs", &Floor::play_objects);
    c.field("Levelnum", &Floor::level_number);
    c.op("Retry", &Floor::retry);
    c.op("WatchAdToRetry", &Floor::watch_ad_to_retry);
    c.op("WatchedAd", &Floor::continue_after_ad);
    c.op("Home", &Floor::home);
    c.op("back", &Floor::back);
    c.op("Pause", &Floor::pause);
    c.op("Playyyy", &Floor::resume);
    c.op("loose", &Floor::lose_to_lava);
    c.reset([] { Floor::shared = {}; });
}

}  // namespace bankshot::game
