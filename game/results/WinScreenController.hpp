// The level-complete screen.
#pragma once

#include <vector>

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class WinScreenController : public Behaviour {
public:
    // Set in the scene.
    Object obj;
    Object coincounter;
    Label Level_Finished;
    int score = 0;
    Label score_text;
    AudioSource audio;    // the second win sound
    AudioSource audio2;   // the first win sound
    std::vector<Object> winscreensss;
    Object bonuslevelcan;
    // Optional: the panel that tells the player the campaign is done, shown
    // by Next after the last level in place of the winscreensss content.
    Object campaigndone;

    int totalcore = 0;
    int Levelnum = 0;
    int new_level = 0;
    bool rateus = false;
    int feedcloser = 0;

    // Buttons.
    void Home();
    void next_Level();
    void Cancell();
    void WatchAdtoplayBonus();
    void LevelSelect();  // the campaign-done panel's way on

    void start() override;

private:
    Sequence play_win_sounds_then_rate_us();
};

}  // namespace bankshot::game
