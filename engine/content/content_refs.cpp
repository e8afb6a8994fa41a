// The reference pass: behaviour fields and button bindings, read once every
// object of the file is known, so that paths can be resolved.
#include <algorithm>

#include "content/content_passes.hpp"

namespace bankshot::engine::content {

namespace {

// Fills in the parts of an already parsed object tree that name other objects. parse_refs walks
// the JSON and the ObjectDesc tree side by side, handing each behaviour field to parse_field and
// each on_click entry to parse_binding. Both turn paths into child indices through resolve, then
// check that the object found carries what the field or call needs. A mistake is told at the
// pointer of the value that holds it and makes the helper return false, so only fields and
// bindings read whole are stored. The tree's objects, names and components must be complete
// beforehand, since resolve searches them and hands out pointers into them.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last segment has no slash after it, so it is added here. The result is never empty:
    // "a/b" gives two segments, "a//b" gives "a", "" and "b", and an empty path gives one empty
    // segment, which only an object with an empty name would match.
    out.push_back(cur);
    return out;
}

bool has_component(const ObjectDesc& o, FieldKind kind) {
    switch (kind) {
        case FieldKind::Sprite: return o.sprite.has_value();
        // Colliders alone are enough for a body field, even when the object has no body of its
        // own.
        case FieldKind::Body: return o.body.has_value() || !o.colliders.empty();
        case FieldKind::Label: return o.label.has_value();
        case FieldKind::Button: return o.button.has_value();
        case FieldKind::Animator: return o.animator.has_value();
        case FieldKind::AudioSource: return o.audio.has_value();
        case FieldKind::AudioListener: return o.listener.has_value();
        case FieldKind::Camera: return o.camera.has_value();
        // Other kinds ask for no component, so any object will do. Behaviour does not come here:
        // parse_reference_field tests it with carries_accepted.
        default: return true;
    }
}

// A list of texts, each read as `what` and handed to `take` with where it
// stands; false (told) when the list or any of its texts is wrong. Every
// text is read, so that every mistake is told.
template <class F>
bool read_texts(ValueReader& r, const json& v, const std::string& ptr, const std::string& expects,
                const std::string& what, F take) {
    if (!v.is_array()) {
        r.error(ptr, expects);
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string text;
        const std::string p = at(ptr, i);
        // The read stands to the left of ok, so it runs even after an earlier text failed. A text
        // that could not be read is not handed to take.
        ok = (r.read(v[i], p, text, what) && take(text, p)) && ok;
    }
    return ok;
}

}  // namespace

// Entry i of a JSON list is taken to be entry i of the parsed list, for behaviours and children
// alike, so the object pass must keep the two in step. Both loops stop at the shorter list, and
// values of the wrong shape are skipped without a message here.
void ReferencePass::parse_refs(const json& j, const std::string& ptr, ObjectDesc& d, const Scope& scope) {
    if (!j.is_object()) return;
    if (auto it = j.find("behaviours"); it != j.end() && it->is_array()) {
        for (std::size_t i = 0; i < it->size() && i < d.behaviours.size(); ++i) {
            const json& bj = (*it)[i];
            BehaviourDesc& b = d.behaviours[i];
            // Without a class there is nothing to look field names up in, so the fields of such a
            // behaviour are passed over.
            if (!bj.is_object() || !b.cls) continue;
            auto fields = bj.find("fields");
            if (fields == bj.end() || !fields->is_object()) continue;
            const std::string fptr = at(at(at(ptr, "behaviours"), i), "fields");
            b.fields.reserve(fields->size());  // no room left over: a scene's fields are kept while it plays
            for (auto f = fields->begin(); f != fields->end(); ++f) {
                const FieldInfo* info = b.cls->field(f.key());
                if (!info) {
                    error(at(fptr, f.key()), "class " + b.cls->name + " has no field " + in_quotes(f.key()));
                    continue;
                }
                FieldDesc fd;
                fd.info = info;
                // A field with a mistake is left out and the loop goes on, so the rest are still
                // checked; the room reserved above is then an upper bound.
                if (parse_field(*f, at(fptr, f.key()), *info, fd, scope)) b.fields.push_back(std::move(fd));
            }
        }
    }
    if (d.button) {
        if (auto it = j.find("button"); it != j.end() && it->is_object()) {
            if (auto oc = it->find("on_click"); oc != it->end()) {
                const std::string optr = at(at(ptr, "button"), "on_click");
                if (!oc->is_array()) {
                    error(optr, "expected a list of bindings");
                } else {
                    for (std::size_t i = 0; i < oc->size(); ++i) {
                        BindingDesc bd;
                        if (parse_binding((*oc)[i], at(optr, i), bd, scope)) d.button->on_click.push_back(bd);
                    }
                }
            }
        }
    }
    if (auto it = j.find("children"); it != j.end() && it->is_array()) {
        // Children get the same scope, so a path written deep in the tree still starts from the
        // scene's roots or the template root, not from the object that holds it.
        for (std::size_t i = 0; i < it->size() && i < d.children.size(); ++i)
            parse_refs((*it)[i], at(at(ptr, "children"), i), d.children[i], scope);
    }
}

// Resolves a path to exactly one object of the scope.
const ObjectDesc* ReferencePass::resolve(const std::string& path, const std::string& ptr, const Scope& scope, Locator& out) {
    // One object that matches the segments read so far, with the child indices that lead to it
    // from the scope.
    struct Candidate {
        const ObjectDesc* obj;
        std::vector<int> steps;
    };
    // Siblings may share a name, so every match is carried along and ambiguity is judged only at
    // the end. With two roots "A" of which only the second has a child "B", "A" is ambiguous, but
    // "A/B" resolves to the steps 1, 0.
    std::vector<Candidate> cands;
    // In a template the search starts at the root with no steps, so a path begins with the name of
    // one of its children. The root itself is written "." and has an empty list of steps; in a
    // scene "." is a name like any other.
    if (scope.root) {
        if (path == ".") {
            out.steps.clear();
            return scope.root;
        }
        cands.push_back({scope.root, {}});
    }
    const auto parts = split_path(path);
    bool first = true;
    for (const auto& part : parts) {
        std::vector<Candidate> next;
        // In a scene the first segment picks among the roots, and the root's index becomes the
        // first step.
        if (first && !scope.root) {
            for (std::size_t i = 0; i < scope.roots->size(); ++i)
                if ((*scope.roots)[i].name == part) next.push_back({&(*scope.roots)[i], {int(i)}});
        } else {
            for (auto& c : cands) {
                for (std::size_t i = 0; i < c.obj->children.size(); ++i) {
                    if (c.obj->children[i].name != part) continue;
                    auto steps = c.steps;
                    steps.push_back(int(i));
                    next.push_back({&c.obj->children[i], std::move(steps)});
                }
            }
        }
        first = false;
        cands = std::move(next);
    }
    if (cands.empty()) {
        error(ptr, "path " + in_quotes(path) + " does not resolve to an object");
        return nullptr;
    }
    if (cands.size() > 1) {
        error(ptr, "path " + in_quotes(path) + " is ambiguous (" + std::to_string(cands.size()) + " objects)");
        return nullptr;
    }
    // The locator is written only on success; after a failed lookup it is as the caller left it.
    out.steps = cands[0].steps;
    return cands[0].obj;
}


// Whether any behaviour of `o` is of the class a behaviour field accepts.
bool ReferencePass::carries_accepted(const ObjectDesc& o, const FieldInfo& info) {
    for (auto& b : o.behaviours) {
        if (!b.cls) continue;
        // The accepts test needs an instance, not a class, so one object of each class is created
        // when first met and kept for the life of the pass. The lookup adds an empty entry, which
        // the next line fills.
        auto& proto = prototypes_[b.cls];
        if (!proto) proto = b.cls->create();
        if (info.accepts && info.accepts(*proto)) return true;
    }
    return false;
}

bool ReferencePass::check_template(const std::string& id, const std::string& ptr) {
    if (template_known_(id)) return true;
    error(ptr, "unknown template " + in_quotes(id));
    return false;
}

bool ReferencePass::parse_field(const json& v, const std::string& ptr, const FieldInfo& info, FieldDesc& fd,
                                const Scope& scope) {
    const std::string expects = "field " + info.name + " expects a " + to_string(info.kind);
    PlainValue& val = fd.value;
    // Only the member of fd.value that belongs to the kind is written, so whoever reads the value
    // must go by info->kind.
    switch (info.kind) {
        case FieldKind::Bool: return r_.read(v, ptr, val.b, expects);
        case FieldKind::Int: return r_.read(v, ptr, val.i, expects);
        case FieldKind::Float: return r_.read(v, ptr, val.f, expects);
        case FieldKind::String: return r_.read(v, ptr, val.s, expects);
        case FieldKind::Vec2: return r_.read(v, ptr, val.v2, expects);
        case FieldKind::Vec3: return r_.read(v, ptr, val.v3, expects);
        case FieldKind::Color: return r_.read(v, ptr, val.color, expects);
        case FieldKind::Template:
            // Null is a valid way to say "no template", marked by none, and is not looked up as an
            // id. The lists below take no null, but may be empty.
            if (v.is_null()) {
                fd.none = true;
                return true;
            }
            return r_.read(v, ptr, fd.template_id, expects) && check_template(fd.template_id, ptr);
        case FieldKind::TemplateList:
            return read_texts(r_, v, ptr, expects, "expected a template id",
                              [&](const std::string& id, const std::string& p) {
                                  // The id is stored before it is checked; that does no harm, as a
                                  // false result makes parse_refs drop the whole field.
                                  fd.template_ids.push_back(id);
                                  return check_template(id, p);
                              });
        case FieldKind::ObjectList:
            return read_texts(r_, v, ptr, expects, "expected a path",
                              [&](const std::string& path, const std::string& p) {
                                  Locator loc;
                                  if (!resolve(path, p, scope, loc)) return false;
                                  fd.targets.push_back(loc);
                                  return true;
                              });
        default: return parse_reference_field(v, ptr, info, fd, scope, expects);
    }
}

// An object, a component of one, or a behaviour on one.
bool ReferencePass::parse_reference_field(const json& v, const std::string& ptr, const FieldInfo& info,
                                          FieldDesc& fd, const Scope& scope, const std::string& expects) {
    if (v.is_null()) {
        fd.none = true;
        return true;
    }
    std::string path;
    if (!r_.read(v, ptr, path, expects)) return false;
    // The field keeps only the steps, in fd.target; the pointer serves the checks below.
    const ObjectDesc* target = resolve(path, ptr, scope, fd.target);
    if (!target) return false;
    if (info.kind == FieldKind::Behaviour) {
        if (!carries_accepted(*target, info)) {
            error(ptr, "object " + in_quotes(path) + " carries no behaviour of the class field " + info.name +
                           " refers to");
            return false;
        }
    } else if (!has_component(*target, info.kind)) {
        error(ptr, "object " + in_quotes(path) + " has no " + to_string(info.kind));
        return false;
    }
    return true;
}

bool ReferencePass::parse_binding(const json& j, const std::string& ptr, BindingDesc& bd, const Scope& scope) {
    if (!r_.is_object(j, ptr)) return false;
    const Schema<BindingDesc>& schema = binding_schema();
    schema.check_keys(r_, j, ptr);
    std::string target_path;
    auto t = j.find("target");
    if (t == j.end()) {
        error(ptr, schema.needs("target"));
        return false;
    }
    if (!r_.read(*t, at(ptr, "target"), target_path)) return false;
    // A failed lookup does not return at once, so that mistakes in the rest of the binding are
    // told too. Each way to succeed below must therefore test target.
    const ObjectDesc* target = resolve(target_path, at(ptr, "target"), scope, bd.target);
    const bool has_call = j.contains("call"), has_set = j.contains("set_active");
    // Equal means both keys or neither; exactly one has to be there.
    if (has_call == has_set) {
        error(ptr, "a binding has either \"call\" or \"set_active\"");
        return false;
    }
    if (has_set) {
        bd.is_call = false;
        // The value is read before target is tested, so a wrong value is told even when the path
        // failed as well.
        return r_.read(j["set_active"], at(ptr, "set_active"), bd.value) && target;
    }
    const std::string cptr = at(ptr, "call");
    std::string call;
    if (!r_.read(j["call"], cptr, call)) return false;
    // The split is at the first dot: "Door.open" gives class "Door" and operation "open", while
    // "A.b.c" would look for an operation "b.c".
    const auto dot = call.find('.');
    if (dot == std::string::npos) {
        error(cptr, "expected \"Class.operation\"");
        return false;
    }
    const std::string cls = call.substr(0, dot), op = call.substr(dot + 1);
    bd.class_operation = call;
    bd.cls = Registry::instance().find(cls);
    if (!bd.cls) {
        error(cptr, "unknown behaviour class " + in_quotes(cls));
        return false;
    }
    bd.op = bd.cls->operation(op);
    if (!bd.op) {
        error(cptr, "class " + cls + " has no operation " + in_quotes(op));
        return false;
    }
    // resolve has already told this mistake, so there is no second message; the test has to come
    // before target is used below.
    if (!target) return false;
    // The class must be the very one named, compared by its ClassInfo pointer; the accepts test of
    // behaviour fields plays no part here.
    const bool carries = std::any_of(target->behaviours.begin(), target->behaviours.end(),
                                     [&](const BehaviourDesc& b) { return b.cls == bd.cls; });
    if (!carries) {
        error(cptr, "object " + in_quotes(target_path) + " carries no " + cls);
        return false;
    }
    return true;
}

}  // namespace bankshot::engine::content
