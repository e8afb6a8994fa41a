#include "play/ground.hpp"

#include "ads/AdManager.hpp"
#include "play/Ballcontroller.hpp"
#include "play/Goal.hpp"
#include "play/InputManager.hpp"
#include "play/Laser_Operator.hpp"
#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {

constexpr float kLavaLossDelay = 0.5f;

// Without a current ad manager the request is simply dropped, so play never depends on ads.
void ask_for_interstitial() {
    if (AdManager* ads = AdManager::current()) ads->PriorityPrimary();
}

}  // namespace

void ground::created() {
    if (shared.instance && shared.instance->exists() && shared.instance.get() != this) {
        remove_self();
        return;
    }
    shared.instance = self<ground>();
    // A paid continue reaches the level through its floor, while it is there.
    AdManager::shared.continue_level = [floor = Ref<ground>(self<ground>())] {
        if (ground* g = floor.get()) g->WatchedAd();
    };
}

void ground::collision_begin(Object other) { ball_on_ground(other); }

void ground::ball_on_ground(Object ball) {
    if (!ball.exists()) return;
    const std::string tag = ball.tag();

    if (tag == tags::kBall || tag == tags::kInvisibleBall) {
        shared.lostthegame = true;
        end_invisible_selection();
        // Once the goal has its balls the level is won: a late ball on the
        // floor is no loss, so neither the loss sound over the win, nor the
        // loss event, nor an ad follows.
        if (Goal::shared.no_ball > 0) {
            audio.play();
            shared.cameonground = true;
            destroy(ball);
            Ballcontroller::end_invisible_ball();
            show_loss_panel(Goal::shared.ballbecomeless);
            ask_for_interstitial();
            analytics().send(events::level_lose(Goal::shared.public_levelnum));
        }
    }

    // A bomb ball on the floor is simply used up.
    if (tag == tags::kBombBall) {
        destroy(ball);
        Ballcontroller::end_bomb_ball();
    }
}

void ground::update() {
    if (shared.gamelose) {
        log().info("LOOSEEEE");
        start_sequence(lose_after_delay());
        // Clearing the flag in the same frame makes one raise start one delayed loss; left set, it
        // would start another sequence every frame.
        shared.gamelose = false;
    }
}

Sequence ground::lose_after_delay() {
    co_await wait(kLavaLossDelay);
    loose();
}

void ground::loose() {
    log().info("You losse");
    shared.lostthegame = true;
    ask_for_interstitial();
    end_invisible_selection();
    // Lava touched after the win plays no loss sound over it.
    if (Goal::shared.no_ball > 0) {
        audio.play();
        shared.cameonground = true;
        Ballcontroller::end_invisible_ball();
        show_loss_panel(Goal::shared.ballbecomeless && AdManager::shared.Adloaded);
    }
}

// A plain ball lost while the invisible one waited for it: that one was paid
// for and never flew, so it goes back into the stock.
void ground::end_invisible_selection() {
    if (!Ballcontroller::shared.invisibleball_active) return;
    Ballcontroller::give_back_unlaunched(world(), tags::kInvisibleBall, keys::kInvisibleBalls);
    Ballcontroller::shared.invisibleball_active = false;
}

// A drag made while the lost ball flew would fire behind the loss panel.
void ground::drop_queued_shot() {
    if (InputManager* input = Inputfield.get<InputManager>().get()) input->drop_drag();
}

void ground::show_loss_panel(bool offer_ad) {
    drop_queued_shot();
    losecanvas.set_active(true);
    toulose_txtt.set_active(true);
    Inputfield.set_active(false);
    watchAdtoRetry_btn.set_active(false);
    if (offer_ad) watchAdtoRetry_btn.set_active(true);
    set_game_objects_active(false);
}

void ground::hide_loss_panel() {
    Inputfield.set_active(true);
    losecanvas.set_active(false);
    toulose_txtt.set_active(false);
    set_game_objects_active(true);
}

void ground::set_game_objects_active(bool active) {
    for (Object& o : gameObjs) o.set_active(active);
}

void ground::Retry() {
    // Clearing this gives up the continue offer: the level starts over with its full count.
    Goal::shared.ballbecomeless = false;
    Laser_Operator::shared.retry = true;
    audio.stop();
    shared.retry = true;  // the goal reloads the level's full count on its next frame
    // Drops a lava loss that was raised but not yet picked up by update().
    shared.gamelose = false;
    hide_loss_panel();
}

void ground::WatchAdToRetry() {
    if (AdManager* ads = AdManager::current()) ads->ShowRewardAd();
    audio.stop();
}

void ground::WatchedAd() {
    Laser_Operator::shared.retry = true;
    // shared.retry stays untouched here, so, unlike Retry(), this does not ask the goal to reload
    // its count. Without ballbecomeless the panel stays up.
    if (Goal::shared.ballbecomeless) hide_loss_panel();
}

void ground::Home() { scenes().load(scenes::kStart); }

void ground::back() { scenes().load(scenes::kWinScreen); }

void ground::Pause() {
    palyy.set_active(true);
    // The time scale is global and stays at 0 until something sets it again, as Playyyy() does.
    time().set_time_scale(0.0f);
    ask_for_interstitial();
}

void ground::Playyyy() {
    palyy.set_active(false);
    time().set_time_scale(1.0f);
}

BANKSHOT_REGISTER(ground) {
    c.field("losecanvas", &ground::losecanvas);
    c.field("toulose_txtt", &ground::toulose_txtt);
    c.field("watchAdtoRetry_btn", &ground::watchAdtoRetry_btn);
    c.field("palyy", &ground::palyy);
    c.field("audio", &ground::audio);
    c.field("Inputfield", &ground::Inputfield);
    c.field("gameObjs", &ground::gameObjs);
    c.field("Levelnum", &ground::Levelnum);
    c.op("Retry", &ground::Retry);
    c.op("WatchAdToRetry", &ground::WatchAdToRetry);
    c.op("WatchedAd", &ground::WatchedAd);
    c.op("Home", &ground::Home);
    c.op("back", &ground::back);
    c.op("Pause", &ground::Pause);
    c.op("Playyyy", &ground::Playyyy);
    c.op("loose", &ground::loose);
    // The reset also lets go of the strong reference to the instance, along with the flags.
    c.reset([] { ground::shared = {}; });
}

}  // namespace bankshot::game
