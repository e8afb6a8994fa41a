// Looking up log lines, journal entries and event names a test collected.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace bankshot::testing {

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline int count(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

}  // namespace bankshot::testing
