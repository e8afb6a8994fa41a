#include "frontend/LevelSelectScreen.hpp"

#include <string>
#include <utility>

#include "ads/AdManager.hpp"
#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"

namespace bankshot::game {

namespace {
constexpr int kLastLevelWithEvent = 14;
}  // namespace

int LevelSelectScreen::highest_open_level(const std::array<int, kLevels>& finished) {
    // Finishing level N opens N + 1; the last level opens nothing more.
    int highest = 1;
    for (int k = 1; k < kLevels; ++k) {
        if (finished[std::size_t(k - 1)] == 1) highest = k + 1;
    }
    return highest;
}

void LevelSelectScreen::start() {
    if (AdManager* ads = AdManager::current()) ads->show_interstitial_either_network();

    Preferences& p = prefs();
    for (int n = 1; n <= kLevels; ++n) finished[std::size_t(n - 1)] = p.get_int(keys::level_finished(n));
    last_level = p.get_int(keys::kLevelNumber);

    // Every level is locked or opened from the saved progress alone, whatever
    // the scene holds, so none can be started before it is earned.
    const int open_up_to = highest_open_level(finished);
    for (int n = 2; n <= kLevels; ++n) set_level_open(n, n <= open_up_to);
    for (int n = 1; n <= kLevels; ++n) {
        Object& done = done_marks[std::size_t(n - 1)];
        if (done) done.set_active(finished[std::size_t(n - 1)] == 1 && n <= open_up_to);
    }

    // The player lands where they left off: on the page that holds the
    // level they may play next.
    show_page_of(open_up_to);
}

void LevelSelectScreen::show_page_of(int level) {
    if (level < 2) return;  // level 1 is on the page the scene shows first
    const Object button = level_buttons[std::size_t(level - 2)].object();
    const std::array<Object*, kPages> all = pages();
    Object* holder = nullptr;
    for (Object o = button; o && !holder; o = o.parent()) {
        for (Object* page : all) {
            if (*page && o == *page) holder = page;
        }
    }
    if (!holder) return;
    for (Object* page : all) {
        if (*page) page->set_active(page == holder);
    }
}

void LevelSelectScreen::set_level_open(int level, bool open) {
    const std::size_t i = std::size_t(level - 2);
    lock_marks[i].set_active(!open);
    open_marks[i].set_active(open);
    level_buttons[i].set_interactable(open);
}

void LevelSelectScreen::play_level(int level) {
    if (level <= kLastLevelWithEvent) analytics().send(events::level_number(level));
    scenes().load(scenes::for_level(level));
}

void LevelSelectScreen::go_home() {
    if (AdManager* ads = AdManager::current()) ads->show_interstitial_either_network();
    scenes().load(scenes::kStart);
}

// Shows page `shown` among the first `count` pages and hides the others of
// them; a page past `count` is left as it is.
void LevelSelectScreen::show_page(int shown, int count) {
    const std::array<Object*, kPages> all = pages();
    for (int i = 0; i < count; ++i) all[std::size_t(i)]->set_active(i + 1 == shown);
}

void LevelSelectScreen::page1_next() { show_page(2, 4); }
void LevelSelectScreen::page2_previous() { show_page(1, 3); }
void LevelSelectScreen::page2_next() { show_page(3, 3); }
void LevelSelectScreen::page3_previous() { show_page(2, 3); }
// Page 4 is shown by the button's own binding in the scene.
void LevelSelectScreen::page3_next() { show_page(4, 3); }
void LevelSelectScreen::page4_previous() { show_page(3, 3); }

namespace {

template <int... I>
void register_level_ops(ClassBuilder<LevelSelectScreen>& c, std::integer_sequence<int, I...>) {
    (c.op("Level" + std::to_string(I + 1), &LevelSelectScreen::play<I + 1>), ...);
}

}  // namespace

BANKSHOT_REGISTER_AS(LevelSelectScreen, "Level_Controller") {
    c.field("rateuscan", &LevelSelectScreen::rate_us_panel);
    for (int n = 2; n <= LevelSelectScreen::kLevels; ++n) {
        c.element("level_" + std::to_string(n), &LevelSelectScreen::level_buttons, std::size_t(n - 2));
    }
    c.field("canvas1", &LevelSelectScreen::page1);
    c.field("canvas2", &LevelSelectScreen::page2);
    c.field("canvas3", &LevelSelectScreen::page3);
    c.field("canvas4", &LevelSelectScreen::page4);
    c.field("playbonusround", &LevelSelectScreen::bonus_button);
    for (int n = 2; n <= LevelSelectScreen::kLevels; ++n) {
        c.element("Ln" + std::to_string(n), &LevelSelectScreen::open_marks, std::size_t(n - 2));
        c.element("Lock" + std::to_string(n), &LevelSelectScreen::lock_marks, std::size_t(n - 2));
    }
    for (int n = 1; n <= LevelSelectScreen::kLevels; ++n) {
        c.element("Done" + std::to_string(n), &LevelSelectScreen::done_marks, std::size_t(n - 1));
    }
    c.op("GO_ToHomePage", &LevelSelectScreen::go_home);
    c.op("canvas1next", &LevelSelectScreen::page1_next);
    c.op("canvas2previous", &LevelSelectScreen::page2_previous);
    c.op("canvas2next", &LevelSelectScreen::page2_next);
    c.op("canvas3previous", &LevelSelectScreen::page3_previous);
    c.op("canvas3next", &LevelSelectScreen::page3_next);
    c.op("canvas4previous", &LevelSelectScreen::page4_previous);
    register_level_ops(c, std::make_integer_sequence<int, LevelSelectScreen::kLevels>{});
}

}  // namespace bankshot::game
