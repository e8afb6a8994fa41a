// The special-ball selector.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Ballcontroller : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool ball_active = false;
        bool bomoball_active = false;
        bool invisibleball_active = false;
    };
    static Shared shared;

    // The level that grants a free bomb ball, and the one that grants an
    // invisible ball and from which the invisible-ball controls are managed.
    static constexpr int kBombGiftLevel = 12;
    static constexpr int kInvisibleLevel = 20;

    // Set in the scene.
    Button bombbtn;
    Button invisble_ball_btn;
    Object ball;
    Object bobmball;
    Object invisble_ball;
    Label number_of_bombs;
    Label number_of_invisbleballs;

    // Buttons.
    // A special ball chosen (and paid for) whose selection a loss ends before
    // it was launched goes back into its stock; one in play was launched.
    static void give_back_unlaunched(World& world, const char* tag, const char* stock_key);

    void bomb();
    void invisbleball();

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

    int levelnumber = 0;
    int bombs = 0;
    int invisibleballs = 0;
};

inline Ballcontroller::Shared Ballcontroller::shared;

}  // namespace bankshot::game
