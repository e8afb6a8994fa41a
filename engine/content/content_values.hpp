// Reading single values out of content JSON. Component keys and behaviour
// fields go through the same readers, so a colour or a vector is written the
// same way everywhere. Only the content loader's own files include this.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/content_diagnostics.hpp"
#include "platform/types.hpp"

namespace bankshot::engine::content {

using json = nlohmann::json;

// No number in content is larger than this: the world is ten units high, and
// anything far beyond it would only overflow a float or a pixel on the way.
inline constexpr double kLargestNumber = 1e6;

std::string plain_number(double v);

// JSON pointer steps.
std::string at(const std::string& ptr, const std::string& key);
std::string at(const std::string& ptr, std::size_t index);
std::string in_quotes(const std::string& s);

// Each read reports its own mistake at `ptr`; `what`, when given, replaces
// the default message (a behaviour field names itself and its kind).
class ValueReader {
public:
    explicit ValueReader(Diagnostics& diag) : diag_(diag) {}

    Diagnostics& diag() { return diag_; }
    void error(const std::string& ptr, const std::string& message) { diag_.error(ptr, message); }

    bool is_object(const json& j, const std::string& ptr);
    void check_keys(const json& j, const std::string& ptr, std::initializer_list<const char*> allowed);

    // Calls read(value, pointer) when the key is present.
    template <class F>
    void opt(const json& obj, const char* key, const std::string& ptr, F read) {
        auto it = obj.find(key);
        if (it != obj.end()) read(*it, at(ptr, key));
    }

    bool read(const json& v, const std::string& ptr, float& out, const std::string& what = {});
    bool read(const json& v, const std::string& ptr, int& out, const std::string& what = {});
    bool read(const json& v, const std::string& ptr, bool& out, const std::string& what = {});
    bool read(const json& v, const std::string& ptr, std::string& out, const std::string& what = {});
    bool read(const json& v, const std::string& ptr, Vec2& out, const std::string& what = {});  // [x, y]
    bool read(const json& v, const std::string& ptr, Vec3& out, const std::string& what = {});  // [x, y] or [x, y, z]
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1.
    bool read(const json& v, const std::string& ptr, Color& out, const std::string& what = {});
    bool read(const json& v, const std::string& ptr, std::vector<Vec2>& out, const std::string& what = {});

    // True when lo <= v <= hi; otherwise says that `what` must be in that range.
    bool within(const std::string& ptr, float v, float lo, float hi, const std::string& what);

private:
    bool fail(const std::string& ptr, const std::string& what, const char* fallback);
    bool number(const json& v, const std::string& ptr, float& out);
    bool numbers_into(const json& v, const std::string& ptr, float* out, std::size_t n);

    Diagnostics& diag_;
};

}  // namespace bankshot::engine::content
