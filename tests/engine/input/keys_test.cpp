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

// Back presses only a back button a hand could reach: a panel that offers
// none covers the screen's own. The keys' focus starts on the button a
// panel marks for it, not on the first of its largest.
TEST(BackAndFocus, APanelWithoutAWayBackCoversTheScreensAndItsMarkedButtonTakesTheFocus) {
    Harness h{BANKSHOT_TEST_DATA_DIR "/engine"};
    h.load(21);
    h.frames(1);
    auto presses = [] {
        std::vector<std::string> out;
        for (const auto& line : EngineProbe::journal)
            if (line.find("poke") != std::string::npos || line.find("_op") != std::string::npos) out.push_back(line);
        return out;
    };
    EngineProbe::journal.clear();
    EXPECT_TRUE(h.engine().buttons().back());
    EXPECT_EQ(presses(), (std::vector<std::string>{"A poke"}));

    h.engine().objects().at("Panel").set_active(true);
    h.frames(1);
    EngineProbe::journal.clear();
    EXPECT_FALSE(h.engine().buttons().back()) << "the shade lies over the screen's back button";
    h.engine().key_down(Key::Back);
    h.frames(1);
    EXPECT_TRUE(presses().empty()) << presses().front();

    h.engine().key_down(Key::Confirm);  // the first Enter shows where the focus is
    h.engine().key_up(Key::Confirm);
    h.frames(1);
    ASSERT_TRUE(h.engine().keys().focused());
    EXPECT_EQ(h.engine().keys().focused().name(), "Right");
}

}  // namespace
}  // namespace bankshot::testing
