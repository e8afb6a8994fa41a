/*
 * Finds the line and column of a value by walking the raw JSON text along a pointer. locate splits
 * the pointer into steps, and a Walker moves a single byte cursor into one container per step,
 * skipping the members that come before the wanted one. A step that cannot be followed puts the
 * cursor back at the container it was looked for in, so there is a position to show even for a
 * missing key. The final byte offset is then counted out into a line and a column.
 */
#include "content/content_source.hpp"

#include <cctype>
#include <vector>

namespace bankshot::engine::content {

namespace {

// Undoes the escaping of JSON pointers: "/a~1b/0" gives the steps "a/b" and "0". A pointer that
// does not begin with a slash gives no steps, which leaves locate at the top value.
std::vector<std::string> pointer_steps(const std::string& pointer) {
    std::vector<std::string> steps;
    std::size_t i = 0;
    while (i < pointer.size() && pointer[i] == '/') {
        std::string step;
        for (++i; i < pointer.size() && pointer[i] != '/'; ++i) {
            if (pointer[i] == '~' && i + 1 < pointer.size()) {
                // Both characters are consumed at once, so "~01" becomes "~1" and is not decoded a
                // second time into a slash.
                step += pointer[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                step += pointer[i];
            }
        }
        steps.push_back(step);
    }
    return steps;
}

// Walks well-formed JSON text (it has been parsed already); any surprise
// just stops the walk where it is.
class Walker {
public:
    explicit Walker(const std::string& s) : s_(s) {}

    std::size_t pos() const { return i_; }

    void ws() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }

    // Expects the cursor on the opening quote and leaves it just past the closing one. Without an
    // opening quote it returns false and does not move. With a null `out` the text is only
    // skipped.
    bool string(std::string* out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        for (++i_; i_ < s_.size(); ++i_) {
            const char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c == '\\' && i_ + 1 < s_.size()) {
                // Stepping over the backslash first keeps an escaped quote from ending the string.
                ++i_;
                if (out) *out += s_[i_] == 'n' ? '\n' : s_[i_] == 't' ? '\t' : s_[i_];
            } else if (out) {
                *out += c;
            }
        }
        return false;
    }

    // Moves just past one whole value, calling itself for the members of objects and arrays. After
    // false the cursor may be anywhere inside the value, which is why enter restores its own
    // start.
    bool skip_value() {
        ws();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') return string(nullptr);
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++i_;
            ws();
            if (i_ < s_.size() && s_[i_] == close) return ++i_, true;
            while (i_ < s_.size()) {
                if (c == '{') {
                    ws();
                    if (!string(nullptr)) return false;
                    ws();
                    if (i_ >= s_.size() || s_[i_] != ':') return false;
                    ++i_;
                }
                if (!skip_value()) return false;
                ws();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == close) return ++i_, true;
                return false;
            }
            return false;
        }
        // A number, true, false or null has no closing mark, so it runs up to whitespace, a comma
        // or a closing bracket, which is left for the caller.
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) && s_[i_] != ',' &&
               s_[i_] != '}' && s_[i_] != ']')
            ++i_;
        return true;
    }

    // From the start of a container, moves to the start of its member `step`.
    bool enter(const std::string& step) {
        ws();
        if (i_ >= s_.size()) return false;
        // Kept so that each failure below can return the cursor to the container, the deepest
        // value that was found.
        const std::size_t start = i_;
        if (s_[i_] == '{') {
            ++i_;
            while (true) {
                ws();
                std::string key;
                if (!string(&key)) break;
                ws();
                if (i_ >= s_.size() || s_[i_] != ':') break;
                ++i_;
                ws();
                // The cursor is already on the first byte of the member's value here, ready for
                // the next step or for the final position.
                if (key == step) return true;
                if (!skip_value()) break;
                ws();
                if (i_ >= s_.size() || s_[i_] != ',') break;
                ++i_;
            }
        } else if (s_[i_] == '[') {
            std::size_t n = 0;
            // Builds the index digit by digit: "12" gives 1, then 12. A step that is not made of
            // digits cannot name an element, so the walk stays at the array.
            for (char c : step) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return i_ = start, false;
                n = n * 10 + std::size_t(c - '0');
            }
            ++i_;
            // Passes n elements with their commas: for index 2 in [5, 6, 7] it skips 5 and 6 and
            // stops at 7. In [5, 6] no comma follows 6, so the index is refused.
            for (std::size_t k = 0; k < n; ++k) {
                if (!skip_value()) return i_ = start, false;
                ws();
                if (i_ >= s_.size() || s_[i_] != ',') return i_ = start, false;
                ++i_;
            }
            ws();
            // Only index 0 of an empty array meets the closing bracket here; it falls through to
            // the restore below.
            if (i_ < s_.size() && s_[i_] != ']') return true;
        }
        i_ = start;
        return false;
    }

private:
    // Held by reference, so the text must outlive the walker.
    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

TextPos position_of_offset(const std::string& text, std::size_t offset) {
    TextPos p{1, 1};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++p.line;
            p.column = 1;
        } else {
            ++p.column;
        }
    }
    return p;
}

TextPos locate(const std::string& text, const std::string& pointer) {
    Walker w(text);
    w.ws();
    for (const auto& step : pointer_steps(pointer))
        if (!w.enter(step)) break;
    w.ws();
    return position_of_offset(text, w.pos());
}

}  // namespace bankshot::engine::content
