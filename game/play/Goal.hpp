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
        int public_levelnum = 0;
        int no_ball = 0;
        bool ballbecomeless = false;
        std::vector<Object> list;
    };
    static Shared shared;

    // Set in the scene.
    AudioSource audio;
    int balls = 0;         // balls that still have to enter
    int Levelnumber = 0;   // 1 to 48
    Label numberofballsremaining;

    // Coins for completing `level` for the first time; 0 outside 1..48.
    static int first_completion_reward(int level);
    static constexpr int kReplayReward = 10;

    // The completion bookkeeping: event, interstitial, saved progress and coins.
    void Levelcompleted();
    void callthisonRetry();

    void start() override;
    void update() override;
    void collision_begin(Object other) override;

private:
    Sequence open_win_screen_later();
    void end_invisible_ball();
    void vibrate_if_on();

    Object variableForPrefab;
    Object gbbs;
    bool completed_ = false;
};

inline Goal::Shared Goal::shared;

}  // namespace bankshot::game
