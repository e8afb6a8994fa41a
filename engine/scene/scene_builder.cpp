/*
 * Turns scene and template descriptions into trees of live nodes. Work goes in two passes: nodes
 * and behaviours are made first, then wiring resolves the references between them, so a reference
 * may point at a node built later. Templates are built once, without behaviours or wiring, and
 * copying one clones its tree, creates the behaviours and wires them within the copy. Wiring looks
 * templates up by id, so use_templates must run before a scene or copy that refers to them.
 */
#include "scene/scene_builder.hpp"

#include "core/core.hpp"

namespace bankshot::engine {

using detail::Node;

void SceneBuilder::use_templates(const std::map<std::string, std::shared_ptr<const TemplateDesc>>& templates) {
    std::map<std::string, Built> next;
    for (auto& [id, t] : templates) {
        auto it = templates_.find(id);
        // Compares pointers, not contents: the same description object keeps its built tree, so
        // handles to it stay good, while an equal one loaded anew is built again.
        if (it != templates_.end() && it->second.desc == t) next.emplace(id, std::move(it->second));
        else next.emplace(id, Built{t, build_node(t->root, t, nullptr, true)});
    }
    // Frees the trees that weren't carried over; handles to them then find nothing.
    templates_ = std::move(next);
}

std::vector<std::shared_ptr<Node>> SceneBuilder::build_scene(const std::shared_ptr<const SceneDesc>& scene) {
    std::vector<std::shared_ptr<Node>> built;
    built.reserve(scene->objects.size());
    for (auto& d : scene->objects) built.push_back(build_node(d, scene, nullptr, false));
    // With a list of roots, the first step of a locator picks the root object.
    const Resolver r{&built, nullptr};
    for (auto& n : built) wire(*n, r);
    return built;
}

std::shared_ptr<Node> SceneBuilder::copy(const Node& tmpl) {
    if (!tmpl.is_template) return nullptr;
    auto root = clone_node(tmpl, nullptr);
    // Locators start at the copy's own root, so references inside a template lead to the new nodes
    // and not to the template's.
    wire(*root, Resolver{nullptr, root.get()});
    return root;
}

std::shared_ptr<Node> SceneBuilder::new_node(std::shared_ptr<const ObjectDesc> desc, Node* parent) {
    auto n = std::make_shared<Node>();
    n->host = &core_;
    n->ids = &ids_;
    // The table holds a plain pointer, which the node's destructor takes out again through ids, so
    // the table must outlive every node.
    n->id = ids_.add(*n);
    n->desc = std::move(desc);
    n->parent = parent;
    return n;
}

std::shared_ptr<Node> SceneBuilder::build_node(const ObjectDesc& d, const std::shared_ptr<const void>& owner,
                                               Node* parent, bool is_template) {
    // This pointer shares ownership of the whole scene or template description while pointing at
    // one object in it. Without it, the button and animator pointers set below could outlive what
    // they point into.
    auto n = new_node(std::shared_ptr<const ObjectDesc>(owner, &d), parent);
    n->name = d.name;
    n->tag = d.tag;
    n->layer = d.layer;
    n->active = d.active;
    n->is_template = is_template;
    n->local_position = d.position;
    n->euler = d.euler;
    if (d.sprite) n->sprite = detail::SpriteState{*d.sprite, d.sprite->enabled};
    n->colliders = d.colliders;
    // Colliders need a body to hang on, so an object that has them but describes no body gets a
    // static one. The Box2D body itself isn't made here.
    if (d.body || !d.colliders.empty()) {
        detail::BodyState b;
        if (d.body) b.desc = *d.body;
        else b.desc.type = BodyType::Static;
        n->body = b;
    }
    if (d.label) n->label = detail::LabelState{*d.label, d.label->text};
    if (d.button) n->button = detail::ButtonState{&*d.button, d.button->size, d.button->interactable, false, {}};
    if (d.animator) n->animator = detail::AnimatorState{&*d.animator, d.animator->default_state, 0.0};
    if (d.audio) n->audio = detail::AudioState{*d.audio, 0};
    n->listener = d.listener;
    n->camera = d.camera;
    // Templates only serve as patterns; their copies create behaviours from the description.
    if (!is_template) add_behaviours(*n);
    n->children.reserve(d.children.size());
    for (auto& c : d.children) n->children.push_back(build_node(c, owner, n.get(), is_template));
    return n;
}

std::shared_ptr<Node> SceneBuilder::clone_node(const Node& src, Node* parent) {
    auto n = new_node(src.desc, parent);
    n->name = src.name;
    n->tag = src.tag;
    n->layer = src.layer;
    n->active = src.active;
    // Values come from the template node, not its description, so changes made to the template
    // through handles carry over to later copies.
    n->local_position = src.local_position;
    n->euler = src.euler;
    n->sprite = src.sprite;
    n->colliders = src.colliders;
    // Only the description is copied. The Box2D body and the motion state belong to one node, so
    // the copy starts with none.
    if (src.body) n->body.emplace().desc = src.body->desc;
    n->label = src.label;
    // The copy starts unpressed and with no targets; wire() fills those in.
    if (src.button) n->button = detail::ButtonState{src.button->desc, src.button->size, src.button->interactable, false, {}};
    // Starts in the default state at time zero, whatever state the template node holds.
    if (src.animator) n->animator = detail::AnimatorState{src.animator->desc, src.animator->desc->default_state, 0.0};
    if (src.audio) n->audio = detail::AudioState{src.audio->desc, 0};
    n->listener = src.listener;
    n->camera = src.camera;
    add_behaviours(*n);
    n->children.reserve(src.children.size());
    for (auto& c : src.children) n->children.push_back(clone_node(*c, n.get()));
    return n;
}

void SceneBuilder::add_behaviours(Node& n) {
    if (!n.desc) return;
    n.behaviours.reserve(n.desc->behaviours.size());
    // One slot per description and in the same order, as wire_fields() pairs the two by index.
    for (auto& bd : n.desc->behaviours) {
        detail::BehaviourSlot slot;
        slot.cls = bd.cls;
        slot.behaviour = bd.cls->create();
        // Attached before any field is set, so the behaviour already knows its world and object by
        // then.
        detail::Access::attach(*slot.behaviour, &core_, n, core_.life());
        n.behaviours.push_back(std::move(slot));
    }
}

Node* SceneBuilder::Resolver::resolve(const Locator& loc) const {
    // Each step is a child index. Steps 2, 0 mean the first child of child 2 when there is a root,
    // and the first child of the third root object when there is a list. No steps at all mean the
    // root itself, or null with a list. An index out of range gives null.
    Node* n = root;
    std::size_t i = 0;
    if (!n) {
        if (!roots || loc.steps.empty()) return nullptr;
        const int first = loc.steps[0];
        if (first < 0 || std::size_t(first) >= roots->size()) return nullptr;
        n = (*roots)[std::size_t(first)].get();
        i = 1;
    }
    for (; i < loc.steps.size(); ++i) {
        const int s = loc.steps[i];
        if (s < 0 || std::size_t(s) >= n->children.size()) return nullptr;
        n = n->children[std::size_t(s)].get();
    }
    return n;
}

Template SceneBuilder::template_of(const std::string& id) const {
    auto it = templates_.find(id);
    // An unknown id gives an empty handle, not an error.
    return it == templates_.end() ? Template() : Template(it->second.node);
}

void SceneBuilder::wire_fields(Node& n, const Resolver& r) {
    auto object_of = [&](const Locator& loc) {
        Node* t = r.resolve(loc);
        return t ? Object(t->weak_from_this()) : Object();
    };
    for (std::size_t i = 0; i < n.behaviours.size() && i < n.desc->behaviours.size(); ++i) {
        for (const FieldDesc& fd : n.desc->behaviours[i].fields) {
            // The plain values are all copied whatever the kind is; the switch adds only what must
            // be looked up.
            FieldValue v;
            v.b = fd.value.b;
            v.i = fd.value.i;
            v.f = fd.value.f;
            v.v2 = fd.value.v2;
            v.v3 = fd.value.v3;
            v.color = fd.value.color;
            v.s = fd.value.s;
            switch (fd.info->kind) {
                case FieldKind::Bool:
                case FieldKind::Int:
                case FieldKind::Float:
                case FieldKind::String:
                case FieldKind::Vec2:
                case FieldKind::Vec3:
                case FieldKind::Color: break;
                case FieldKind::Template:
                    if (!fd.none) v.tmpl = template_of(fd.template_id);
                    break;
                case FieldKind::TemplateList:
                    // An id or object that can't be found still takes its place as an empty
                    // handle, so the list keeps its length and order.
                    for (auto& id : fd.template_ids) v.templates.push_back(template_of(id));
                    break;
                case FieldKind::ObjectList:
                    for (auto& loc : fd.targets) v.objects.push_back(object_of(loc));
                    break;
                case FieldKind::Behaviour:
                    if (!fd.none) {
                        if (Node* t = r.resolve(fd.target)) {
                            // Takes the first behaviour on the target that the field accepts. The
                            // behaviours exist by now because the whole tree was built before
                            // wiring.
                            for (auto& s : t->behaviours)
                                if (fd.info->accepts && fd.info->accepts(*s.behaviour)) {
                                    v.behaviour = s.behaviour;
                                    break;
                                }
                        }
                    }
                    break;
                // The remaining kinds take their value from an object handle.
                default:
                    if (!fd.none) v.object = object_of(fd.target);
                    break;
            }
            // Set even when nothing was found, so the field then receives an empty reference.
            fd.info->set(*n.behaviours[i].behaviour, v);
        }
    }
}

void SceneBuilder::wire(Node& n, const Resolver& r) {
    if (n.desc) wire_fields(n, r);
    if (n.button && n.button->desc) {
        n.button->targets.clear();
        for (auto& b : n.button->desc->on_click) {
            Node* t = r.resolve(b.target);
            // An unresolved target is kept as an empty entry, so targets stay in step with
            // on_click index by index.
            n.button->targets.push_back(t ? t->weak_from_this() : std::weak_ptr<Node>());
        }
    }
    // The resolver is passed down unchanged: locators count from the top, not from the node that
    // holds them.
    for (auto& c : n.children) wire(*c, r);
}

}  // namespace bankshot::engine
