// The part files of content/parts/: their parameters, the types and the
// requirements of those, and their objects, read once for every scene.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "content/content_parts.hpp"
#include "content/content_source.hpp"

namespace bankshot::engine::content {

namespace {

// The places of the first `most` + 1 instances written in `j`.
void find_uses(const json& j, const std::string& ptr, std::size_t most, std::vector<std::string>& out) {
    // One more than the limit is enough: read_objects then knows there are too many, and the last
    // place found is the first instance past the limit.
    if (out.size() > most) return;
    if (j.is_object()) {
        if (j.contains("use")) out.push_back(at(ptr, "use"));
        for (auto it = j.begin(); it != j.end() && out.size() <= most; ++it) find_uses(*it, at(ptr, it.key()), most, out);
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size() && out.size() <= most; ++i) find_uses(j[i], at(ptr, i), most, out);
    }
}

constexpr double kSmallestSize = 0.01, kLargestSize = 1000.0;  // as colliders and sprites take them

bool hex_colour(const std::string& t) {
    // The lengths count the #, so 6 or 8 digits follow; testing them first also means t[0] exists.
    if (t.size() != 7 && t.size() != 9) return false;
    if (t[0] != '#') return false;
    return std::all_of(t.begin() + 1, t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Reads one entry of a part's "types": a kind's name, or [kind, lowest, highest].
bool read_type(const json& j, ParamType& out, std::string& why) {
    static const std::pair<const char*, ParamType::Kind> kKinds[] = {
        {"number", ParamType::Kind::Number}, {"vector", ParamType::Kind::Vector}, {"size", ParamType::Kind::Size},
        {"colour", ParamType::Kind::Colour}, {"text", ParamType::Kind::Text}, {"path", ParamType::Kind::Path},
        {"flag", ParamType::Kind::Flag}};
    // An empty list is kept as j itself, which is no string, so n stays empty and matches no kind.
    const json& name = j.is_array() && !j.empty() ? j[0] : j;
    const std::string n = name.is_string() ? name.get<std::string>() : std::string();
    const auto k = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& e) { return n == e.first; });
    if (k == std::end(kKinds)) {
        why = "a parameter's type is number, vector, size, colour, text, path or flag, or [number|vector|size, lowest, highest]";
        return false;
    }
    out.kind = k->second;
    out.lo = out.kind == ParamType::Kind::Size ? kSmallestSize : -kLargestNumber;
    out.hi = out.kind == ParamType::Kind::Size ? kLargestSize : kLargestNumber;
    if (j.is_array()) {
        const bool ranged = out.kind == ParamType::Kind::Number || out.kind == ParamType::Kind::Vector ||
                            out.kind == ParamType::Kind::Size;
        // The size and number tests come before the gets, which rely on them. Lowest may equal
        // highest, which allows a single value.
        if (!ranged || j.size() != 3 || !j[1].is_number() || !j[2].is_number() || j[1].get<double>() > j[2].get<double>()) {
            why = "a range is [number|vector|size, lowest, highest], lowest no more than highest";
            return false;
        }
        out.lo = j[1].get<double>();
        out.hi = j[2].get<double>();
    }
    return true;
}

// The part's "types": each a kind (and a range) for a parameter it has.
void read_types(const json& j, PartDesc& p, Diagnostics& diag, ValueReader& r) {
    auto it = j.find("types");
    if (it == j.end() || !r.is_object(*it, "/types")) return;
    for (auto t = it->begin(); t != it->end(); ++t) {
        const std::string tptr = at("/types", t.key());
        ParamType type;
        std::string why;
        if (!p.params.contains(t.key())) {
            diag.error(tptr, "there is no parameter " + in_quotes(t.key()) + " in \"params\" to give a type");
        } else if (!read_type(*t, type, why)) {
            diag.error(tptr, why);
        } else {
            type.pointer = tptr;
            const json& d = p.params[t.key()];
            // A null default is let through here, as broken_by() finds null wrong for every kind.
            if (!d.is_null() && !type.broken_by(d).empty())
                diag.error(at("/params", t.key()), "the default is not " + type.rule());
            // Kept even when the default breaks it; a type that could not be read, or that has no
            // parameter, is not.
            p.types.emplace(t.key(), std::move(type));
        }
    }
}

// The part's "required": names of parameters it has.
void read_required(const json& j, PartDesc& p, Diagnostics& diag, ValueReader& r) {
    auto it = j.find("required");
    if (it == j.end()) return;
    if (!it->is_array()) {
        diag.error("/required", "expected a list of parameter names");
        return;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        std::string name;
        // A bad entry is passed over and the rest of the list is still read.
        if (!r.read((*it)[i], at("/required", i), name)) continue;
        if (!p.params.contains(name))
            diag.error(at("/required", i), "required parameter " + in_quotes(name) + " is not in \"params\"");
        else p.required.push_back(name);
    }
}

// The part's "objects": one or more, within the limit of instances a part holds.
void read_objects(const json& j, PartDesc& p, Diagnostics& diag, ValueReader& r) {
    auto objects = j.find("objects");
    // The test for end() comes first, as the others look through the iterator. With no objects key
    // there is no place to point at, so the message goes to the root.
    if (objects == j.end() || !objects->is_array() || objects->empty()) {
        diag.error(objects == j.end() ? "" : "/objects", "a part needs a list of one or more \"objects\"");
        // Clearing sound keeps the later steps from running: objects and weight are filled in when
        // it is still set at the end.
        p.sound = false;
    } else {
        // Only objects can be instanced: the instance's own keys go on to them.
        for (std::size_t i = 0; i < objects->size(); ++i)
            if (!r.is_object((*objects)[i], at("/objects", i))) p.sound = false;
    }
    if (p.sound) {
        // Each instance in a part multiplies what its instances expand to.
        std::vector<std::string> uses;
        find_uses(*objects, "/objects", kMaxPartUses, uses);
        if (uses.size() > kMaxPartUses) {
            diag.error(uses.back(), "a part holds at most " + std::to_string(kMaxPartUses) +
                                        " instances of parts; this is one more");
            p.sound = false;
        }
    }
    if (p.sound) {
        p.objects = *objects;
        p.weight = copy_weight(p.params) + copy_weight(p.objects);
    }
}

}  // namespace

// What a copy of `v` costs against kMaxCopiedValues.
std::size_t copy_weight(const json& v) {
    // A long text costs more than a short one: 40 characters weigh 1 + 40 / 16 = 3 in whole
    // numbers. A list weighs 1 plus its entries, so [1, 2, 3] is 4, and an object adds a sixteenth
    // of each key's length too.
    if (v.is_string()) return 1 + v.get_ref<const std::string&>().size() / 16;
    std::size_t w = 1;
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) w += it.key().size() / 16 + copy_weight(*it);
    else if (v.is_array())
        for (const auto& e : v) w += copy_weight(e);
    return w;
}

// Worded to follow "is not", as read_types() prints it; broken_by() returns the same words.
std::string ParamType::rule() const {
    const std::string range = "between " + plain_number(lo) + " and " + plain_number(hi);
    switch (kind) {
        case Kind::Number: return "a number " + range;
        case Kind::Vector: return "a vector [x, y] or [x, y, z], each " + range;
        case Kind::Size: return "a size [width, height], each " + range;
        case Kind::Colour: return "a colour, \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] in 0..1";
        case Kind::Text: return "a text";
        case Kind::Path: return "an object path (a text)";
        case Kind::Flag: return "a flag, true or false";
    }
    return {};
}

// Gives back an empty text when v fits and the rule when it does not, so a caller can test and
// print the same result. lo and hi matter for Number, Vector and Size; the parts of a colour list
// are held to 0..1.
std::string ParamType::broken_by(const json& v) const {
    // NaN fails both comparisons and so counts as out of range.
    auto in_range = [&](const json& n) { return n.is_number() && n.get<double>() >= lo && n.get<double>() <= hi; };
    bool ok = false;
    switch (kind) {
        case Kind::Number: ok = in_range(v); break;
        case Kind::Vector:
        case Kind::Size: {
            // A size has exactly 2 entries, a vector 2 or 3.
            const bool shape = v.is_array() && (v.size() == 2 || (kind == Kind::Vector && v.size() == 3));
            ok = shape && std::all_of(v.begin(), v.end(), in_range);
            break;
        }
        case Kind::Colour:
            ok = (v.is_string() && hex_colour(v.get<std::string>())) ||
                 (v.is_array() && (v.size() == 3 || v.size() == 4) &&
                  std::all_of(v.begin(), v.end(), [](const json& n) {
                      return n.is_number() && n.get<double>() >= 0.0 && n.get<double>() <= 1.0;
                  }));
            break;
        case Kind::Text:
        case Kind::Path: ok = v.is_string(); break;
        case Kind::Flag: ok = v.is_boolean(); break;
    }
    return ok ? std::string() : rule();
}
std::map<std::string, PartDesc> read_parts(const std::vector<std::pair<std::string, json>>& files,
                                           Diagnostics& diag) {
    std::map<std::string, PartDesc> parts;
    ValueReader r(diag);
    for (const auto& [file, j] : files) {
        // diag is shared by all files, so its file and origins are set before anything in this one
        // is reported, and they keep the last file's values after the loop.
        diag.file = file;
        diag.origins = nullptr;
        // A file that is no object gives no part, while one with mistakes further in is still
        // stored, with sound cleared if its objects were at fault.
        if (!r.is_object(j, "")) continue;
        r.check_keys(j, "", {"params", "types", "required", "objects"});
        PartDesc p;
        p.file = file;
        // The id is what stands between the first / and the last dot: parts/doors/red.json gives
        // doors/red. Without a /, find gives npos and npos + 1 is 0, so nothing is cut from the
        // front.
        p.id = file.substr(file.find('/') + 1);
        p.id = p.id.substr(0, p.id.rfind('.'));
        p.params = json::object();
        if (auto it = j.find("params"); it != j.end()) {
            if (r.is_object(*it, "/params")) p.params = *it;
        }
        for (const char* builtin : kBuiltinParams)
            if (p.params.contains(builtin))
                diag.error(at("/params", builtin), std::string("\"") + builtin + "\" is given by every instance");
        // params has to be filled in before these three: types and required are checked against
        // it, and read_objects adds its weight.
        read_types(j, p, diag, r);
        read_required(j, p, diag, r);
        read_objects(j, p, diag, r);
        // emplace does not overwrite, so of two files with the same id the first stays.
        parts.emplace(p.id, std::move(p));
    }
    return parts;
}

}  // namespace bankshot::engine::content
