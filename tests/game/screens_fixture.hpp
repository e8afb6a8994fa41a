// Fixture scenes for the screens around the levels: logo, start, level
// select, win screen, store, rate-us, bonus round, and a few bare levels.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "state/keys.hpp"
#include "platform/preferences.hpp"
#include "support/harness.hpp"

namespace bankshot::testing::screens {

inline std::filesystem::path content() { return std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "screens"; }

inline int scene_index(Harness& h) { return h.engine().scenes().current().index; }
inline std::string scene_name(Harness& h) { return h.engine().scenes().current().name; }

inline std::string label_text(Harness& h, const std::string& name) { return h.find(name).label().text(); }

}  // namespace bankshot::testing::screens
