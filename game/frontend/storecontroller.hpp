// The store: coins buy bomb balls and invisible balls.
#pragma once

#include <vector>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class storecontroller : public Behaviour {
public:
    static constexpr int kBombBallPrice = 500;
    static constexpr int kInvisibleBallPrice = 1000;

    // Set in the scene.
    Label coin_txt;
    Label ruby_text;
    Label numberof_bombballs;
    Label numberof_invisballs;
    Object outofcoin_canvas;
    Object stockfull_canvas;  // shown when a stock can hold no more
    std::vector<Object> shelf2;  // shown once level 20 has been finished

    // Buttons.
    void Buybombball();
    void BuyInvisball();
    void cancel();
    void Getcoins();
    void gohome();

    void start() override;
    void update() override;

private:
    void refresh();
    void buy(int price, int& stock, const char* stock_key);

    int ruby = 0;
    int coins = 0;
    int bombballs = 0;
    int invisbileballs = 0;
    int getlevel = 0;
};

}  // namespace bankshot::game
