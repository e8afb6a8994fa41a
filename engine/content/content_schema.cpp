// The tables of the components' keys, and how they are said in messages and
// in the docs.
#include "content/content_schema.hpp"

#include <cmath>
#include <cstdio>

#include "content/content_passes.hpp"

namespace bankshot::engine::content {

// Checks numbers against a Range and puts ranges, kinds of value and defaults into words. The
// overloads of value_words, default_words and check_range are chosen by the C++ type of the value,
// so generic code can call them alike for any key; value_words uses its argument for nothing else.
// check_range takes vectors and lists apart and passes each number to Range::check, which asks
// holds and reports through the ValueReader.
bool Range::holds(double v) const {
    switch (words) {
        case Words::None: return true;
        // The lower bound is left out and the upper one is allowed: with lo 0 and hi 10, 0 fails
        // and 10 passes.
        case Words::Above: return v > lo && v <= hi;
        // AtLeast is held to hi as well, though its wording names only the lower bound.
        default: return v >= lo && v <= hi;
    }
}

bool Range::check(ValueReader& r, const std::string& ptr, double v) const {
    if (holds(v)) return true;
    std::string message = what;
    switch (words) {
        // Never reached, since holds accepts every number for None.
        case Words::None: break;
        case Words::Between: return r.within(ptr, static_cast<float>(v), lo, hi, what);  // read as a float
        case Words::Above:
            message += " must be above " + plain_number(lo);
            // An infinite hi means no upper limit, so it is not mentioned.
            if (std::isfinite(hi)) message += " and at most " + plain_number(hi);
            break;
        case Words::Span: message += " " + plain_number(lo) + ".." + plain_number(hi); break;
        case Words::AtLeast: message += " must not be negative"; break;
    }
    r.error(ptr, message);
    return false;
}

std::string Range::text() const {
    switch (words) {
        case Words::None: return "";
        case Words::AtLeast: return plain_number(lo) + " or more";
        case Words::Above:
            return "above " + plain_number(lo) + (std::isfinite(hi) ? ", at most " + plain_number(hi) : "");
        default: return plain_number(lo) + " to " + plain_number(hi);
    }
}

std::string value_words(bool) { return "flag"; }
std::string value_words(int) { return "integer"; }
std::string value_words(float) { return "number"; }
std::string value_words(const std::string&) { return "text"; }
std::string value_words(const Vec2&) { return "[x, y]"; }
std::string value_words(const Vec3&) { return "[x, y] or [x, y, z]"; }
std::string value_words(const Color&) { return "colour"; }
std::string value_words(const std::vector<Vec2>&) { return "[[x, y], ...]"; }

std::string default_words(bool v) { return v ? "true" : "false"; }
std::string default_words(int v) { return std::to_string(v); }
std::string default_words(float v) { return plain_number(v); }
std::string default_words(const std::string& v) { return v.empty() ? "\"\"" : in_quotes(v); }
std::string default_words(const Vec2& v) { return "[" + plain_number(v.x) + ", " + plain_number(v.y) + "]"; }
std::string default_words(const Vec3& v) {
    return "[" + plain_number(v.x) + ", " + plain_number(v.y) + ", " + plain_number(v.z) + "]";
}
std::string default_words(const Color& v) {
    auto byte = [](float c) {
        char buf[3];
        // Rounds to the nearest of 256 steps: 0.5 becomes 127.5, then 128, written "80". The mask
        // keeps it to two digits, which with the closing null just fill buf.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(std::lround(c * 255.0f)) & 0xFFu);
        return std::string(buf);
    };
    // Alpha is written only when below 1: opaque red is "#FF0000", half transparent red
    // "#FF000080".
    return "#" + byte(v.r) + byte(v.g) + byte(v.b) + (v.a < 1.0f ? byte(v.a) : "");
}
std::string default_words(const std::vector<Vec2>& v) { return v.empty() ? "none" : "a list"; }

// Flags, texts and colours have no range to keep, so these overloads accept any value.
bool check_range(ValueReader&, const Range&, const std::string&, bool) { return true; }
bool check_range(ValueReader&, const Range&, const std::string&, const std::string&) { return true; }
bool check_range(ValueReader&, const Range&, const std::string&, const Color&) { return true; }
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, int v) {
    return g.check(r, ptr, static_cast<double>(v));
}
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, float v) { return g.check(r, ptr, v); }
// Every number is told, not only the first outside.
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const Vec2& v) {
    const bool x = g.check(r, ptr, v.x);
    return g.check(r, ptr, v.y) && x;
}
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const Vec3& v) {
    // Uses the Vec2 overload for x and y, then checks z whatever came of them.
    const bool xy = check_range(r, g, ptr, Vec2{v.x, v.y});
    return g.check(r, ptr, v.z) && xy;
}
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const std::vector<Vec2>& v) {
    bool ok = true;
    // Each point is checked under its own pointer, so a message leads to the point at fault. An
    // empty list passes.
    for (std::size_t i = 0; i < v.size(); ++i) ok = check_range(r, g, at(ptr, i), v[i]) && ok;
    return ok;
}

ValueReader& reader_of(ObjectPass& pass) { return pass.reader(); }

}  // namespace bankshot::engine::content
