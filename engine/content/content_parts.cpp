/*
 * Expands the objects of a scene or template into plain JSON, with part instances, "for", "if",
 * "..." and "${...}" worked out. list hands each entry to element, which settles loops and
 * conditions through control and passes the rest to instance or object; object copies values with
 * copy and returns to list for children. A Frame carries the file, parameters and trail in force,
 * while the origin map ties output pointers to where their values were written. The limits share
 * the flag over_: once it is raised the walk winds down and the result is partial. begin_scene
 * comes before the expansion and end_scene after it.
 */
#include "content/content_parts.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "content/content_source.hpp"

namespace bankshot::engine::content {

// A template's root is "." and the paths below it start afresh: parent "." with "door" gives
// "door", and parent "door" with "lock" gives "door/lock".
std::string child_path(const std::string& parent, const std::string& name) {
    if (parent == kTemplateRoot) return ".";
    if (parent.empty() || parent == ".") return name;
    return parent + "/" + name;
}

json PartExpander::expand_list(const json& src, const std::string& file, const std::string& pointer,
                               const std::string& out_pointer, const std::string& parent_path, OriginMap& origins) {
    // in_part is false here, so plain text outside parts keeps its "${...}" as written and isn't
    // charged by spend.
    Frame f{file, {}, {}, false};
    origins.add(out_pointer, Origin{file, pointer, {}, {}});
    json out = json::array();
    list(src, f, pointer, parent_path, out, out_pointer, origins, 0);
    return out;
}

// The root goes to object and not to element, so exactly one value comes back. A root with "use"
// is reported and returned unexpanded.
json PartExpander::expand_root(const json& src, const std::string& file, OriginMap& origins) {
    Frame f{file, {}, {}, false};
    if (src.is_object() && src.contains("use")) {
        error(f, "/use", "a template's root cannot be a part instance; instance the part among its children");
        return src;
    }
    return object(src, f, "", kTemplateRoot, "", origins, 0);
}

namespace {

// Sets a flag for as long as it lives.
struct Raised {
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    // Lowers the flag to false and not to its earlier value, so two of these on one flag must not
    // be nested: the inner one would end the outer one's effect.
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;
    bool& flag_;
};

}  // namespace

// Expands as expand_list does but uses the list up: values outside parts are moved out and their
// objects become null, so the caller must not read it afterwards. The casts from const in object
// and copy rely on the list being non-const here.
json PartExpander::take_list(json& list, const std::string& file, const std::string& pointer,
                             const std::string& out_pointer, const std::string& parent_path, OriginMap& origins) {
    const Raised taking(taking_);
    return expand_list(list, file, pointer, out_pointer, parent_path, origins);
}

json PartExpander::take_root(json& src, const std::string& file, OriginMap& origins) {
    const Raised taking(taking_);
    return expand_root(src, file, origins);
}

// Has to run before the scene's lists are expanded, since part_frame and working read what it
// stores. A negative index sets none, and a null params means the scene gives no parameters.
void PartExpander::begin_scene(int index, const json* params, const std::string& file, const std::string& pointer) {
    if (index >= 0) scene_index_ = index;
    if (!params) return;
    const Frame f{file, {}, {}, false};
    if (!params->is_object()) return error(f, pointer, "expected an object of parameters by name");
    for (auto it = params->begin(); it != params->end(); ++it) {
        const std::string ptr = at(pointer, it.key());
        if (std::find(std::begin(kBuiltinParams), std::end(kBuiltinParams), it.key()) != std::end(kBuiltinParams)) {
            error(f, ptr, in_quotes(it.key()) + " is given by every instance");
            continue;
        }
        scene_params_[it.key()] = {*it, Origin{file, ptr, {}, {}}};
    }
}

// Relies on part_frame having filled scene_used_. A parameter counts as used once an instance of a
// part that declares it gets its frame, whether or not the part's text reads it.
void PartExpander::end_scene(const std::string& file) {
    const Frame f{file, {}, {}, false};
    for (const auto& [key, value] : scene_params_)
        if (!scene_used_.count(key))
            error(f, value.second.pointer, "no part in this scene has a parameter " + in_quotes(key));
}

void PartExpander::error(const Frame& f, const std::string& ptr, const std::string& message) {
    diag_.error_at(Origin{f.file, ptr, f.trail, {}}, message);
}

// Adds to one running total and answers whether the copy may go ahead. Reaching kMaxCopiedValues
// exactly is allowed; the first charge beyond it is reported and raises over_, and later calls
// fail without another message.
bool PartExpander::spend(std::size_t cost, const Frame& f, const std::string& ptr) {
    if (over_) return false;
    copied_ += cost;
    if (copied_ <= kMaxCopiedValues) return true;
    error(f, ptr, "parts copy more than " + std::to_string(kMaxCopiedValues) +
                      " values into one scene or template; this is where it passes that");
    over_ = true;
    return false;
}

// Appends to out, which may already hold entries, as when override_root adds an instance's
// children to the part's. A src that isn't an array replaces out instead.
void PartExpander::list(const json& src, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
                        json& out, const std::string& out_list_ptr, OriginMap& origins, int depth) {
    if (over_) return;
    if (!src.is_array()) {
        out = copy(src, f, src_ptr, out_list_ptr, &origins);  // the object pass reports it
        return;
    }
    for (std::size_t i = 0; i < src.size() && !over_; ++i)
        element(src[i], f, at(src_ptr, i), parent_path, out, out_list_ptr, origins, depth);
}

namespace {

// An entry with "for" but no "each" is an ordinary object. control asks this before
// is_conditional, so with "for", "each" and "if" together loop_values refuses the "if"; it belongs
// inside "each".
bool is_loop(const json& e) { return e.is_object() && e.contains("for") && e.contains("each"); }
bool is_conditional(const json& e) { return e.is_object() && e.contains("if"); }

}  // namespace

// Gives loops and conditions outside parts the scene's parameters and index to read. Raising
// in_part also stops copy from moving text out: "each" is read again for every value and would be
// null the second time.
Frame PartExpander::working(const Frame& f) const {
    Frame w = f;
    if (!f.in_part) {
        for (const auto& [key, value] : scene_params_) w.params[key] = value;
        if (scene_index_) w.params["index"] = {*scene_index_, Origin{f.file, "/index", {}, {}}};
    }
    // What it writes is copied, as a part's text is, and counted so.
    w.in_part = true;
    return w;
}

bool PartExpander::loop_values(const json& g, const Frame& f, const std::string& ptr, std::string& var,
                               std::vector<json>& out) {
    const json& name = g["for"];
    const std::string n = name.is_string() ? name.get<std::string>() : std::string();
    if (n.empty() || !std::all_of(n.begin(), n.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }) ||
        std::isdigit(static_cast<unsigned char>(n[0]))) {
        error(f, at(ptr, "for"), "\"for\" names the parameter that takes each value (letters, digits and _)");
        return false;
    }
    var = n;
    for (auto it = g.begin(); it != g.end(); ++it)
        if (it.key() != "for" && it.key() != "each" && it.key() != "in" && it.key() != "from" && it.key() != "to") {
            error(f, at(ptr, it.key()), "a \"for\" takes \"in\" (a list) or \"from\" and \"to\", and \"each\"; not " +
                                            in_quotes(it.key()));
            return false;
        }
    Frame scene_frame;
    // w refers to f itself or to scene_frame, which is declared outside the expression so that it
    // lives as long as w.
    const Frame& w = f.in_part ? f : (scene_frame = working(f));
    // Equal means both forms or neither: "in" with "from" compares true with true, a loop with
    // none of them false with false. "from" alone passes here and is refused below for its missing
    // "to".
    if (g.contains("in") == (g.contains("from") || g.contains("to"))) {
        error(f, ptr, "a \"for\" goes through \"in\" (a list) or from \"from\" to \"to\", one of the two");
        return false;
    }
    if (g.contains("in")) {
        const json list = copy(g["in"], w, at(ptr, "in"), "", nullptr);
        if (!list.is_array()) {
            error(f, at(ptr, "in"), "\"in\" is a list of the values to go through");
            return false;
        }
        if (list.size() > kMaxRepeat) {
            error(f, at(ptr, "in"), "a \"for\" goes through at most " + std::to_string(kMaxRepeat) + " values");
            return false;
        }
        out.assign(list.begin(), list.end());
        return true;
    }
    double ends[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const char* key = k == 0 ? "from" : "to";
        if (!g.contains(key)) {
            error(f, ptr, std::string("a \"for\" from \"from\" to \"to\" needs both"));
            return false;
        }
        const json v = copy(g[key], w, at(ptr, key), "", nullptr);
        if (!v.is_number_integer()) {
            error(f, at(ptr, key), std::string("\"") + key + "\" is a whole number, not " + v.dump());
            return false;
        }
        ends[k] = v.get<double>();
    }
    // Both ends count: from 3 to 5 is 5 - 3 + 1 = 3 values. From 5 to 4 comes to 0, which passes
    // and gives no values and no error.
    if (ends[1] - ends[0] + 1 > double(kMaxRepeat)) {
        error(f, ptr, "a \"for\" goes through at most " + std::to_string(kMaxRepeat) + " values");
        return false;
    }
    for (double x = ends[0]; x <= ends[1]; ++x) out.push_back(static_cast<long long>(x));
    return true;
}

// Only a real boolean will do; 1 or the text "true" is an error. kept is the entry without its
// "if", filled only when the condition holds: with the key still there, control would take it for
// a condition again without end.
bool PartExpander::condition(const json& e, const Frame& f, const std::string& ptr, bool& keep, json& kept) {
    Frame scene_frame;
    const json c = copy(e["if"], f.in_part ? f : (scene_frame = working(f)), at(ptr, "if"), "", nullptr);
    if (!c.is_boolean()) {
        error(f, at(ptr, "if"), "\"if\" is true or false (a comparison such as \"${n > 1}\"), not " + c.dump());
        return false;
    }
    keep = c.get<bool>();
    if (keep) {
        kept = e;
        kept.erase("if");
    }
    return true;
}

// True means the entry has been dealt with, also when it was wrong, false or an empty loop, and
// the caller adds nothing more; false means it is plain and still the caller's to expand. next
// leads back into the caller, which is how a "for" within an "if", or the reverse, gets worked
// out.
template <class Next>
bool PartExpander::control(const json& e, const Frame& f, const std::string& src_ptr, Next next) {
    if (is_loop(e)) {
        std::string var;
        std::vector<json> values;
        if (!loop_values(e, f, src_ptr, var, values)) return true;
        Frame g = working(f);
        for (const json& v : values) {
            if (over_) return true;
            // Hides an outer parameter of the same name inside "each"; g is a copy, so f keeps its
            // own value.
            g.params[var] = {v, Origin{f.file, at(src_ptr, "for"), f.trail, {}}};
            next(e["each"], g, at(src_ptr, "each"));
        }
        return true;
    }
    if (is_conditional(e)) {
        bool keep = false;
        json kept;
        if (!condition(e, f, src_ptr, keep, kept) || !keep) return true;
        if (f.in_part) next(kept, f, src_ptr);
        else next(kept, working(f), src_ptr);
        return true;
    }
    return false;
}

void PartExpander::element(const json& e, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
                           json& out, const std::string& out_list_ptr, OriginMap& origins, int depth) {
    if (over_) return;
    const bool expanded = control(e, f, src_ptr, [&](const json& x, const Frame& g, const std::string& ptr) {
        element(x, g, ptr, parent_path, out, out_list_ptr, origins, depth);
    });
    if (expanded) return;
    if (e.is_object() && e.contains("use")) {
        instance(e, f, src_ptr, parent_path, out, out_list_ptr, origins, depth);
    } else {
        // The place comes from out and not from the source: after a "for" that gave three objects,
        // the entry at source index 1 lands at output index 3.
        const std::string out_ptr = at(out_list_ptr, out.size());
        out.push_back(object(e, f, src_ptr, parent_path, out_ptr, origins, depth));
    }
}

// Does for plain values what element does for objects, but without treating "use" as an instance.
// A null origins means nobody needs the places recorded.
void PartExpander::value_element(const json& e, const Frame& f, const std::string& src_ptr, json& out,
                                 const std::string& out_list_ptr, OriginMap* origins) {
    if (over_) return;
    const bool expanded = control(e, f, src_ptr, [&](const json& x, const Frame& g, const std::string& ptr) {
        value_element(x, g, ptr, out, out_list_ptr, origins);
    });
    if (expanded) return;
    const std::string out_ptr = at(out_list_ptr, out.size());
    out.push_back(copy(e, f, src_ptr, out_ptr, origins, nullptr));
}

json PartExpander::object(const json& src, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
                          const std::string& out_ptr, OriginMap& origins, int depth) {
    if (over_) return json();
    // Counted as they are made, so that a runaway part stops before it fills memory.
    if (++objects_ > kMaxObjects) {
        error(f, src_ptr, "a scene or template holds at most " + std::to_string(kMaxObjects) +
                              " objects, parts expanded; this is one more");
        over_ = true;
        return json();
    }
    origins.add(out_ptr, Origin{f.file, src_ptr, f.trail, {}});
    if (!src.is_object()) return copy(src, f, src_ptr, out_ptr, &origins);
    json out = json::object();
    for (auto it = src.begin(); it != src.end() && !over_; ++it) {
        if (f.in_part && !copy_key(it.key(), f, src_ptr)) return json();
        if (it.key() != "children" && it.key() != "...")
            out[it.key()] = copy(*it, f, at(src_ptr, it.key()), at(out_ptr, it.key()), &origins);
    }
    if (auto more = src.find("..."); more != src.end() && !over_) spread(*more, f, at(src_ptr, "..."), out, out_ptr, &origins);
    if (auto kids = src.find("children"); kids != src.end()) {
        // Read from out, after its keys and "..." are in, because the paths of the children need
        // the name as expanded. Without a text for a name it is empty.
        const std::string name = out.contains("name") && out["name"].is_string() ? out["name"].get<std::string>() : "";
        std::string path = child_path(parent_path, name);
        json children = json::array();
        list(*kids, f, at(src_ptr, "children"), path == "." ? "" : path, children, at(out_ptr, "children"), origins,
             depth);
        out["children"] = std::move(children);
    }
    // This must follow the last use of src. The entry becomes null but stays in its list, so the
    // indexes that list still steps through remain right.
    if (taking_ && !f.in_part) const_cast<json&>(src) = nullptr;  // its values are moved out: the keys go too
    return out;
}

bool PartExpander::copy_key(const std::string& key, const Frame& f, const std::string& ptr) {
    // Every value below a key is shown by a pointer that spells the key out again.
    if (key.size() > kMaxKeyLength) {
        error(f, ptr, "a key in a part is at most " + std::to_string(kMaxKeyLength) + " characters long");
        over_ = true;
        return false;
    }
    // Short keys are free: under 16 characters costs 0, and 40 characters cost 2.
    return spend(key.size() / 16, f, ptr);
}

// origins and whole may both be null. whole is written only when the value comes from a parameter,
// so a caller fills in its own origin first and keeps it otherwise. Lists and objects cost 1 in a
// part, and what they hold is charged as it is copied.
json PartExpander::copy(const json& v, const Frame& f, const std::string& src_ptr, const std::string& out_ptr,
                        OriginMap* origins, Origin* whole) {
    // Outside parts a copy changes nothing, and each value is copied once:
    // the caller's own text, given up, is moved instead. Lists and objects
    // are gone through for the "for", "if" and "..." they may hold.
    if (taking_ && !f.in_part && !v.is_array() && !v.is_object()) return std::move(const_cast<json&>(v));
    if (over_) return json();
    if (f.in_part && !v.is_string() && !spend(1, f, src_ptr)) return json();
    if (v.is_string() && f.in_part) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.find("${") == std::string::npos) return spend(copy_weight(v), f, src_ptr) ? v : json();
        const Origin* from = nullptr;
        std::string err;
        json result = substitute(s, f.params, &from, err);
        if (!err.empty()) {
            error(f, src_ptr, err);
            return v;
        }
        if (!spend(copy_weight(result), f, src_ptr)) return json();
        if (from) {
            Origin o = *from;
            // Set only while empty, so a value handed down through several parts keeps the first
            // place that used it.
            if (o.used.file.empty()) o.used = Site{f.file, src_ptr};
            if (origins) origins->add(out_ptr, o);
            if (whole) *whole = o;
        }
        return result;
    }
    if (v.is_array()) {
        json out = json::array();
        for (std::size_t i = 0; i < v.size() && !over_; ++i) value_element(v[i], f, at(src_ptr, i), out, out_ptr, origins);
        return out;
    }
    if (v.is_object()) {
        json out = json::object();
        for (auto it = v.begin(); it != v.end() && !over_; ++it) {
            if (f.in_part && !copy_key(it.key(), f, src_ptr)) return json();
            if (it.key() == "...") continue;  // once the object's own keys are in
            std::string key = it.key();
            if (f.in_part && key.find("${") != std::string::npos) {
                const Origin* from = nullptr;
                std::string err;
                const json k = substitute(key, f.params, &from, err);
                if (!err.empty()) error(f, at(src_ptr, it.key()), err + " (in the key)");
                else if (k.is_string()) key = k.get<std::string>();
                else if (k.is_number_integer()) key = std::to_string(k.get<long long>());
                else error(f, at(src_ptr, it.key()), "a key comes to a text, not " + k.dump());
            }
            // Only a key changed by substitution can clash. v is checked as well as out, so "${a}"
            // coming to "x" is refused beside a written "x" whichever comes first; two substituted
            // keys that both give "x" are caught by out.
            if (key != it.key() && (out.contains(key) || v.contains(key))) {
                error(f, at(src_ptr, it.key()), "the key " + in_quotes(key) + " is given twice");
                continue;
            }
            out[key] = copy(*it, f, at(src_ptr, it.key()), at(out_ptr, key), origins, nullptr);
        }
        if (auto it = v.find("..."); it != v.end() && !over_) spread(*it, f, at(src_ptr, "..."), out, out_ptr, origins);
        return out;
    }
    return v;
}

// The values are expanded into parts first and joined afterwards, so loops and conditions are
// settled before any key reaches out. Outside a loop or condition in a scene, a text such as
// "${x}" stays a text and is refused.
void PartExpander::spread(const json& v, const Frame& f, const std::string& src_ptr, json& out,
                          const std::string& out_ptr, OriginMap* origins) {
    // An object, a "for" whose each is an object, or a list of them: their keys join the object.
    json parts = json::array();
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.size() && !over_; ++i) value_element(v[i], f, at(src_ptr, i), parts, "", nullptr);
    } else {
        value_element(v, f, src_ptr, parts, "", nullptr);
    }
    for (const json& p : parts) {
        if (!p.is_object()) {
            error(f, src_ptr, "\"...\" adds the keys of objects, not " + p.dump().substr(0, 60));
            return;
        }
        for (auto it = p.begin(); it != p.end(); ++it) {
            // Covers the object's own keys and those joined earlier from "...". The first clash
            // ends the joining, and keys already added stay.
            if (out.contains(it.key())) {
                error(f, src_ptr, "the key " + in_quotes(it.key()) + " is given twice");
                return;
            }
            if (origins) origins->add(at(out_ptr, it.key()), Origin{f.file, src_ptr, f.trail, {}});
            out[it.key()] = *it;
        }
    }
}

}  // namespace bankshot::engine::content
