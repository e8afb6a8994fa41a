// The special-ball selector.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class SpecialBallSelector : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool plain_ball_shown = false;
        bool bomb_ball_chosen = false;
        bool invisible_ball_chosen = false;
    };
    static Shared shared;

    // The level that grants a free bomb ball, and the one that grants an
    // invisible ball and from which the invisible-ball controls are managed.
    static constexpr int kBombGiftLevel = 12;
    static constexpr int kInvisibleLevel = 20;

    // Set in the scene.
    Button bomb_button;
    Button invisible_button;
    Object plain_launcher;
    Object bomb_launcher;
    Object invisible_launcher;
    Label bombs_label;
    Label invisibles_label;

    // Buttons.
    // A special ball chosen (and paid for) whose selection a loss ends before
    // it was launched goes back into its stock; one in play was launched.
    static void give_back_unlaunched(World& world, const char* tag, const char* stock_key);

    void choose_bomb();
    void choose_invisible();

    // A special ball's turn is over (used up, scored or lost): the plain
    // launcher comes back.
    static void end_bomb_ball();
    static void end_invisible_ball();

    void start() override;
    void update() override;

private:
    Sequence grant_level_gifts_later();
    void show_launchers(bool normal, bool bomb_ball, bool invisible);
    void select_special(bool bomb_ball);

    int level_ = 0;
    int bombs_ = 0;
    int invisibles_ = 0;
};

inline SpecialBallSelector::Shared SpecialBallSelector::shared;

}  // namespace bankshot::game
