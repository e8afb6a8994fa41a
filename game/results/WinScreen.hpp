// The level-complete screen.
#pragma once

#include <vector>

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class WinScreen : public Behaviour {
public:
    // Set in the scene.
    Object obj;
    Object coin_display;
    Label level_label;
    int score = 0;
    Label score_label;
    AudioSource second_sound;  // the second win sound
    AudioSource first_sound;   // the first win sound
    std::vector<Object> panel_contents;
    Object bonus_offer;
    // Optional: the panel that tells the player the campaign is done, shown
    // by Next after the last level in place of the panel_contents.
    Object campaign_done;

    int total_score = 0;
    int level = 0;
    int next_level_number = 0;
    bool open_rate_us = false;
    int rate_us_closed = 0;

    // Buttons.
    void home();
    void next_level();
    void decline_bonus();
    void watch_ad_for_bonus();
    void level_select();  // the campaign-done panel's way on

    void start() override;

private:
    Sequence play_win_sounds_then_rate_us();
};

}  // namespace bankshot::game
