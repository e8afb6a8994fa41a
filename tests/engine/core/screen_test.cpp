// The screen side: camera conversion, pointer input, buttons, presses,
// sound and listener, vibration, animation and the draw list.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads.hpp"
#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/device.hpp"
#include "platform/drawing.hpp"
#include "platform/input.hpp"
#include "platform/ui.hpp"
#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

std::vector<std::string> journal_of(const std::string& id) {
    std::vector<std::string> out;
    for (auto& l : EngineProbe::journal)
        if (l.rfind(id + " ", 0) == 0 && l.find(" update") == std::string::npos && l.find(" fixed") == std::string::npos)
            out.push_back(l);
    return out;
}

class ScreenTest : public ::testing::Test {
protected:
    Harness h{BANKSHOT_TEST_DATA_DIR "/engine"};
};

// The camera tagged "MainCamera" while it is shown, else the first shown
// camera: the answer follows every show, hide and destroy.
TEST_F(ScreenTest, TheMainCameraFollowsShowsHidesAndDestroys) {
    h.load(0);
    Object main = h.find("Main Camera"), spare = h.find("Spare Camera");
    auto current = [&] { return h.world().main_camera().object().name(); };
    EXPECT_EQ(current(), "Main Camera");
    main.set_active(false);
    EXPECT_EQ(current(), "Spare Camera");
    main.set_active(true);
    EXPECT_EQ(current(), "Main Camera");
    h.world().destroy(main, 0.0f);
    EXPECT_EQ(current(), "Spare Camera");
    spare.set_active(false);
    EXPECT_FALSE(h.world().main_camera().exists());
    EXPECT_FALSE(h.world().main_view().has_value());
    h.engine().frame(0.02);  // the destroyed camera is freed
    spare.set_active(true);
    EXPECT_EQ(current(), "Spare Camera");
}

TEST_F(ScreenTest, CameraConvertsPortraitScreenPixelsToTenUnitsOfHeight) {
    h.load(7);
    Camera cam = h.world().main_camera();
    ASSERT_TRUE(cam.exists());
    EXPECT_EQ(cam.object().name(), "Main Camera");
    EXPECT_EQ(h.world().screen().width(), 1080);
    EXPECT_EQ(h.world().screen().height(), 1920);
    struct Case {
        Vec3 screen;
        Vec3 world;
    };
    for (const Case c : {Case{{540, 960, 0}, {0, 0, 0}}, Case{{0, 0, 0}, {-2.8125f, -5, 0}},
                         Case{{1080, 1920, 0}, {2.8125f, 5, 0}}, Case{{270, 1440, 7}, {-1.40625f, 2.5f, 7}}}) {
        const Vec3 w = cam.screen_to_world(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-5f);
        EXPECT_NEAR(w.y, c.world.y, 1e-5f);
        EXPECT_EQ(w.z, c.world.z);  // depth is kept
        const Vec3 back = cam.world_to_screen(w);
        EXPECT_NEAR(back.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-3f);
    }
    // A moved camera shifts the view; another screen size rescales it.
    cam.object().set_position({1, 2, 0});
    EXPECT_NEAR(cam.screen_to_world({540, 960, 0}).x, 1.0f, 1e-5f);
    EXPECT_NEAR(cam.screen_to_world({540, 960, 0}).y, 2.0f, 1e-5f);
    h.engine().set_screen_size(540, 960);
    EXPECT_NEAR(cam.screen_to_world({0, 0, 0}).x, 1.0f - 2.8125f, 1e-5f);
    // The view's corners are the very same floats as the two conversions
    // (the ball's out-of-play test relies on that), for a moved camera and
    // an odd screen size too.
    h.engine().set_screen_size(541, 963);
    const auto [lo, hi] = cam.view();
    const Vec3 lo_px = cam.screen_to_world({0, 0, 0}), hi_px = cam.screen_to_world({541, 963, 0});
    EXPECT_EQ(lo, lo_px.xy());
    EXPECT_EQ(hi, hi_px.xy());
    const std::optional<WorldRect> main = h.world().main_view();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->lo, lo);
    EXPECT_EQ(main->hi, hi);
    EXPECT_EQ(Camera().view().hi, Vec2{});  // an empty handle shows nothing
}

TEST_F(ScreenTest, PointerTransitionsAreSpreadOneAFrame) {
    h.load(7);
    h.frames(1);
    Pointer& p = h.world().pointer();
    // Down and up between two frames: a press frame, then a release frame.
    h.engine().pointer_down({100, 200});
    h.engine().pointer_up();
    h.frames(1);
    EXPECT_TRUE(p.pressed_this_frame());
    EXPECT_TRUE(p.held());
    EXPECT_EQ(p.position(), (Vec2{100, 200}));
    h.frames(1);
    EXPECT_FALSE(p.pressed_this_frame());
    EXPECT_TRUE(p.released_this_frame());
    EXPECT_FALSE(p.held());
    h.frames(1);
    EXPECT_FALSE(p.released_this_frame());
    // Moves reach the game on the next frame.
    h.engine().pointer_down({10, 10});
    h.frames(1);
    h.engine().pointer_move({30, 40});
    EXPECT_EQ(p.position(), (Vec2{10, 10}));
    h.frames(1);
    EXPECT_EQ(p.position(), (Vec2{30, 40}));
    EXPECT_TRUE(p.held());
    EXPECT_FALSE(p.pressed_this_frame());
}

TEST_F(ScreenTest, ATapClicksTheTopmostButtonUnderItAndTheGameStillSeesThePress) {
    h.load(7);
    h.frames(1);
    Camera cam = h.world().main_camera();
    auto px = [&](float x, float y) { return cam.world_to_screen({x, y, 0}).xy(); };
    // Both buttons cover (0.5, 0): the one drawn on top (order 5) wins.
    h.tap(px(0.5f, 0.0f));
    EXPECT_EQ(journal_of("A"), (std::vector<std::string>{"A created", "A start", "A pressed", "A poke2", "A released"}));
    // Its second binding showed the panel.
    EXPECT_TRUE(h.find("Panel").exists());
    EXPECT_TRUE(h.find("HiddenButton").exists());
    EXPECT_EQ(h.engine().buttons().button_at(px(0.5f, 0.0f)), h.find("Top"));
    EXPECT_EQ(h.engine().buttons().button_at(px(-0.8f, 0.0f)), h.find("Low"));
    EXPECT_FALSE(h.engine().buttons().button_at(px(2.0f, 2.0f)).exists());
    EngineProbe::journal.clear();
    h.tap(px(-0.8f, 0.0f));
    EXPECT_EQ(journal_of("A"), (std::vector<std::string>{"A pressed", "A poke", "A released"}));
    // Pressed on a button but released elsewhere: no click.
    EngineProbe::journal.clear();
    h.engine().pointer_down(px(-0.8f, 0.0f));
    h.frames(1);
    h.engine().pointer_move(px(2.0f, 2.0f));
    h.frames(1);
    h.engine().pointer_up();
    h.frames(1);
    EXPECT_EQ(journal_of("A"), (std::vector<std::string>{"A pressed", "A released"}));
    // A non-interactable button takes no click.
    EngineProbe::journal.clear();
    h.tap(px(0.0f, 3.0f));
    EXPECT_EQ(journal_of("A"), (std::vector<std::string>{"A pressed", "A released"}));

    // Each press is numbered and tells whether it began on a button, a locked one included.
    Pointer& p = h.world().pointer();
    EXPECT_TRUE(p.press_on_control());
    const long long before = p.press_number();
    h.tap(px(2.0f, 2.0f));
    EXPECT_FALSE(p.press_on_control());
    h.tap(px(0.5f, 0.0f));
    EXPECT_TRUE(p.press_on_control());
    EXPECT_EQ(p.press_number(), before + 2);
}

TEST_F(ScreenTest, PressFindsTheShownInteractableButtonOrSaysWhyNot) {
    h.load(7);
    h.frames(1);
    struct Case {
        const char* op;
        const char* error;  // "" when the press succeeds
    };
    for (const Case c : {Case{"EngineProbe.poke", ""},
                         Case{"EngineProbe.nothing", "no button is bound to EngineProbe.nothing"},
                         Case{"Other.poke", "no button is bound to Other.poke"},
                         Case{"EngineProbe.hidden_op", "the button bound to EngineProbe.hidden_op is hidden"},
                         Case{"EngineProbe.locked_op", "the button bound to EngineProbe.locked_op is not interactable"}}) {
        SCOPED_TRACE(c.op);
        std::string error;
        EngineProbe::journal.clear();
        const bool ok = h.engine().buttons().press(c.op, &error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
        if (ok) EXPECT_EQ(journal_of("A"), (std::vector<std::string>{"A poke"}));
        else EXPECT_TRUE(journal_of("A").empty());
    }
    // Shown and unlocked, the same buttons work.
    h.find("Top").button().set_interactable(true);
    std::string error;
    Object locked_owner = h.find("Locked");
    locked_owner.button().set_interactable(true);
    EXPECT_TRUE(h.engine().buttons().press("EngineProbe.locked_op", &error)) << error;
    h.press("EngineProbe.poke2");  // shows the panel
    EXPECT_TRUE(h.engine().buttons().press("EngineProbe.hidden_op", &error)) << error;
}

TEST_F(ScreenTest, WhileAnAdShowsTheGameGetsNoInputAndPressesFail) {
    h.load(7);
    h.frames(1);
    auto ad = h.world().primary_ads().create_interstitial("test-unit");
    ad->load({});
    h.run_for(1.5);
    ASSERT_TRUE(ad->is_loaded());
    ad->show();
    h.frames(1);
    ASSERT_TRUE(h.engine().ads().showing());
    std::string error;
    EXPECT_FALSE(h.engine().buttons().press("EngineProbe.poke", &error));
    EXPECT_EQ(error, "an ad is showing");
    EngineProbe::journal.clear();
    h.tap({540, 960});
    EXPECT_TRUE(journal_of("A").empty());
    EXPECT_FALSE(h.world().pointer().held());
    ASSERT_TRUE(h.engine().ads().close(&error)) << error;
    h.frames(1);
    EXPECT_TRUE(h.engine().buttons().press("EngineProbe.poke", &error)) << error;
}

TEST_F(ScreenTest, SoundsPlayThroughTheBackendAndTheListenerMutesThem) {
    h.load(7);
    TestBackend& b = h.backend();
    EXPECT_EQ(b.sounds_played, (std::vector<std::string>{"beep"}));  // play on awake
    EXPECT_FALSE(b.muted);
    AudioSource speaker = h.find("Speaker").audio();
    speaker.play();
    EXPECT_EQ(b.sounds_played.size(), 2u);
    EXPECT_TRUE(speaker.playing());
    speaker.stop();
    EXPECT_FALSE(speaker.playing());
    h.find("Ears").listener().set_enabled(false);
    EXPECT_TRUE(b.muted);
    h.find("Ears").listener().set_enabled(true);
    EXPECT_FALSE(b.muted);
    // A hidden listener hears nothing either; a scene without one is silent.
    h.find("Ears").set_active(false);
    EXPECT_TRUE(b.muted);
    h.load(7);
    EXPECT_FALSE(b.muted);
    h.load(3);
    EXPECT_TRUE(b.muted);
}

TEST_F(ScreenTest, VibrationWithoutHapticsShakesTheScreenForAShortWhile) {
    h.load(7);
    h.backend().frames_wanted = true;
    h.log_lines();
    h.world().device().vibrate();
    EXPECT_EQ(h.backend().vibrations, 1);
    h.frames(1);
    EXPECT_FALSE(h.backend().last_frame.shake);
    h.backend().has_haptics = false;
    h.world().device().vibrate();
    h.frames(1);
    EXPECT_TRUE(h.backend().last_frame.shake);
    h.run_for(0.35);
    EXPECT_FALSE(h.backend().last_frame.shake);
    EXPECT_EQ(h.log_lines(), (std::vector<std::string>{"vibrate", "vibrate"}));
    h.world().device().open_url("market://details?id=x");
    EXPECT_EQ(h.backend().urls, (std::vector<std::string>{"market://details?id=x"}));
    EXPECT_FALSE(h.engine().quit_requested());
    h.world().device().quit();
    EXPECT_TRUE(h.engine().quit_requested());
    EXPECT_TRUE(h.backend().quit_called);
}

TEST_F(ScreenTest, DrawListHoldsShownSpritesInOrderWithButtonLooks) {
    h.load(7);
    h.backend().frames_wanted = true;
    h.frames(1);
    const engine::DrawList& f = h.backend().last_frame;
    EXPECT_EQ(h.backend().frames_presented, 1);
    ASSERT_EQ(f.items.size(), 2u);  // Low (order 1), Top (order 5); the panel is hidden
    EXPECT_EQ(f.items[0].order, 1);
    EXPECT_EQ(f.items[1].order, 5);
    EXPECT_EQ(f.items[1].center, (Vec2{0.5f, 0.0f}));
    EXPECT_FLOAT_EQ(f.camera_height, 10.0f);
    EXPECT_NEAR(f.background_top.b, 0x30 / 255.0f, 1e-6f);
    // Locked looks greyed, held looks darker, a disabled sprite is not drawn.
    h.find("Top").button().set_interactable(false);
    Camera cam = h.world().main_camera();
    h.engine().pointer_down(cam.world_to_screen({-0.8f, 0, 0}).xy());
    h.frames(1);
    EXPECT_LT(f.items[0].fill.r, 1.0f);
    EXPECT_FLOAT_EQ(f.items[1].alpha, 0.5f);
    h.find("Low").sprite().set_enabled(false);
    h.frames(1);
    EXPECT_EQ(f.items.size(), 1u);
    h.backend().frames_wanted = false;
    h.frames(3);
    EXPECT_EQ(h.backend().frames_presented, 3);  // none while the backend wants none
}

TEST_F(ScreenTest, AnimationChangesOnlyHowAnObjectAndItsChildrenAreDrawn) {
    h.load(8);
    h.backend().frames_wanted = true;
    const engine::DrawList& f = h.backend().last_frame;
    // The hand's sprite (order 2) or the label of its child.
    auto item = [&](engine::DrawItem::Kind kind) -> const engine::DrawItem* {
        for (auto& i : f.items)
            if (i.kind == kind && (kind == engine::DrawItem::Kind::Text || i.order == 2)) return &i;
        return nullptr;
    };
    Animator anim = h.find("Hand").animator();
    EXPECT_EQ(anim.current_state(), "idle");
    anim.play("movinngfinger");
    h.run_for(0.25);
    const auto* hand = item(engine::DrawItem::Kind::Shape);
    const auto* finger = item(engine::DrawItem::Kind::Text);
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(finger, nullptr);
    // Halfway to the key at 0.5 s: half the offset, half the alpha, and the child goes along.
    EXPECT_NEAR(hand->center.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hand->alpha, 0.5f, 1e-3f);
    EXPECT_NEAR(finger->center.x, 2.0f, 1e-3f);
    EXPECT_NEAR(finger->center.y, 0.5f, 1e-3f);
    EXPECT_EQ(h.find("Hand").position(), (Vec3{1, 1, 0}));  // the game's position stays
    // Playing the running state again does not restart it; the state loops.
    anim.play("movinngfinger");
    h.run_for(1.0);
    EXPECT_NEAR(item(engine::DrawItem::Kind::Shape)->center.y, 0.5f, 1e-3f);
    // A state without loop holds its last key; scale spreads the children out.
    anim.play("grow");
    EXPECT_EQ(anim.current_state(), "grow");
    h.run_for(1.0);
    EXPECT_NEAR(item(engine::DrawItem::Kind::Shape)->scale.x, 2.0f, 1e-4f);
    EXPECT_NEAR(item(engine::DrawItem::Kind::Text)->center.x, 3.0f, 1e-3f);
    // A turn about y shows as a narrower x.
    const engine::DrawItem* coin = nullptr;
    for (auto& i : f.items)
        if (i.order == 0) coin = &i;
    ASSERT_NE(coin, nullptr);
    EXPECT_NEAR(coin->scale.x, 0.5f, 1e-5f);
    EXPECT_NEAR(coin->scale.y, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace bankshot::testing
