// The floor of a level: loss on contact, retry, continue, pause, home, back.
#pragma once

#include <vector>

#include "platform/audio.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class ground : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        Strong<ground> instance;
        bool cameonground = false;
        bool gamelose = false;
        bool retry = false;
        bool lostthegame = false;
        bool watchedcompleteAd = false;
    };
    static Shared shared;

    // Set in the scene.
    Object losecanvas;
    Object toulose_txtt;
    Object watchAdtoRetry_btn;
    Object palyy;
    AudioSource audio;
    Object Inputfield;
    std::vector<Object> gameObjs;
    int Levelnum = 0;

    // Called by the ad manager when a rewarded ad pays out during play.
    void WatchedAd();

    // Buttons.
    void Retry();
    void WatchAdToRetry();
    void Home();
    void back();
    void Pause();
    void Playyyy();

    // Shows the loss after a lava tile.
    void loose();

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

inline ground::Shared ground::shared;

}  // namespace bankshot::game
