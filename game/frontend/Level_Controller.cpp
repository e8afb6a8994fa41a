#include "frontend/Level_Controller.hpp"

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

int Level_Controller::highest_open_level(const std::array<int, kLevels>& finished) {
    // Finishing level N opens N + 1; the last level opens nothing more.
    int highest = 1;
    // The highest finished level decides, and gaps below it do not hold anything back: with levels
    // 1, 2 and 5 finished the result is 6, so level 4 opens although level 3 is not done. The loop
    // ends at k = 47, which makes 48 the largest result and leaves the flag of level 48 unread.
    for (int k = 1; k < kLevels; ++k) {
        if (finished[std::size_t(k - 1)] == 1) highest = k + 1;
    }
    return highest;
}

void Level_Controller::start() {
    if (AdManager* ads = AdManager::current()) ads->PriorityPrimary();

    Preferences& p = prefs();
    for (int n = 1; n <= kLevels; ++n) levelfinished[std::size_t(n - 1)] = p.get_int(keys::level_finished(n));
    Levelnum = p.get_int(keys::kLevelNumber);

    // Every level is locked or opened from the saved progress alone, whatever
    // the scene holds, so none can be started before it is earned.
    const int open_up_to = highest_open_level(levelfinished);
    for (int n = 2; n <= kLevels; ++n) set_level_open(n, n <= open_up_to);
    for (int n = 1; n <= kLevels; ++n) {
        Object& done = Done[std::size_t(n - 1)];
        if (done) done.set_active(levelfinished[std::size_t(n - 1)] == 1 && n <= open_up_to);
    }

    // The player lands where they left off: on the page that holds the
    // level they may play next.
    show_page_of(open_up_to);
}

void Level_Controller::show_page_of(int level) {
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

void Level_Controller::set_level_open(int level, bool open) {
    // Level 2 sits at index 0 and level 48 at index 46. Level 1 would give -1, which becomes a
    // huge unsigned index, so callers must stay within 2 to kLevels.
    const std::size_t i = std::size_t(level - 2);
    Lock[i].set_active(!open);
    Ln[i].set_active(open);
    level_buttons[i].set_interactable(open);
}

void Level_Controller::play_level(int level) {
    // Levels 15 and up load without sending a level number event.
    if (level <= kLastLevelWithEvent) analytics().send(events::level_number(level));
    scenes().load(scenes::for_level(level));
}

void Level_Controller::GO_ToHomePage() {
    if (AdManager* ads = AdManager::current()) ads->PriorityPrimary();
    scenes().load(scenes::kStart);
}

// Shows page `shown` among the first `count` pages and hides the others of
// them; a page past `count` is left as it is.
void Level_Controller::show_page(int shown, int count) {
    const std::array<Object*, kPages> all = pages();
    for (int i = 0; i < count; ++i) all[std::size_t(i)]->set_active(i + 1 == shown);
}

void Level_Controller::canvas1next() { show_page(2, 4); }
void Level_Controller::canvas2previous() { show_page(1, 3); }
void Level_Controller::canvas2next() { show_page(3, 3); }
void Level_Controller::canvas3previous() { show_page(2, 3); }
// Page 4 is shown by the button's own binding in the scene.
void Level_Controller::canvas3next() { show_page(4, 3); }
void Level_Controller::canvas4previous() { show_page(3, 3); }

namespace {

template <int... I>
void register_level_ops(ClassBuilder<Level_Controller>& c, std::integer_sequence<int, I...>) {
    (c.op("Level" + std::to_string(I + 1), &Level_Controller::Level<I + 1>), ...);
}

}  // namespace

BANKSHOT_REGISTER(Level_Controller) {
    c.field("rateuscan", &Level_Controller::rateuscan);
    for (int n = 2; n <= Level_Controller::kLevels; ++n) {
        c.element("level_" + std::to_string(n), &Level_Controller::level_buttons, std::size_t(n - 2));
    }
    c.field("canvas1", &Level_Controller::canvas1);
    c.field("canvas2", &Level_Controller::canvas2);
    c.field("canvas3", &Level_Controller::canvas3);
    c.field("canvas4", &Level_Controller::canvas4);
    c.field("playbonusround", &Level_Controller::playbonusround);
    for (int n = 2; n <= Level_Controller::kLevels; ++n) {
        c.element("Ln" + std::to_string(n), &Level_Controller::Ln, std::size_t(n - 2));
        c.element("Lock" + std::to_string(n), &Level_Controller::Lock, std::size_t(n - 2));
    }
    for (int n = 1; n <= Level_Controller::kLevels; ++n) {
        c.element("Done" + std::to_string(n), &Level_Controller::Done, std::size_t(n - 1));
    }
    c.op("GO_ToHomePage", &Level_Controller::GO_ToHomePage);
    c.op("canvas1next", &Level_Controller::canvas1next);
    c.op("canvas2previous", &Level_Controller::canvas2previous);
    c.op("canvas2next", &Level_Controller::canvas2next);
    c.op("canvas3previous", &Level_Controller::canvas3previous);
    c.op("canvas3next", &Level_Controller::canvas3next);
    c.op("canvas4previous", &Level_Controller::canvas4previous);
    register_level_ops(c, std::make_integer_sequence<int, Level_Controller::kLevels>{});
}

}  // namespace bankshot::game
