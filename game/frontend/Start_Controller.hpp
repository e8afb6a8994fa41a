// The start screen: wallet, play, store, share and exit.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Start_Controller : public Behaviour {
public:
    // Set in the scene.
    Button button;  // opens for good once level 12 has been finished
    Label Ruby_txt;
    Label coins_text;
    Object startbtn;
    Object maincanvas;
    Object sharecanvas;
    Button noad_btn;
    Object suretioexit;
    Object locked_note;  // says when `button` opens; hidden once it has

    // Buttons.
    void StartGame();
    void store();
    void getcoins();
    void Gameinfo();
    void sure_to_exit();
    void cancel_exit();
    void exit();
    void Share();
    void Share_cancel();
    void NoAdbtn();

    void start() override;

private:
    Sequence banner_and_pulse_later();

    int ruby = 0;
    int coins = 0;
    int onetimestoreactive = 0;
    int getlevel = 0;
};

}  // namespace bankshot::game
