// The number keys and Tab press the buttons a scene marks as picks.
#include <gtest/gtest.h>

#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

using engine::Key;

TEST(KeyPicks, TabGoesRoundTheShownPicksAndNumbersPressTheirOwn) {
    Harness h{BANKSHOT_TEST_DATA_DIR "/engine"};
    h.load(20);
    h.frames(1);
    EngineProbe::journal.clear();
    auto tap = [&](Key key, int pick = 0) {
        h.engine().key_down(key, pick);
        h.engine().key_up(key);
        h.frames(1);
    };
    tap(Key::NextPick);
    tap(Key::NextPick);
    tap(Key::NextPick);  // past the locked third, round to the first
    tap(Key::PreviousPick);
    tap(Key::Pick, 3);   // locked: nothing
    tap(Key::Pick, 1);
    tap(Key::Pick, 7);   // no such pick
    std::vector<std::string> presses;
    for (const auto& line : EngineProbe::journal)
        if (line.find("poke") != std::string::npos || line.find("locked") != std::string::npos) presses.push_back(line);
    EXPECT_EQ(presses,
              (std::vector<std::string>{"A poke", "A poke2", "A poke", "A poke2", "A poke"}));
}

}  // namespace
}  // namespace bankshot::testing
