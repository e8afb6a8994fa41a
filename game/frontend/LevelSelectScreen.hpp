// The level select: opens the levels the player has earned.
#pragma once

#include <array>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class LevelSelectScreen : public Behaviour {
public:
    static constexpr int kLevels = 48;
    static constexpr int kLockable = kLevels - 1;  // levels 2 to 48
    static constexpr int kPages = 4;

    // Set in the scene. Index i holds level i + 2.
    Object rate_us_panel;
    std::array<Button, kLockable> level_buttons{};  // level_2 ... level_48
    Object page1;
    Object page2;
    Object page3;
    Object page4;
    Object bonus_button;
    std::array<Object, kLockable> open_marks{};       // Ln2 ... Ln48
    std::array<Object, kLockable> lock_marks{};     // Lock2 ... Lock48
    // Optional: shown on a level's tile once its finished key holds 1, so a
    // finished level reads apart from one that is only open. Index i holds level i + 1.
    std::array<Object, kLevels> done_marks{};       // Done1 ... Done48

    // The highest level that may be played, given the finished keys
    // (index i holds level i + 1): the level after the highest finished one.
    static int highest_open_level(const std::array<int, kLevels>& finished);

    // Buttons.
    void go_home();
    void page1_next();
    void page2_previous();
    void page2_next();
    void page3_previous();
    void page3_next();
    void page4_previous();
    template <int N>
    void play() { play_level(N); }

    void start() override;

private:
    void play_level(int level);
    void show_page_of(int level);
    void show_page(int shown, int count);
    std::array<Object*, kPages> pages() { return {&page1, &page2, &page3, &page4}; }
    void set_level_open(int level, bool open);

    std::array<int, kLevels> finished{};  // level1finished ... level48finished
    int last_level = 0;
};

}  // namespace bankshot::game
