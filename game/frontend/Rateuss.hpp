// The rate-us dialog: five stars, the store page, later, home.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Rateuss : public Behaviour {
public:
    // Set in the scene.
    Object satr1;
    Object satr2;
    Object satr3;
    Object satr4;
    Object satr5;
    Object thisone;
    Label review_txt;
    Object canvas1;
    Object canvas2;
    Object canvas3;
    Object canvas4;

    // Buttons.
    void star1rating();
    void star2rating();
    void star3rating();
    void star4rating();
    void star5rating();
    void rateus();
    void Later();
    void Home();

    void start() override;

private:
    void light_stars(int lit, const char* verdict);
};

}  // namespace bankshot::game
