// News about saving that the player must see: shown over the game, in both
// the window and headless pictures, for a few seconds of real time.
#pragma once

#include <optional>

#include "engine/draw_list.hpp"
#include "saves/prefs_sqlite.hpp"

namespace bankshot::engine {

class SaveNoticeBoard {
public:
    static constexpr double kSeconds = 8.0;

    // Takes what the store has to say; the newest notice replaces the one up.
    void update(SqlitePreferences& prefs, double now);
    // The notice on screen at `now`, if any.
    const SaveNotice* showing(double now) const;
    // Puts the notice on top of everything already in `out`; `aspect` is the
    // screen's width over its height.
    void draw(DrawList& out, double now, float aspect) const;

private:
    std::optional<SaveNotice> notice_;
    double until_ = 0.0;
};

}  // namespace bankshot::engine
