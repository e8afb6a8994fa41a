// The start screen: wallet, play, store, share and exit.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class StartScreen : public Behaviour {
public:
    // Set in the scene.
    Button latched_button;  // opens for good once level 12 has been finished
    Label ruby_label;
    Label coins_label;
    Object start_button;
    Object main_panel;
    Object share_panel;
    Button no_ads_button;
    Object exit_confirm;
    Object locked_note;  // says when `button` opens; hidden once it has

    // Buttons.
    void start_game();
    void open_store();
    void get_coins();
    void game_info();
    void ask_to_exit();
    void cancel_exit();
    void exit();
    void share();
    void cancel_share();
    void no_ads();

    void start() override;

private:
    Sequence banner_and_pulse_later();

    int ruby_ = 0;
    int coins_ = 0;
    int latch_open = 0;
    int level12_finished = 0;
};

}  // namespace bankshot::game
