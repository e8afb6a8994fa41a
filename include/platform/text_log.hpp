// Number and text services, and the debug log.
#pragma once

#include <charconv>
#include <string>

namespace bankshot {

class Log {
public:
    virtual ~Log() = default;
    virtual void info(const std::string& line) = 0;
    virtual void warning(const std::string& line) = 0;
};

inline std::string to_text(int value) { return std::to_string(value); }

// The shortest text that reads back as the same double: 10.0 gives "10", 0.5 gives "0.5".
inline std::string to_text(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

inline std::string to_text(bool value) { return value ? "True" : "False"; }

// "true" and "false" in any letter case; anything else reads as false.
inline bool parse_bool(const std::string& text) {
    if (text.size() != 4) return false;
    const char* t = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != t[i]) return false;
    }
    return true;
}

}  // namespace bankshot
