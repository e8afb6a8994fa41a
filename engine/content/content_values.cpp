/*
 * Turns parsed JSON into the engine's plain values and tells each mistake at the JSON pointer
 * where it lies. The read overloads check the JSON type first, and those for floats, vectors and
 * colours pass their numbers through one bounds check before narrowing them. They return false
 * once a mistake has been told, so callers need not tell it again. Except for a list of points, a
 * failed read leaves the output as it was.
 */
#include "content/content_values.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "content/content.hpp"

namespace bankshot::engine {

// Takes "#RRGGBB" or "#RRGGBBAA" in either case and maps each pair of digits to 0..1: "#FF8000"
// gives 1, 128/255 and 0. Any other length, a missing '#' or a character that is not a hex digit
// gives no colour.
std::optional<Color> parse_hex_color(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    auto hex = [&](std::size_t i) -> int {
        const char c = text[i];
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Starts at 1 so that the six-digit form comes out opaque.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // 3 or 4 channels, as the length is 7 or 9; pair k sits at characters 1 + 2k and 2 + 2k.
    const std::size_t n = (text.size() - 1) / 2;
    for (std::size_t k = 0; k < n; ++k) {
        const int hi = hex(1 + 2 * k), lo = hex(2 + 2 * k);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[k] = float(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace bankshot::engine

namespace bankshot::engine::content {

namespace {

// Escapes the two characters that have a meaning in a JSON pointer: "a/b" becomes "a~1b". The
// tilde is escaped as well, so that a key holding "~1" becomes "~01" and does not read back as a
// slash.
std::string escape_pointer(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// True for an array of `min` to `max` elements, both included, that are all numbers. The callers
// rely on it before they read elements by index as numbers.
bool numbers(const json& v, std::size_t min, std::size_t max) {
    return v.is_array() && v.size() >= min && v.size() <= max &&
           std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
}

}  // namespace

std::string plain_number(double v) {
    // Prints whole numbers in full, so 1000000 does not come out as "1e+06". The bound keeps the
    // cast within a long long; infinity fails it and goes on to the print below.
    if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    // Six significant digits, as a stream prints a double.
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Expects `v` to be a number already, as the callers check. `out` is written only when the value
// is accepted.
bool ValueReader::number(const json& v, const std::string& ptr, float& out) {
    // Checked as a double: a float cannot hold 1e39, and casting it would be undefined.
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > kLargestNumber) {
        error(ptr, "a number must be between -" + plain_number(kLargestNumber) + " and " + plain_number(kLargestNumber) +
                       ", not " + v.dump());
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool ValueReader::numbers_into(const json& v, const std::string& ptr, float* out, std::size_t n) {
    bool ok = true;
    // number stands before `ok` so that it runs for each element even after a failure, and one
    // pass tells all the mistaken ones.
    for (std::size_t i = 0; i < n; ++i) ok = number(v[i], at(ptr, i), out[i]) && ok;
    return ok;
}

bool ValueReader::within(const std::string& ptr, float v, float lo, float hi, const std::string& what) {
    // Both ends are allowed. A NaN fails both comparisons and is told like any value outside.
    if (v >= lo && v <= hi) return true;
    error(ptr, what + " must be between " + plain_number(lo) + " and " + plain_number(hi) + ", not " + plain_number(v));
    return false;
}

// Only keys need escaping; an index is made of digits alone.
std::string at(const std::string& ptr, const std::string& key) { return ptr + "/" + escape_pointer(key); }
std::string at(const std::string& ptr, std::size_t index) { return ptr + "/" + std::to_string(index); }
std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// Returns false in each case, so a reader can tell the mistake and leave in one statement. `what`
// replaces the fallback wording when the caller gives one.
bool ValueReader::fail(const std::string& ptr, const std::string& what, const char* fallback) {
    error(ptr, what.empty() ? std::string(fallback) : what);
    return false;
}

bool ValueReader::is_object(const json& j, const std::string& ptr) {
    if (j.is_object()) return true;
    error(ptr, "expected an object");
    return false;
}

void ValueReader::check_keys(const json& j, const std::string& ptr, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : allowed) known = known || it.key() == k;
        if (!known) error(at(ptr, it.key()), "unknown key " + in_quotes(it.key()));
    }
}

bool ValueReader::read(const json& v, const std::string& ptr, float& out, const std::string& what) {
    // `what` stands in only for the wrong-type message; a number out of bounds is told in the
    // words of number.
    if (!v.is_number()) return fail(ptr, what, "expected a number");
    return number(v, ptr, out);
}

bool ValueReader::read(const json& v, const std::string& ptr, int& out, const std::string& what) {
    // A value written as 3.0 is refused too, as the parser keeps it as a floating-point number.
    if (!v.is_number_integer()) return fail(ptr, what, "expected an integer");
    // Read wide and checked, so that 4294967296 is a mistake and not 0.
    const bool fits = v.is_number_unsigned()
                          ? v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                          : v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                v.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
        error(ptr, "an integer must be between " + std::to_string(std::numeric_limits<int>::min()) + " and " +
                       std::to_string(std::numeric_limits<int>::max()) + ", not " + v.dump());
        return false;
    }
    // Exact for an unsigned value as well, since the check above has held it to the largest int.
    out = static_cast<int>(v.get<std::int64_t>());
    return true;
}

bool ValueReader::read(const json& v, const std::string& ptr, bool& out, const std::string& what) {
    if (!v.is_boolean()) return fail(ptr, what, "expected true or false");
    out = v.get<bool>();
    return true;
}

bool ValueReader::read(const json& v, const std::string& ptr, std::string& out, const std::string& what) {
    if (!v.is_string()) return fail(ptr, what, "expected a string");
    out = v.get<std::string>();
    return true;
}

bool ValueReader::read(const json& v, const std::string& ptr, Vec2& out, const std::string& what) {
    if (!numbers(v, 2, 2)) return fail(ptr, what, "expected [x, y]");
    float f[2];
    // Read into a local array first, so a mistake in y does not leave `out` with a new x.
    if (!numbers_into(v, ptr, f, 2)) return false;
    out = {f[0], f[1]};
    return true;
}

bool ValueReader::read(const json& v, const std::string& ptr, Vec3& out, const std::string& what) {
    if (!numbers(v, 2, 3)) return fail(ptr, what, "expected [x, y] or [x, y, z]");
    // z stays 0 when the file gives only [x, y].
    float f[3] = {0.0f, 0.0f, 0.0f};
    if (!numbers_into(v, ptr, f, v.size())) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

bool ValueReader::read(const json& v, const std::string& ptr, Color& out, const std::string& what) {
    // A string that is not a hex colour falls through to the message at the end, which lists the
    // accepted forms.
    if (v.is_string()) {
        if (auto c = parse_hex_color(v.get<std::string>())) {
            out = *c;
            return true;
        }
    } else if (numbers(v, 3, 4)) {
        // Alpha stays 1 when only three numbers are given. The channels are not held to 0..1 here,
        // only to the bounds of number.
        float f[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (!numbers_into(v, ptr, f, v.size())) return false;
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
    return fail(ptr, what, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
}

// Appends to `out` without clearing it. Points that read well are kept even when others fail, so
// after false the positions in `out` need not match the indexes in the file.
bool ValueReader::read(const json& v, const std::string& ptr, std::vector<Vec2>& out, const std::string& what) {
    if (!v.is_array()) return fail(ptr, what, "expected a list of [x, y] points");
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        Vec2 p;
        if (read(v[i], at(ptr, i), p)) out.push_back(p);
        else ok = false;
    }
    return ok;
}

}  // namespace bankshot::engine::content
