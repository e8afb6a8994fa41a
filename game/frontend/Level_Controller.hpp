// The level select: opens the levels the player has earned.
#pragma once

#include <array>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Level_Controller : public Behaviour {
public:
    static constexpr int kLevels = 48;
    static constexpr int kLockable = kLevels - 1;  // levels 2 to 48
    static constexpr int kPages = 4;

    // Set in the scene. Index i holds level i + 2.
    Object rateuscan;
    std::array<Button, kLockable> level_buttons{};  // level_2 ... level_48
    Object canvas1;
    Object canvas2;
    Object canvas3;
    Object canvas4;
    Object playbonusround;
    std::array<Object, kLockable> Ln{};       // Ln2 ... Ln48
    std::array<Object, kLockable> Lock{};     // Lock2 ... Lock48
    // Optional: shown on a level's tile once its finished key holds 1, so a
    // finished level reads apart from one that is only open. Index i holds level i + 1.
    std::array<Object, kLevels> Done{};       // Done1 ... Done48

    // The highest level that may be played, given the finished keys
    // (index i holds level i + 1): the level after the highest finished one.
    static int highest_open_level(const std::array<int, kLevels>& finished);

    // Buttons.
    void GO_ToHomePage();
    void canvas1next();
    void canvas2previous();
    void canvas2next();
    void canvas3previous();
    void canvas3next();
    void canvas4previous();
    template <int N>
    void Level() { play_level(N); }

    void start() override;

private:
    void play_level(int level);
    void show_page_of(int level);
    void show_page(int shown, int count);
    std::array<Object*, kPages> pages() { return {&canvas1, &canvas2, &canvas3, &canvas4}; }
    void set_level_open(int level, bool open);

    std::array<int, kLevels> levelfinished{};  // level1finished ... level48finished
    int Levelnum = 0;
};

}  // namespace bankshot::game
