// The store: coins buy bomb balls and invisible balls.
#pragma once

#include <vector>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Store : public Behaviour {
public:
    static constexpr int kBombBallPrice = 500;
    static constexpr int kInvisibleBallPrice = 1000;

    // Set in the scene.
    Label coins_label;
    Label ruby_label;
    Label bombs_label;
    Label invisibles_label;
    Object out_of_coins_panel;
    Object stock_full_panel;  // shown when a stock can hold no more
    std::vector<Object> second_shelf;  // shown once level 20 has been finished

    // Buttons.
    void buy_bomb_ball();
    void buy_invisible_ball();
    void cancel();
    void get_coins();
    void go_home();

    void start() override;
    void update() override;

private:
    void refresh();
    void buy(int price, int& stock, const char* stock_key);

    int ruby_ = 0;
    int coins_ = 0;
    int bomb_balls = 0;
    int invisible_balls = 0;
    int level20_finished = 0;
};

}  // namespace bankshot::game
