// The persistent preferences store: 32-bit integers and strings by key.
// A missing integer reads 0, a missing string "".
#pragma once

#include <cstdint>
#include <string>

namespace bankshot {

class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::int32_t get_int(const std::string& key) const = 0;
    virtual void set_int(const std::string& key, std::int32_t value) = 0;
    virtual std::string get_string(const std::string& key) const = 0;
    virtual void set_string(const std::string& key, const std::string& value) = 0;
};

}  // namespace bankshot
