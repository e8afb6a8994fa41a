// Reading and checking content files. Every mistake is collected with its
// file and JSON pointer; nothing is kept unless all of it is sound.
#include "engine/content.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"

namespace bankshot::engine {

using json = nlohmann::json;

const SceneDesc* Content::scene(int index) const {
    auto it = scenes.find(index);
    return it == scenes.end() ? nullptr : &it->second;
}

const SceneDesc* Content::scene(const std::string& name) const {
    for (auto& [index, s] : scenes)
        if (s.name == name) return &s;
    return nullptr;
}

std::optional<Color> parse_hex_color(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    auto hex = [&](std::size_t i) -> int {
        const char c = text[i];
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::size_t n = (text.size() - 1) / 2;
    for (std::size_t k = 0; k < n; ++k) {
        const int hi = hex(1 + 2 * k), lo = hex(2 + 2 * k);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[k] = float(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

namespace {

std::string escape_pointer(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::string at(const std::string& ptr, const std::string& key) { return ptr + "/" + escape_pointer(key); }
std::string at(const std::string& ptr, std::size_t index) { return ptr + "/" + std::to_string(index); }

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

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
    out.push_back(cur);
    return out;
}

// Where paths of one file are resolved: the scene's roots, or a template root.
struct Scope {
    const std::vector<ObjectDesc>* roots = nullptr;
    const ObjectDesc* root = nullptr;
};

class Checker {
public:
    Checker(std::vector<ContentError>& errors, const std::set<std::string>& template_ids,
            const std::set<std::string>& sounds, bool sounds_known)
        : errors_(errors), template_ids_(template_ids), sounds_(sounds), sounds_known_(sounds_known) {}

    std::string file;

    void error(const std::string& ptr, const std::string& message) { errors_.push_back({file, ptr, message}); }

    bool is_object(const json& j, const std::string& ptr) {
        if (j.is_object()) return true;
        error(ptr, "expected an object");
        return false;
    }

    void check_keys(const json& j, const std::string& ptr, std::initializer_list<const char*> allowed) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : allowed) known = known || it.key() == k;
            if (!known) error(at(ptr, it.key()), "unknown key " + in_quotes(it.key()));
        }
    }

    // Calls read(value, pointer) when the key is present.
    template <class F>
    void opt(const json& obj, const char* key, const std::string& ptr, F read) {
        auto it = obj.find(key);
        if (it != obj.end()) read(*it, at(ptr, key));
    }

    bool read_float(const json& v, const std::string& ptr, float& out) {
        if (!v.is_number()) {
            error(ptr, "expected a number");
            return false;
        }
        out = v.get<float>();
        return true;
    }
    bool read_int(const json& v, const std::string& ptr, int& out) {
        if (!v.is_number_integer()) {
            error(ptr, "expected an integer");
            return false;
        }
        out = v.get<int>();
        return true;
    }
    bool read_bool(const json& v, const std::string& ptr, bool& out) {
        if (!v.is_boolean()) {
            error(ptr, "expected true or false");
            return false;
        }
        out = v.get<bool>();
        return true;
    }
    bool read_string(const json& v, const std::string& ptr, std::string& out) {
        if (!v.is_string()) {
            error(ptr, "expected a string");
            return false;
        }
        out = v.get<std::string>();
        return true;
    }
    bool read_numbers(const json& v, const std::string& ptr, std::size_t min, std::size_t max, float* out,
                      const char* what) {
        if (!v.is_array() || v.size() < min || v.size() > max ||
            !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); })) {
            error(ptr, std::string("expected ") + what);
            return false;
        }
        for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i].get<float>();
        return true;
    }
    bool read_vec2(const json& v, const std::string& ptr, Vec2& out) {
        float n[2] = {0, 0};
        if (!read_numbers(v, ptr, 2, 2, n, "[x, y]")) return false;
        out = {n[0], n[1]};
        return true;
    }
    bool read_vec3(const json& v, const std::string& ptr, Vec3& out) {
        float n[3] = {0, 0, 0};
        if (!read_numbers(v, ptr, 2, 3, n, "[x, y] or [x, y, z]")) return false;
        out = {n[0], n[1], n[2]};
        return true;
    }
    bool read_color(const json& v, const std::string& ptr, Color& out, bool allow_array) {
        if (v.is_string()) {
            if (auto c = parse_hex_color(v.get<std::string>())) {
                out = *c;
                return true;
            }
        } else if (allow_array && v.is_array()) {
            float n[4] = {1, 1, 1, 1};
            if (!read_numbers(v, ptr, 3, 4, n, "a colour")) return false;
            out = {n[0], n[1], n[2], n[3]};
            return true;
        }
        error(ptr, allow_array ? "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]"
                               : "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return false;
    }
    bool read_points(const json& v, const std::string& ptr, std::vector<Vec2>& out) {
        if (!v.is_array()) {
            error(ptr, "expected a list of [x, y] points");
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < v.size(); ++i) {
            Vec2 p;
            if (read_vec2(v[i], at(ptr, i), p)) out.push_back(p);
            else ok = false;
        }
        return ok;
    }

    // ---- pass 1: the tree of objects and their components -----------------

    void parse_object(const json& j, const std::string& ptr, ObjectDesc& d) {
        if (!is_object(j, ptr)) return;
        check_keys(j, ptr, {"name", "tag", "layer", "active", "position", "rotation", "sprite", "collider",
                            "colliders", "body", "label", "button", "animator", "audio", "listener", "camera",
                            "behaviours", "children"});
        if (auto it = j.find("name"); it == j.end()) error(ptr, "an object needs a \"name\"");
        else read_string(*it, at(ptr, "name"), d.name);
        opt(j, "tag", ptr, [&](const json& v, const std::string& p) { read_string(v, p, d.tag); });
        opt(j, "layer", ptr, [&](const json& v, const std::string& p) {
            if (read_int(v, p, d.layer) && (d.layer < 0 || d.layer > 31)) error(p, "a layer is 0..31");
        });
        opt(j, "active", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, d.active); });
        opt(j, "position", ptr, [&](const json& v, const std::string& p) { read_vec3(v, p, d.position); });
        opt(j, "rotation", ptr, [&](const json& v, const std::string& p) {
            if (v.is_number()) d.euler = {0, 0, v.get<float>()};
            else if (v.is_array()) read_vec3(v, p, d.euler);
            else error(p, "expected degrees or [x, y, z]");
        });
        opt(j, "sprite", ptr, [&](const json& v, const std::string& p) { d.sprite = parse_sprite(v, p); });
        opt(j, "collider", ptr, [&](const json& v, const std::string& p) {
            d.colliders.push_back(parse_collider(v, p));
        });
        opt(j, "colliders", ptr, [&](const json& v, const std::string& p) {
            if (!v.is_array()) return error(p, "expected a list of colliders");
            for (std::size_t i = 0; i < v.size(); ++i) d.colliders.push_back(parse_collider(v[i], at(p, i)));
        });
        opt(j, "body", ptr, [&](const json& v, const std::string& p) { d.body = parse_body(v, p); });
        opt(j, "label", ptr, [&](const json& v, const std::string& p) { d.label = parse_label(v, p); });
        opt(j, "button", ptr, [&](const json& v, const std::string& p) { d.button = parse_button(v, p); });
        opt(j, "animator", ptr, [&](const json& v, const std::string& p) { d.animator = parse_animator(v, p); });
        opt(j, "audio", ptr, [&](const json& v, const std::string& p) { d.audio = parse_audio(v, p); });
        opt(j, "listener", ptr, [&](const json& v, const std::string& p) {
            bool enabled = true;
            if (is_object(v, p)) {
                check_keys(v, p, {"enabled"});
                opt(v, "enabled", p, [&](const json& e, const std::string& ep) { read_bool(e, ep, enabled); });
            }
            d.listener = enabled;
        });
        opt(j, "camera", ptr, [&](const json& v, const std::string& p) { d.camera = parse_camera(v, p); });
        opt(j, "behaviours", ptr, [&](const json& v, const std::string& p) {
            if (!v.is_array()) return error(p, "expected a list of behaviours");
            for (std::size_t i = 0; i < v.size(); ++i) d.behaviours.push_back(parse_behaviour_class(v[i], at(p, i)));
        });
        opt(j, "children", ptr, [&](const json& v, const std::string& p) {
            if (!v.is_array()) return error(p, "expected a list of objects");
            d.children.resize(v.size());
            for (std::size_t i = 0; i < v.size(); ++i) parse_object(v[i], at(p, i), d.children[i]);
        });
    }

    SpriteDesc parse_sprite(const json& j, const std::string& ptr) {
        SpriteDesc s;
        if (!is_object(j, ptr)) return s;
        check_keys(j, ptr, {"shape", "size", "radius", "points", "color", "gradient", "outline", "order", "enabled"});
        opt(j, "shape", ptr, [&](const json& v, const std::string& p) {
            std::string shape;
            if (!read_string(v, p, shape)) return;
            if (shape == "rect") s.shape = ShapeKind::Rect;
            else if (shape == "rounded") s.shape = ShapeKind::RoundedRect;
            else if (shape == "circle") s.shape = ShapeKind::Circle;
            else if (shape == "polygon") s.shape = ShapeKind::Polygon;
            else if (shape == "capsule") s.shape = ShapeKind::Capsule;
            else error(p, "unknown shape " + in_quotes(shape));
        });
        opt(j, "size", ptr, [&](const json& v, const std::string& p) { read_vec2(v, p, s.size); });
        opt(j, "radius", ptr, [&](const json& v, const std::string& p) { read_float(v, p, s.radius); });
        opt(j, "points", ptr, [&](const json& v, const std::string& p) { read_points(v, p, s.points); });
        opt(j, "color", ptr, [&](const json& v, const std::string& p) { read_color(v, p, s.color, false); });
        opt(j, "gradient", ptr, [&](const json& v, const std::string& p) {
            s.has_gradient = read_color(v, p, s.gradient, false);
        });
        opt(j, "outline", ptr, [&](const json& v, const std::string& p) {
            if (!is_object(v, p)) return;
            check_keys(v, p, {"color", "width"});
            s.outline_width = 0.04f;
            opt(v, "color", p, [&](const json& e, const std::string& ep) { read_color(e, ep, s.outline, false); });
            opt(v, "width", p, [&](const json& e, const std::string& ep) { read_float(e, ep, s.outline_width); });
        });
        opt(j, "order", ptr, [&](const json& v, const std::string& p) { read_int(v, p, s.order); });
        opt(j, "enabled", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, s.enabled); });
        if (s.shape == ShapeKind::Polygon && s.points.size() < 3) error(ptr, "a polygon sprite needs 3 or more points");
        return s;
    }

    ColliderDesc parse_collider(const json& j, const std::string& ptr) {
        ColliderDesc c;
        if (!is_object(j, ptr)) return c;
        std::string shape;
        if (auto it = j.find("shape"); it == j.end()) {
            error(ptr, "a collider needs a \"shape\"");
            return c;
        } else if (!read_string(*it, at(ptr, "shape"), shape)) {
            return c;
        }
        const std::string shape_ptr = at(ptr, "shape");
        if (shape == "circle") {
            c.shape = ColliderShape::Circle;
            check_keys(j, ptr, {"shape", "radius", "offset", "friction", "restitution", "density"});
        } else if (shape == "box") {
            c.shape = ColliderShape::Box;
            check_keys(j, ptr, {"shape", "size", "offset", "angle", "friction", "restitution", "density"});
        } else if (shape == "polygon") {
            c.shape = ColliderShape::Polygon;
            check_keys(j, ptr, {"shape", "points", "friction", "restitution", "density"});
        } else if (shape == "edge") {
            c.shape = ColliderShape::Edge;
            check_keys(j, ptr, {"shape", "points", "loop", "friction", "restitution", "density"});
        } else {
            error(shape_ptr, "unknown collider shape " + in_quotes(shape));
            return c;
        }
        opt(j, "radius", ptr, [&](const json& v, const std::string& p) {
            if (read_float(v, p, c.radius) && !(c.radius > 0)) error(p, "a radius must be above 0");
        });
        opt(j, "size", ptr, [&](const json& v, const std::string& p) {
            if (read_vec2(v, p, c.size) && !(c.size.x > 0 && c.size.y > 0)) error(p, "a size must be above 0");
        });
        opt(j, "offset", ptr, [&](const json& v, const std::string& p) { read_vec2(v, p, c.offset); });
        opt(j, "angle", ptr, [&](const json& v, const std::string& p) { read_float(v, p, c.angle); });
        opt(j, "points", ptr, [&](const json& v, const std::string& p) { read_points(v, p, c.points); });
        opt(j, "loop", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, c.loop); });
        opt(j, "friction", ptr, [&](const json& v, const std::string& p) { read_float(v, p, c.friction); });
        opt(j, "restitution", ptr, [&](const json& v, const std::string& p) { read_float(v, p, c.restitution); });
        opt(j, "density", ptr, [&](const json& v, const std::string& p) { read_float(v, p, c.density); });
        if (c.shape == ColliderShape::Polygon && (c.points.size() < 3 || c.points.size() > 8))
            error(ptr, "a polygon collider needs 3 to 8 points");
        if (c.shape == ColliderShape::Edge && c.points.size() < 2) error(ptr, "an edge collider needs 2 or more points");
        return c;
    }

    BodyDesc parse_body(const json& j, const std::string& ptr) {
        BodyDesc b;
        if (!is_object(j, ptr)) return b;
        check_keys(j, ptr, {"type", "gravity_scale", "simulated", "fixed_rotation", "bullet", "linear_damping",
                            "angular_damping"});
        opt(j, "type", ptr, [&](const json& v, const std::string& p) {
            std::string type;
            if (!read_string(v, p, type)) return;
            if (type == "dynamic") b.type = BodyType::Dynamic;
            else if (type == "kinematic") b.type = BodyType::Kinematic;
            else if (type == "static") b.type = BodyType::Static;
            else error(p, "unknown body type " + in_quotes(type));
        });
        opt(j, "gravity_scale", ptr, [&](const json& v, const std::string& p) { read_float(v, p, b.gravity_scale); });
        opt(j, "simulated", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, b.simulated); });
        opt(j, "fixed_rotation", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, b.fixed_rotation); });
        opt(j, "bullet", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, b.bullet); });
        opt(j, "linear_damping", ptr, [&](const json& v, const std::string& p) { read_float(v, p, b.linear_damping); });
        opt(j, "angular_damping", ptr,
            [&](const json& v, const std::string& p) { read_float(v, p, b.angular_damping); });
        return b;
    }

    LabelDesc parse_label(const json& j, const std::string& ptr) {
        LabelDesc l;
        if (!is_object(j, ptr)) return l;
        check_keys(j, ptr, {"text", "size", "color", "align", "bold", "order"});
        opt(j, "text", ptr, [&](const json& v, const std::string& p) { read_string(v, p, l.text); });
        opt(j, "size", ptr, [&](const json& v, const std::string& p) { read_float(v, p, l.size); });
        opt(j, "color", ptr, [&](const json& v, const std::string& p) { read_color(v, p, l.color, false); });
        opt(j, "align", ptr, [&](const json& v, const std::string& p) {
            std::string align;
            if (!read_string(v, p, align)) return;
            if (align == "center") l.align = TextAlign::Center;
            else if (align == "left") l.align = TextAlign::Left;
            else if (align == "right") l.align = TextAlign::Right;
            else error(p, "unknown alignment " + in_quotes(align));
        });
        opt(j, "bold", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, l.bold); });
        opt(j, "order", ptr, [&](const json& v, const std::string& p) { read_int(v, p, l.order); });
        return l;
    }

    ButtonDesc parse_button(const json& j, const std::string& ptr) {
        ButtonDesc b;
        if (!is_object(j, ptr)) return b;
        check_keys(j, ptr, {"size", "interactable", "on_click"});
        opt(j, "size", ptr, [&](const json& v, const std::string& p) { read_vec2(v, p, b.size); });
        opt(j, "interactable", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, b.interactable); });
        // on_click is read in the second pass, when every path can be resolved.
        return b;
    }

    AnimatorDesc parse_animator(const json& j, const std::string& ptr) {
        AnimatorDesc a;
        if (!is_object(j, ptr)) return a;
        check_keys(j, ptr, {"default", "states"});
        opt(j, "default", ptr, [&](const json& v, const std::string& p) { read_string(v, p, a.default_state); });
        opt(j, "states", ptr, [&](const json& v, const std::string& p) {
            if (!is_object(v, p)) return;
            for (auto it = v.begin(); it != v.end(); ++it) a.states[it.key()] = parse_state(*it, at(p, it.key()));
        });
        if (!a.default_state.empty() && !a.states.count(a.default_state))
            error(at(ptr, "default"), "no state named " + in_quotes(a.default_state));
        return a;
    }

    AnimState parse_state(const json& j, const std::string& ptr) {
        AnimState s;
        if (!is_object(j, ptr)) return s;
        check_keys(j, ptr, {"duration", "loop", "keys"});
        opt(j, "duration", ptr, [&](const json& v, const std::string& p) {
            if (read_float(v, p, s.duration) && !(s.duration > 0)) error(p, "a duration must be above 0");
        });
        opt(j, "loop", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, s.loop); });
        opt(j, "keys", ptr, [&](const json& v, const std::string& p) {
            if (!v.is_array()) return error(p, "expected a list of keys");
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string kp = at(p, i);
                if (!is_object(v[i], kp)) continue;
                check_keys(v[i], kp, {"t", "offset", "scale", "alpha", "rotation"});
                AnimKey k;
                opt(v[i], "t", kp, [&](const json& e, const std::string& ep) { read_float(e, ep, k.t); });
                opt(v[i], "offset", kp, [&](const json& e, const std::string& ep) {
                    Vec2 o;
                    if (read_vec2(e, ep, o)) k.offset = o;
                });
                auto number = [&](const char* key, std::optional<float>& out) {
                    opt(v[i], key, kp, [&](const json& e, const std::string& ep) {
                        float f = 0;
                        if (read_float(e, ep, f)) out = f;
                    });
                };
                number("scale", k.scale);
                number("alpha", k.alpha);
                number("rotation", k.rotation);
                s.keys.push_back(k);
            }
        });
        std::stable_sort(s.keys.begin(), s.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
        return s;
    }

    AudioDesc parse_audio(const json& j, const std::string& ptr) {
        AudioDesc a;
        if (!is_object(j, ptr)) return a;
        check_keys(j, ptr, {"sound", "volume", "loop", "play_on_awake"});
        if (auto it = j.find("sound"); it == j.end()) {
            error(ptr, "an audio source needs a \"sound\"");
        } else if (read_string(*it, at(ptr, "sound"), a.sound) && !sounds_.count(a.sound)) {
            error(at(ptr, "sound"), sounds_known_ ? "unknown sound " + in_quotes(a.sound)
                                                  : "unknown sound " + in_quotes(a.sound) + " (there is no sounds.json)");
        }
        opt(j, "volume", ptr, [&](const json& v, const std::string& p) { read_float(v, p, a.volume); });
        opt(j, "loop", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, a.loop); });
        opt(j, "play_on_awake", ptr, [&](const json& v, const std::string& p) { read_bool(v, p, a.play_on_awake); });
        return a;
    }

    CameraDesc parse_camera(const json& j, const std::string& ptr) {
        CameraDesc c;
        if (!is_object(j, ptr)) return c;
        check_keys(j, ptr, {"size", "background", "background_bottom"});
        opt(j, "size", ptr, [&](const json& v, const std::string& p) {
            if (read_float(v, p, c.size) && !(c.size > 0)) error(p, "a camera size must be above 0");
        });
        opt(j, "background", ptr, [&](const json& v, const std::string& p) {
            Color col;
            if (read_color(v, p, col, false)) c.background = col;
        });
        opt(j, "background_bottom", ptr, [&](const json& v, const std::string& p) {
            Color col;
            if (read_color(v, p, col, false)) c.background_bottom = col;
        });
        return c;
    }

    BehaviourDesc parse_behaviour_class(const json& j, const std::string& ptr) {
        BehaviourDesc b;
        if (!is_object(j, ptr)) return b;
        check_keys(j, ptr, {"class", "fields"});
        std::string name;
        if (auto it = j.find("class"); it == j.end()) {
            error(ptr, "a behaviour needs a \"class\"");
        } else if (read_string(*it, at(ptr, "class"), name)) {
            b.cls = Registry::instance().find(name);
            if (!b.cls) error(at(ptr, "class"), "unknown behaviour class " + in_quotes(name));
        }
        if (auto it = j.find("fields"); it != j.end() && !it->is_object()) error(at(ptr, "fields"), "expected an object");
        return b;
    }

    // ---- pass 2: fields and button bindings, once the tree is complete ----

    void parse_refs(const json& j, const std::string& ptr, ObjectDesc& d, const Scope& scope) {
        if (!j.is_object()) return;
        if (auto it = j.find("behaviours"); it != j.end() && it->is_array()) {
            for (std::size_t i = 0; i < it->size() && i < d.behaviours.size(); ++i) {
                const json& bj = (*it)[i];
                BehaviourDesc& b = d.behaviours[i];
                if (!bj.is_object() || !b.cls) continue;
                auto fields = bj.find("fields");
                if (fields == bj.end() || !fields->is_object()) continue;
                const std::string fptr = at(at(at(ptr, "behaviours"), i), "fields");
                for (auto f = fields->begin(); f != fields->end(); ++f) {
                    const FieldInfo* info = b.cls->field(f.key());
                    if (!info) {
                        error(at(fptr, f.key()), "class " + b.cls->name + " has no field " + in_quotes(f.key()));
                        continue;
                    }
                    FieldDesc fd;
                    fd.info = info;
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
            for (std::size_t i = 0; i < it->size() && i < d.children.size(); ++i)
                parse_refs((*it)[i], at(at(ptr, "children"), i), d.children[i], scope);
        }
    }

    // Resolves a path to exactly one object of the scope.
    const ObjectDesc* resolve(const std::string& path, const std::string& ptr, const Scope& scope, Locator& out) {
        struct Candidate {
            const ObjectDesc* obj;
            std::vector<int> steps;
        };
        std::vector<Candidate> cands;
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
        out.steps = cands[0].steps;
        return cands[0].obj;
    }

    bool has_component(const ObjectDesc& o, FieldKind kind) {
        switch (kind) {
            case FieldKind::Sprite: return o.sprite.has_value();
            case FieldKind::Body: return o.body.has_value() || !o.colliders.empty();
            case FieldKind::Label: return o.label.has_value();
            case FieldKind::Button: return o.button.has_value();
            case FieldKind::Animator: return o.animator.has_value();
            case FieldKind::AudioSource: return o.audio.has_value();
            case FieldKind::AudioListener: return o.listener.has_value();
            case FieldKind::Camera: return o.camera.has_value();
            default: return true;
        }
    }

    // Whether any behaviour of `o` is of the class a behaviour field accepts.
    bool carries_accepted(const ObjectDesc& o, const FieldInfo& info) {
        for (auto& b : o.behaviours) {
            if (!b.cls) continue;
            auto& proto = prototypes_[b.cls];
            if (!proto) proto = b.cls->create();
            if (info.accepts && info.accepts(*proto)) return true;
        }
        return false;
    }

    bool check_template(const std::string& id, const std::string& ptr) {
        if (template_ids_.count(id)) return true;
        error(ptr, "unknown template " + in_quotes(id));
        return false;
    }

    bool parse_field(const json& v, const std::string& ptr, const FieldInfo& info, FieldDesc& fd, const Scope& scope) {
        const std::string expects = "field " + info.name + " expects a " + to_string(info.kind);
        auto wrong = [&] {
            error(ptr, expects);
            return false;
        };
        FieldValue& val = fd.value;
        switch (info.kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) return wrong();
                val.b = v.get<bool>();
                return true;
            case FieldKind::Int:
                if (!v.is_number_integer()) return wrong();
                val.i = v.get<int>();
                return true;
            case FieldKind::Float:
                if (!v.is_number()) return wrong();
                val.f = v.get<float>();
                return true;
            case FieldKind::String:
                if (!v.is_string()) return wrong();
                val.s = v.get<std::string>();
                return true;
            case FieldKind::Vec2: {
                float n[2] = {0, 0};
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return wrong();
                n[0] = v[0].get<float>();
                n[1] = v[1].get<float>();
                val.v2 = {n[0], n[1]};
                return true;
            }
            case FieldKind::Vec3: {
                if (!v.is_array() || v.size() < 2 || v.size() > 3 ||
                    !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); }))
                    return wrong();
                val.v3 = {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : 0.0f};
                return true;
            }
            case FieldKind::Color:
                if (v.is_string()) {
                    auto c = parse_hex_color(v.get<std::string>());
                    if (!c) return wrong();
                    val.color = *c;
                    return true;
                }
                if (v.is_array() && (v.size() == 3 || v.size() == 4) &&
                    std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); })) {
                    val.color = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                                 v.size() > 3 ? v[3].get<float>() : 1.0f};
                    return true;
                }
                return wrong();
            case FieldKind::Template:
                if (v.is_null()) {
                    fd.none = true;
                    return true;
                }
                if (!v.is_string()) return wrong();
                fd.template_id = v.get<std::string>();
                return check_template(fd.template_id, ptr);
            case FieldKind::TemplateList: {
                if (!v.is_array()) return wrong();
                bool ok = true;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_string()) {
                        error(at(ptr, i), "expected a template id");
                        ok = false;
                        continue;
                    }
                    fd.template_ids.push_back(v[i].get<std::string>());
                    ok = check_template(fd.template_ids.back(), at(ptr, i)) && ok;
                }
                return ok;
            }
            case FieldKind::ObjectList: {
                if (!v.is_array()) return wrong();
                bool ok = true;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_string()) {
                        error(at(ptr, i), "expected a path");
                        ok = false;
                        continue;
                    }
                    Locator loc;
                    if (resolve(v[i].get<std::string>(), at(ptr, i), scope, loc)) fd.targets.push_back(loc);
                    else ok = false;
                }
                return ok;
            }
            default: {
                // An object, a component of one, or a behaviour on one.
                if (v.is_null()) {
                    fd.none = true;
                    return true;
                }
                if (!v.is_string()) return wrong();
                const std::string path = v.get<std::string>();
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
        }
    }

    bool parse_binding(const json& j, const std::string& ptr, BindingDesc& bd, const Scope& scope) {
        if (!is_object(j, ptr)) return false;
        check_keys(j, ptr, {"target", "call", "set_active"});
        std::string target_path;
        auto t = j.find("target");
        if (t == j.end()) {
            error(ptr, "a binding needs a \"target\"");
            return false;
        }
        if (!read_string(*t, at(ptr, "target"), target_path)) return false;
        const ObjectDesc* target = resolve(target_path, at(ptr, "target"), scope, bd.target);
        const bool has_call = j.contains("call"), has_set = j.contains("set_active");
        if (has_call == has_set) {
            error(ptr, "a binding has either \"call\" or \"set_active\"");
            return false;
        }
        if (has_set) {
            bd.is_call = false;
            return read_bool(j["set_active"], at(ptr, "set_active"), bd.value) && target;
        }
        const std::string cptr = at(ptr, "call");
        std::string call;
        if (!read_string(j["call"], cptr, call)) return false;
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
        if (!target) return false;
        const bool carries = std::any_of(target->behaviours.begin(), target->behaviours.end(),
                                         [&](const BehaviourDesc& b) { return b.cls == bd.cls; });
        if (!carries) {
            error(cptr, "object " + in_quotes(target_path) + " carries no " + cls);
            return false;
        }
        return true;
    }

private:
    std::vector<ContentError>& errors_;
    const std::set<std::string>& template_ids_;
    const std::set<std::string>& sounds_;
    bool sounds_known_;
    std::map<const ClassInfo*, std::shared_ptr<Behaviour>> prototypes_;
};

std::optional<json> read_json(const std::filesystem::path& path, const std::string& file,
                              std::vector<ContentError>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back({file, "", "cannot read the file"});
        return std::nullopt;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        return json::parse(buf.str());
    } catch (const json::parse_error& e) {
        errors.push_back({file, "", std::string("not valid JSON: ") + e.what()});
        return std::nullopt;
    }
}

std::vector<std::filesystem::path> json_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string expected_scene_file(int index, const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), ' ', '_');
    char num[16];
    std::snprintf(num, sizeof num, "%02d", index);
    return std::string(num) + "_" + n + ".json";
}

}  // namespace

std::shared_ptr<Content> load_content(const std::filesystem::path& content_dir, std::vector<ContentError>& errors) {
    const std::size_t errors_before = errors.size();
    auto content = std::make_shared<Content>();
    std::error_code ec;
    if (!std::filesystem::is_directory(content_dir, ec)) {
        errors.push_back({content_dir.string(), "", "no such content directory"});
        return nullptr;
    }

    bool sounds_known = false;
    const auto sounds_path = content_dir / "sounds.json";
    if (std::filesystem::exists(sounds_path, ec)) {
        sounds_known = true;
        if (auto j = read_json(sounds_path, "sounds.json", errors)) {
            if (!j->is_object()) {
                errors.push_back({"sounds.json", "", "expected an object of sounds by name"});
            } else {
                for (auto it = j->begin(); it != j->end(); ++it) content->sounds.insert(it.key());
            }
        }
    }

    const auto template_files = json_files(content_dir / "templates");
    std::set<std::string> template_ids;
    for (auto& p : template_files) template_ids.insert(p.stem().string());

    Checker checker(errors, template_ids, content->sounds, sounds_known);

    for (auto& p : template_files) {
        const std::string file = "templates/" + p.filename().string();
        checker.file = file;
        auto j = read_json(p, file, errors);
        if (!j) continue;
        TemplateDesc t;
        t.id = p.stem().string();
        t.file = file;
        checker.parse_object(*j, "", t.root);
        auto& stored = content->templates[t.id] = std::move(t);
        checker.parse_refs(*j, "", stored.root, Scope{nullptr, &stored.root});
    }

    std::map<std::string, std::string> file_of_name;
    for (auto& p : json_files(content_dir / "scenes")) {
        const std::string file = "scenes/" + p.filename().string();
        checker.file = file;
        auto j = read_json(p, file, errors);
        if (!j) continue;
        if (!checker.is_object(*j, "")) continue;
        checker.check_keys(*j, "", {"name", "index", "objects"});
        SceneDesc s;
        s.file = file;
        bool named = false, indexed = false;
        if (auto it = j->find("name"); it == j->end()) checker.error("", "a scene needs a \"name\"");
        else named = checker.read_string(*it, "/name", s.name);
        if (auto it = j->find("index"); it == j->end()) checker.error("", "a scene needs an \"index\"");
        else if ((indexed = checker.read_int(*it, "/index", s.index)) && s.index < 0) {
            checker.error("/index", "a build index is 0 or more");
            indexed = false;
        }
        if (named && indexed) {
            const std::string expected = expected_scene_file(s.index, s.name);
            if (p.filename().string() != expected)
                checker.error("", "the file of scene " + std::to_string(s.index) + " " + in_quotes(s.name) +
                                      " must be named " + expected);
            if (auto other = content->scenes.find(s.index); other != content->scenes.end())
                checker.error("/index", "build index " + std::to_string(s.index) + " is also used by " +
                                            other->second.file);
            if (auto other = file_of_name.find(s.name); other != file_of_name.end())
                checker.error("/name", "scene name " + in_quotes(s.name) + " is also used by " + other->second);
            file_of_name.emplace(s.name, file);
        }
        const json* objects = nullptr;
        if (auto it = j->find("objects"); it != j->end()) {
            if (!it->is_array()) checker.error("/objects", "expected a list of objects");
            else objects = &*it;
        }
        if (objects) {
            s.objects.resize(objects->size());
            for (std::size_t i = 0; i < objects->size(); ++i)
                checker.parse_object((*objects)[i], at("/objects", i), s.objects[i]);
        }
        if (!indexed || content->scenes.count(s.index)) continue;
        auto& stored = content->scenes[s.index] = std::move(s);
        if (objects) {
            Scope scope{&stored.objects, nullptr};
            for (std::size_t i = 0; i < objects->size(); ++i)
                checker.parse_refs((*objects)[i], at("/objects", i), stored.objects[i], scope);
        }
    }

    if (errors.size() != errors_before) return nullptr;
    return content;
}

}  // namespace bankshot::engine
