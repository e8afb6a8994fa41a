/*
 * Turns a comma-separated line such as "primary=fill,delay=2" into ad settings laid over a given
 * base. The parser cuts the text at commas, trims each item, splits it at its first equals sign
 * and picks the field by key. The first bad item ends the parse with nullopt and a message, so a
 * caller gets a complete result or none.
 */
#include "engine/ad_settings.hpp"

#include <algorithm>

#include "engine/file_io.hpp"

namespace bankshot::engine {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Returns false so that a check can report and fail in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

bool parse_fill(const std::string& key, const std::string& value, bool& out, std::string* error) {
    if (value == "fill") { out = true; return true; }
    if (value == "nofill") { out = false; return true; }
    return fail(error, "ads: " + key + " must be fill or nofill, not \"" + value + "\"");
}

}  // namespace

std::optional<AdSettings> AdSettings::parse(const std::string& text, const AdSettings& base,
                                            std::string* error) {
    AdSettings out = base;
    bool any = false;
    for (std::size_t from = 0; from < text.size();) {
        // With no comma left, find gives npos and min turns that into the text's end; from then
        // becomes size + 1 and the loop stops.
        const auto comma = std::min(text.find(',', from), text.size());
        const std::string item = trim(text.substr(from, comma - from));
        from = comma + 1;
        if (item.empty()) continue;
        any = true;
        const auto eq = item.find('=');
        if (eq == std::string::npos) {
            fail(error, "ads: expected key=value, got \"" + item + "\"");
            return std::nullopt;
        }
        const std::string key = trim(item.substr(0, eq));
        const std::string value = trim(item.substr(eq + 1));
        if (key == "primary") {
            if (!parse_fill(key, value, out.primary_fill, error)) return std::nullopt;
        } else if (key == "secondary") {
            if (!parse_fill(key, value, out.secondary_fill, error)) return std::nullopt;
        } else if (key == "delay") {
            double d = 0.0;
            if (!read_decimal(value, d) || d < 0.0) {
                fail(error, "ads: delay must be a number of seconds >= 0, not \"" + value + "\"");
                return std::nullopt;
            }
            out.load_delay = d;
        } else {
            fail(error, "ads: unknown setting \"" + key + "\" (known: primary, secondary, delay)");
            return std::nullopt;
        }
    }
    // Blank text and bare commas such as " , ," end up here, as skipped items leave any false.
    if (!any) {
        fail(error, "ads: empty setting; expected primary=fill|nofill,secondary=fill|nofill,delay=SECONDS");
        return std::nullopt;
    }
    return out;
}

}  // namespace bankshot::engine
