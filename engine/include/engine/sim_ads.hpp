// The two simulated ad networks: what the ad manager expects of a real
// network (loads that take time and may fail, ads that show and end), with
// fill and delays set by AdSettings. Events reach the game through the main
// thread queue, also when raised from another thread.
#pragma once

#include <memory>
#include <string>

#include "engine/ad_settings.hpp"
#include "engine/draw_list.hpp"
#include "engine/main_thread_queue.hpp"
#include "platform/ads.hpp"

namespace bankshot::engine {

class EngineLog;

class SimulatedAds {
public:
    SimulatedAds(AdSettings settings, EngineLog& log, MainThreadQueue& queue);
    ~SimulatedAds();

    PrimaryAdNetwork& primary();
    SecondaryAdNetwork& secondary();

    void set_settings(const AdSettings& settings);
    const AdSettings& settings() const;

    // Advances load delays and the showing ad's clock by real seconds.
    void update(double unscaled_dt);

    // Real seconds until a load completes or fails on its own; 0 while an
    // ad shows (its clock runs on screen), infinity when nothing is pending.
    double seconds_to_next_event() const;

    // The ad on screen, if any; while one shows, the game takes no input.
    bool showing() const;
    // A JSON-ready description of what is showing, e.g. for the `ad` command.
    AdOverlay overlay() const;
    // Ends the showing ad: watched to the end, skipped, closed early, failed.
    // False with a message when no ad is showing.
    bool finish(std::string* error);
    bool skip(std::string* error);
    bool close(std::string* error);
    bool fail(std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bankshot::engine
