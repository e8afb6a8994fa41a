// A part's instance ({"use": ID, "with": {...}, ...overrides}), expanded
// in steps: the part it uses, its parameters, its "with", its name, then
// its objects with the instance's other keys laid over a one-object part's root.
#include <algorithm>

#include "content/content_parts.hpp"
#include "content/content_source.hpp"

namespace bankshot::engine::content {

// Makes the tail of a message that points to a second place, such as " (parts/door.json:4:9)". It
// is empty when diag_ holds no text for the file or the pointer has no line there, so callers
// append it untested.
std::string PartExpander::written_at(const std::string& file, const std::string& pointer) const {
    const auto text = diag_.texts.find(file);
    const TextPos pos = text == diag_.texts.end() ? TextPos{} : locate(text->second, pointer);
    if (pos.line <= 0) return {};
    return " (" + file + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column) + ")";
}

// Makes the checks that must pass before any of the part is expanded; null means the instance adds
// nothing. The result points into parts_, so its entry must stay there while the instance is
// expanded.
const PartDesc* PartExpander::part_for(const json& src, const Frame& f, const std::string& src_ptr, int depth) {
    const std::string use_ptr = at(src_ptr, "use");
    auto refuse = [&](const std::string& message) -> const PartDesc* {
        error(f, use_ptr, message);
        return nullptr;
    };
    const json& use = src["use"];
    if (!use.is_string()) return refuse("expected the id of a part");
    const std::string id = use.get<std::string>();
    auto found = parts_.find(id);
    if (found == parts_.end()) return refuse("unknown part " + in_quotes(id));
    // stack_ holds the ids of the parts now being expanded, so roundabout use is caught too: with
    // a using b and b using a, the second a is met while stack_ is a, b.
    if (std::find(stack_.begin(), stack_.end(), id) != stack_.end()) return refuse("part " + in_quotes(id) + " uses itself");
    // Instances written in a scene come with depth 0 and each part entered adds one, so depths 0
    // to kMaxPartDepth - 1 are accepted.
    if (depth >= kMaxPartDepth)
        return refuse("parts are used within parts at most " + std::to_string(kMaxPartDepth) + " deep; this is one more");
    const PartDesc& part = found->second;
    used_.insert(part.file);
    // Its mistake is told where the part is written; the instance only fails.
    if (!part.sound) {
        failed_ = true;
        return nullptr;
    }
    // Its defaults and its text are copied for the instance before they are expanded.
    return spend(part.weight, f, src_ptr) ? &part : nullptr;
}

// Later writes win: the part's defaults, then the scene's values, then the scene's index, and
// after this call those of take_with and instance. Names put in given are the ones instance
// accepts as supplied when it checks the required parameters.
Frame PartExpander::part_frame(const PartDesc& part, const Frame& f, const std::string& src_ptr,
                               std::set<std::string>& given) {
    Frame pf{part.file, {}, {}, true};
    pf.trail.push_back(Site{f.file, src_ptr});
    pf.trail.insert(pf.trail.end(), f.trail.begin(), f.trail.end());
    for (auto it = part.params.begin(); it != part.params.end(); ++it)
        pf.params[it.key()] = {*it, Origin{part.file, at("/params", it.key()), pf.trail, {}}};
    // A scene value reaches only parts that declare the parameter. The mark in scene_used_ keeps
    // end_scene from reporting it as unmatched.
    for (const auto& [key, value] : scene_params_)
        if (part.params.contains(key)) {
            pf.params[key] = value;
            given.insert(key);
            scene_used_.insert(key);
        }
    if (scene_index_) pf.params["index"] = {*scene_index_, Origin{f.file, "/index", {}, {}}};
    return pf;
}

bool PartExpander::take_with(const json& with, const Frame& f, const std::string& wptr, const PartDesc& part,
                             Frame& pf, std::set<std::string>& given) {
    if (!with.is_object()) {
        error(f, wptr, "expected an object of parameters");
        return false;
    }
    bool ok = true;
    for (auto it = with.begin(); it != with.end(); ++it) {
        const std::string vptr = at(wptr, it.key());
        if (auto scene = scene_params_.find(it.key()); scene != scene_params_.end()) {
            const Origin& o = scene->second.second;
            error(f, vptr, "parameter " + in_quotes(it.key()) + " is the scene's, given once in its \"params\"" +
                               written_at(o.file, o.pointer));
            ok = false;
            continue;
        }
        if (!part.params.contains(it.key())) {
            error(f, vptr, "part " + part.id + " has no parameter " + in_quotes(it.key()));
            ok = false;
            continue;
        }
        Origin origin{f.file, vptr, f.trail, {}};
        // Expanded in f, the frame around the instance, so "${x}" here means the outer x and not
        // the part's own. When the value comes from a parameter, copy replaces origin with that
        // parameter's.
        json value = copy(*it, f, vptr, "", nullptr, &origin);
        given.insert(it.key());  // given, even wrongly: not missing as well
        // Told once, where the value is written, with the part's rule: not
        // again at each place inside the part that uses it.
        if (auto type = part.types.find(it.key()); type != part.types.end() && !value.is_null()) {
            if (const std::string rule = type->second.broken_by(value); !rule.empty()) {
                std::string shown = value.dump();
                if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
                error(f, vptr, "part " + part.id + "'s " + in_quotes(it.key()) + " is " + rule + ", not " + shown +
                                   written_at(part.file, type->second.pointer));
                ok = false;
                continue;
            }
        }
        pf.params[it.key()] = {std::move(value), std::move(origin)};
    }
    return ok;
}

// The name is found before the part is expanded because "${name}" and "${path}" inside it need the
// answer. The instance's own name wins over the root's; one that doesn't come to a text leaves the
// result empty.
std::string PartExpander::instance_name(const json& src, const Frame& f, const std::string& src_ptr,
                                        const Frame& pf, json& objects, Origin& origin) {
    std::string name;
    if (auto n = src.find("name"); n != src.end()) {
        Origin o{f.file, at(src_ptr, "name"), f.trail, {}};
        const json v = copy(*n, f, at(src_ptr, "name"), "", nullptr, &o);
        if (v.is_string()) name = v.get<std::string>();
        origin = o;
        // The root now takes its name by substitution, like the part's other text, and so with the
        // origin set here.
        objects[0]["name"] = "${name}";
    } else if (objects[0].is_object() && objects[0].contains("name") && objects[0]["name"].is_string()) {
        const json v = copy(objects[0]["name"], pf, "/objects/0/name", "", nullptr, nullptr);
        if (v.is_string()) name = v.get<std::string>();
    }
    return name;
}

// Values are expanded in f, so they don't see the part's parameters. Children and a list of
// behaviours are added after the part's own; another key replaces the root's value whole, without
// merging.
void PartExpander::override_root(const json& src, const Frame& f, const std::string& src_ptr,
                                 const std::vector<std::string>& overrides, const std::string& path, json& r,
                                 const std::string& root_ptr, OriginMap& origins, int depth) {
    for (const auto& key : overrides) {
        const std::string kptr = at(src_ptr, key), okey = at(root_ptr, key);
        const json& v = src[key];
        // instance_name has already expanded it and the root carries it. With taking_ set and the
        // instance outside a part, that copy has also moved the text out of src.
        if (key == "name") continue;
        if (key == "children") {
            if (!r.contains("children")) r["children"] = json::array();
            if (!v.is_array()) error(f, kptr, "expected a list of objects");
            else list(v, f, kptr, path, r["children"], okey, origins, depth);
        } else if (key == "behaviours" && v.is_array()) {
            if (!r.contains("behaviours")) r["behaviours"] = json::array();
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Numbered by the size before the push: after two behaviours from the part, the
                // instance's first is number 2.
                const std::string optr = at(okey, r["behaviours"].size());
                origins.add(optr, Origin{f.file, at(kptr, i), f.trail, {}});
                r["behaviours"].push_back(copy(v[i], f, at(kptr, i), optr, &origins));
            }
        } else {
            origins.add(okey, Origin{f.file, kptr, f.trail, {}});
            r[key] = copy(v, f, kptr, okey, &origins);
        }
    }
}

void PartExpander::instance(const json& src, const Frame& f, const std::string& src_ptr,
                            const std::string& parent_path, json& out, const std::string& out_list_ptr,
                            OriginMap& origins, int depth) {
    const PartDesc* found = part_for(src, f, src_ptr, depth);
    if (!found) return;
    const PartDesc& part = *found;
    std::set<std::string> given;
    Frame pf = part_frame(part, f, src_ptr, given);
    bool ok = true;
    if (auto with = src.find("with"); with != src.end()) ok = take_with(*with, f, at(src_ptr, "with"), part, pf, given);
    for (const auto& r : part.required) {
        if (!given.count(r)) {
            error(f, src_ptr, "part " + part.id + " needs the parameter " + in_quotes(r));
            ok = false;
        }
    }
    std::vector<std::string> overrides;
    for (auto it = src.begin(); it != src.end(); ++it)
        if (it.key() != "use" && it.key() != "with") overrides.push_back(it.key());
    const bool one_root = part.objects.size() == 1;
    if (!overrides.empty() && !one_root) {
        error(f, at(src_ptr, overrides.front()),
              "part " + part.id + " has " + std::to_string(part.objects.size()) +
                  " root objects: only an instance of a one-object part takes other keys");
        ok = false;
    }
    if (!ok) return;

    // The instance's name, as the part's text and the paths inside it see it.
    json objects = part.objects;
    std::string name;
    Origin name_origin{part.file, "/objects/0/name", pf.trail, {}};
    if (one_root) name = instance_name(src, f, src_ptr, pf, objects, name_origin);
    // Written last, so these two replace values of the same names from the defaults, the scene or
    // "with".
    pf.params["name"] = {name, name_origin};
    pf.params["path"] = {child_path(parent_path, name), Origin{f.file, src_ptr, f.trail, {}}};

    // The id stays on stack_ just while the part's objects are expanded: part_for then refuses the
    // part within itself, yet two instances side by side are allowed.
    stack_.push_back(part.id);
    const std::size_t root = out.size();
    list(objects, pf, "/objects", parent_path, out, out_list_ptr, origins, depth + 1);
    stack_.pop_back();
    // A root written as a "for" or an "if" can give no object or several, and a limit can cut it
    // short; the other keys then have no single object to go on.
    if (!one_root || out.size() != root + 1 || !out[root].is_object()) return;
    // The reference to out[root] stays valid because override_root adds to the root's own lists
    // and not to out.
    override_root(src, f, src_ptr, overrides, child_path(parent_path, name), out[root], at(out_list_ptr, root),
                  origins, depth);
}

}  // namespace bankshot::engine::content
