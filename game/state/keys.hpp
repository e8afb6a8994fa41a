// Saved keys, scene numbers and analytics event names. Content files and old
// saves depend on these texts exactly as they stand.
#pragma once

#include <string>

namespace bankshot::game::keys {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 48;

inline bool is_level(int n) { return n >= kFirstLevel && n <= kLastLevel; }

// "Level7finished": 1 once level 7 has been completed.
inline std::string level_finished(int level) { return "Level" + std::to_string(level) + "finished"; }

inline constexpr const char* kLevelNumber = "LevelNumber";
inline constexpr const char* kGameCoins = "GAMECOINS";
inline constexpr const char* kCoins = "COINS";
inline constexpr const char* kBombs = "BOMBS";
inline constexpr const char* kInvisibleBalls = "INVISIBLE_BALLS";
inline constexpr const char* kBonusCoins = "BONUSCOINS";
inline constexpr const char* kScore = "SCORE";
inline constexpr const char* kRuby = "RUBY";
inline constexpr const char* kFeedCloser = "FeedCloser";
// Every sixth level's win may offer the rate-us dialog: starting such a level
// clears "FeedCloser", and its win screen opens the dialog while it is clear.
inline constexpr int kRateUsEvery = 6;
inline constexpr const char* kVal = "Val";
inline constexpr const char* kNoOfBalls = "no_ofballs";
inline constexpr const char* kSound = "SOUND";
inline constexpr const char* kVibrate = "VIBRATE";
inline constexpr const char* kFirstTimeStart = "FIRSTTIMESTART";
inline constexpr const char* kOneTimeLevelGet = "ONETIMELEVELGET";
inline constexpr const char* kAds = "ads";

}  // namespace bankshot::game::keys

namespace bankshot::game::scenes {

inline constexpr int kLogo = 0;
inline constexpr int kStart = 1;
inline constexpr int kLevelSelect = 2;
inline constexpr int kWinScreen = 3;
inline constexpr int kStore = 4;
inline constexpr int kFirstLevelScene = 5;   // level N is scene N + 4
inline constexpr int kUnused = 53;
inline constexpr int kRateUs = 54;
inline constexpr int kBonusRound = 55;
inline constexpr int kGetCoins = 7;          // shared with level 3
inline constexpr int kGameInfo = 45;         // shared with level 41

inline int for_level(int level) { return level + 4; }
// "Level 12": the name the next-level button loads.
inline std::string level_name(int level) { return "Level " + std::to_string(level); }

}  // namespace bankshot::game::scenes

namespace bankshot::game::events {

inline constexpr const char* kLogoScreen = "Logo_Screen";
inline constexpr const char* kStartScreen = "Start_Screen";
inline constexpr const char* kPlay = "Play";
inline constexpr const char* kStore = "Store";
inline constexpr const char* kGetCoins = "GetCoins";
inline constexpr const char* kExit = "Exit";
inline constexpr const char* kRateUs = "Rate_Us";
inline constexpr const char* kRateUsLater = "Rate_Us_Later";

// The four names followed by a level number, with no separator: "Level_Lose7".
inline std::string level_number(int n) { return "Level_Number" + std::to_string(n); }
inline std::string level_started(int n) { return "Level_Started" + std::to_string(n); }
inline std::string level_completed(int n) { return "Level_Completed" + std::to_string(n); }
inline std::string level_lose(int n) { return "Level_Lose" + std::to_string(n); }

}  // namespace bankshot::game::events

namespace bankshot::game::tags {

// Tags that the logic compares; content sets them on objects and templates.
inline constexpr const char* kBall = "Ball_prefab";
inline constexpr const char* kInvisibleBall = "invisibleball";
inline constexpr const char* kBombBall = "bombball";
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kGround = "ground";
inline constexpr const char* kBorders = "borders";
inline constexpr const char* kBrick = "brick";

}  // namespace bankshot::game::tags

namespace bankshot::game::names {

// Object names that the logic looks up.
inline constexpr const char* kBallInFlight = "ballbrefab(Clone)";
inline constexpr const char* kGameTutorial = "gametutorial";

}  // namespace bankshot::game::names
