// The floor of a level: loss on contact, retry, continue, pause, home, back.
#pragma once

#include <vector>

#include "platform/audio.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class Floor : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        Strong<Floor> instance;
        bool lava_loss_pending = false;
        bool retry_pending = false;
        bool level_lost = false;
    };
    static Shared shared;

    // Set in the scene.
    Object loss_panel;
    Object loss_text;
    Object watch_ad_button;
    Object pause_panel;
    AudioSource loss_sound;
    Object aim_input;
    std::vector<Object> play_objects;
    int level_number = 0;

    // Called by the ad manager when a rewarded ad pays out during play.
    void continue_after_ad();

    // Buttons.
    void retry();
    void watch_ad_to_retry();
    void home();
    void back();
    void pause();
    void resume();

    // Shows the loss after a lava tile.
    void lose_to_lava();

    // What a ball touching the floor does; also used for a ball that can no
    // longer reach the floor (at rest, or far outside the play area).
    void ball_on_ground(Object ball);
    // Forgets a drag waiting for the launcher: a loss cancels it.
    void drop_queued_shot();

    void created() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    Sequence lose_after_delay();
    void show_loss_panel(bool offer_ad);
    void end_invisible_selection();
    void hide_loss_panel();
    void set_game_objects_active(bool active);
};

inline Floor::Shared Floor::shared;

}  // namespace bankshot::game
