// The rate-us dialog: five stars, the store page, later, home.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class RateUsDialog : public Behaviour {
public:
    // Set in the scene.
    Object star1;
    Object star2;
    Object star3;
    Object star4;
    Object star5;
    Object dialog;
    Label verdict_label;
    Object panel1;
    Object panel2;
    Object panel3;
    Object panel4;

    // Buttons.
    void rate_1();
    void rate_2();
    void rate_3();
    void rate_4();
    void rate_5();
    void open_store_page();
    void later();
    void home();

    void start() override;

private:
    void light_stars(int lit, const char* verdict);
};

}  // namespace bankshot::game
