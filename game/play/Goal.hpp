// The goal of a level: counts balls in, completes the level.
#pragma once

#include <vector>

#include "platform/audio.hpp"
#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Goal : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        int current_level = 0;
        int balls_left = 0;
        bool ball_scored = false;
        std::vector<Object> list;
    };
    static Shared shared;

    // Set in the scene.
    AudioSource score_sound;
    int balls = 0;         // balls that still have to enter
    int level_number = 0;   // 1 to 48
    Label balls_left_label;

    // Coins for completing `level` for the first time; 0 outside 1..48.
    static int first_completion_reward(int level);
    static constexpr int kReplayReward = 10;

    // The completion bookkeeping: event, interstitial, saved progress and coins.
    void complete_level();
    void reload_ball_count();

    void start() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    Sequence open_win_screen_later();
    void end_invisible_ball();
    void vibrate_if_on();

    bool completed_ = false;
};

inline Goal::Shared Goal::shared;

}  // namespace bankshot::game
