// The preferences as the program sees them: beside the reads and writes the
// game makes, every key with its value (`prefs dump`, the start of a replay)
// and the writes that did not reach the disk (a driver's reply says so).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/preferences.hpp"

namespace bankshot::engine {

class SavedPreferences : public Preferences {
public:
    struct Entry { bool is_int = true; std::int32_t i = 0; std::string s; };
    using Rows = std::map<std::string, Entry>;
    // Every key with its value.
    virtual const Rows& entries() const = 0;

    // Keys whose writes failed since the last call, and why in a player's words.
    struct Unsaved {
        std::vector<std::string> keys;
        std::string why;
    };
    virtual Unsaved take_unsaved() = 0;
};

}  // namespace bankshot::engine
