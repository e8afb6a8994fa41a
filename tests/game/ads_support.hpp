// Shared helpers of the ad manager tests: the fixture scenes and log reading.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sim_ads.hpp"
#include "ads/AdManager.hpp"
#include "support/harness.hpp"

namespace bankshot::testing::ads {

inline const std::filesystem::path kContent = std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "ads";

// Scenes of the fixture: a start screen, a scene with two managers, a level
// with a ground, and the bonus round (no manager).
inline constexpr int kStart = 1;
inline constexpr int kTwoManagers = 2;
inline constexpr int kLevel = 5;
inline constexpr int kBonus = 55;

// Long enough for the manager's start-up loads on both networks to complete
// (the secondary network is initialised one second after start).
inline constexpr double kSettle = 2.5;

inline engine::AdSettings fill(bool primary, bool secondary) {
    engine::AdSettings s;
    s.primary_fill = primary;
    s.secondary_fill = secondary;
    return s;
}

// The game's own log lines, without the simulated networks' notes.
inline std::vector<std::string> game_lines(Harness& h) {
    std::vector<std::string> out;
    for (auto& line : h.log_lines()) {
        if (line.rfind("ads: ", 0) != 0) out.push_back(line);
    }
    return out;
}

inline const std::string kRewardLine = "HandleRewardedAdRewarded event received for 10 coins";
inline const std::string kClosedLine = "HandleRewardedAdClosed event received";
inline const std::string kNoInterstitial = "Interstitial ad not ready at the moment! Please try again later!";
inline const std::string kNoRewarded = "Rewarded video is not ready at the moment! Please try again later!";

// Ends the showing ad through the engine, as the window or a script does,
// then runs a frame so that its events are delivered.
inline void end_ad(Harness& h, bool (engine::SimulatedAds::*how)(std::string*)) {
    std::string error;
    if (!(h.engine().ads().*how)(&error)) ADD_FAILURE() << "no ad to end: " << error;
    h.frames(1);
}

}  // namespace bankshot::testing::ads
