// The script driver's names for keys, which replays write too.
#pragma once

#include <string>

#include "engine/backend.hpp"

namespace bankshot::engine {

// left right up down enter escape tab backtab 1..9 (Space is the same as
// Enter). False for any other name.
bool parse_key(const std::string& name, Key& key, int& pick);
std::string key_name(Key key, int pick);

}  // namespace bankshot::engine
