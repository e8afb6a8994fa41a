// The scenes the game loads, for the content check: one that is missing
// would only show when a player reaches the button that loads it.
#include "platform/registry.hpp"
#include "state/keys.hpp"

namespace bankshot::game {
namespace {

[[maybe_unused]] const bool declared = [] {
    auto& r = Registry::instance();
    r.need_scene({scenes::kLogo, "", "the logo screen"});
    r.need_scene({scenes::kStart, "", "the start screen"});
    r.need_scene({scenes::kLevelSelect, "", "the level select"});
    r.need_scene({scenes::kWinScreen, "", "the win screen"});
    r.need_scene({scenes::kStore, "", "the store"});
    r.need_scene({scenes::kRateUs, "", "the rate-us dialog"});
    r.need_scene({scenes::kBonusRound, "", "the bonus round"});
    // By index from the level select, by name from the win screen's next-level button.
    for (int level = keys::kFirstLevel; level <= keys::kLastLevel; ++level)
        r.need_scene({scenes::for_level(level), scenes::level_name(level), "level " + std::to_string(level)});
    return true;
}();

}  // namespace
}  // namespace bankshot::game
