// Settings of the simulated ad networks (--ads).
#pragma once

#include <optional>
#include <string>

namespace bankshot::engine {

struct AdSettings {
    bool primary_fill = true;
    bool secondary_fill = true;
    double load_delay = 1.0;  // seconds of real (unscaled) time before a load completes

    // Parses "primary=fill|nofill,secondary=fill|nofill,delay=SECONDS"; any
    // subset, in any order, applied on top of `base`. nullopt and a message on error.
    static std::optional<AdSettings> parse(const std::string& text, const AdSettings& base,
                                           std::string* error);
};

}  // namespace bankshot::engine
