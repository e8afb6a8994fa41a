// The parsed, checked content: scenes, templates and sound names as plain
// descriptions; scenes and spawned copies are built from these.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/boxed.hpp"
#include "engine/draw_list.hpp"
#include "platform/registry.hpp"
#include "platform/types.hpp"

namespace bankshot::engine {

struct ContentError;

// Where a reference points: child indices from the scene's root list (first
// index picks the root) or, inside a template, from the template's root
// (empty is the root itself).
struct Locator {
    std::vector<int> steps;
};

struct SpriteDesc {
    ShapeKind shape = ShapeKind::Rect;
    Vec2 size{1.0f, 1.0f};
    float radius = 0.1f;
    std::vector<Vec2> points;
    Color color;
    bool has_gradient = false;
    Color gradient;
    float outline_width = 0.0f;
    Color outline{0.0f, 0.0f, 0.0f, 1.0f};
    int order = 0;
    bool enabled = true;
};

enum class ColliderShape { Circle, Box, Polygon, Edge };

struct ColliderDesc {
    ColliderShape shape = ColliderShape::Box;
    float radius = 0.5f;
    Vec2 size{1.0f, 1.0f};
    Vec2 offset;
    float angle = 0.0f;  // degrees
    std::vector<Vec2> points;
    bool loop = false;
    float friction = 0.4f;
    float restitution = 0.0f;
    float density = 1.0f;
};

enum class BodyType { Static, Kinematic, Dynamic };

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    float gravity_scale = 1.0f;
    bool simulated = true;
    bool fixed_rotation = false;
    bool bullet = false;
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
};

struct LabelDesc {
    std::string text;
    float size = 0.5f;
    Color color;
    TextAlign align = TextAlign::Center;
    bool bold = false;
    int order = 10;
};

struct BindingDesc {
    Locator target;
    bool is_call = true;
    const ClassInfo* cls = nullptr;      // call
    const OperationInfo* op = nullptr;   // call
    std::string class_operation;         // "Class.op", for Engine::press
    bool value = true;                   // set_active
};

struct ButtonDesc {
    Vec2 size{1.0f, 1.0f};
    bool interactable = true;
    bool back = false;  // the platform's back action (Esc) presses it
    int pick = 0;       // 1..9: the number key that presses it; Tab steps through them
    bool focus = false; // the keys' focus starts here when its screen or panel comes up
    std::vector<BindingDesc> on_click;
};

struct AnimKey {
    float t = 0.0f;
    std::optional<Vec2> offset;
    std::optional<float> scale;
    std::optional<float> alpha;
    std::optional<float> rotation;
};

struct AnimState {
    float duration = 1.0f;
    bool loop = false;
    std::vector<AnimKey> keys;  // sorted by t
};

struct AnimatorDesc {
    std::string default_state;
    std::map<std::string, AnimState> states;
};

struct AudioDesc {
    std::string sound;
    float volume = 1.0f;
    bool loop = false;
    bool play_on_awake = false;
};

struct CameraDesc {
    float size = 5.0f;
    std::optional<Color> background;
    std::optional<Color> background_bottom;
};

// A plain field's value (only the member of its kind is meaningful): what
// the game's FieldValue holds for plain kinds, without room for references.
struct PlainValue {
    bool b = false;
    int i = 0;
    float f = 0.0f;
    Vec2 v2;
    Vec3 v3;
    Color color;
    std::string s;
};

// One field as content sets it; references stay locators until a scene or
// copy is built.
struct FieldDesc {
    const FieldInfo* info = nullptr;
    PlainValue value;                    // plain kinds
    bool none = false;                   // null reference
    Locator target;                      // object, component and behaviour kinds
    std::vector<Locator> targets;        // object list
    std::string template_id;             // template
    std::vector<std::string> template_ids;  // template list
};

struct BehaviourDesc {
    const ClassInfo* cls = nullptr;
    std::vector<FieldDesc> fields;
};

struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position;
    Vec3 euler;
    std::optional<SpriteDesc> sprite;
    std::vector<ColliderDesc> colliders;
    std::optional<BodyDesc> body;
    Boxed<LabelDesc> label;
    Boxed<ButtonDesc> button;
    Boxed<AnimatorDesc> animator;
    Boxed<AudioDesc> audio;
    std::optional<bool> listener;  // enabled flag
    Boxed<CameraDesc> camera;
    bool aim_keys = false;  // while shown, the keys and the gamepad aim as a drag would
    std::vector<BehaviourDesc> behaviours;
    std::vector<ObjectDesc> children;
};

struct SceneDesc {
    std::string file;
    std::vector<std::string> sources;  // the files it is made of: its own, then the parts it uses
    std::string name;
    int index = -1;
    std::vector<ObjectDesc> objects;
};

struct TemplateDesc {
    std::string id;
    std::string file;
    std::vector<std::string> sources;
    ObjectDesc root;
};

// All of the content at once, as the full check reads it.
struct Content {
    std::map<int, std::shared_ptr<const SceneDesc>> scenes;               // by build index
    std::map<std::string, std::shared_ptr<const TemplateDesc>> templates;  // by id
    std::set<std::string> sounds;

    const SceneDesc* scene(int index) const;
    const SceneDesc* scene(const std::string& name) const;
};

// Reads content_dir/scenes, content_dir/templates, content_dir/parts (which
// scenes and templates instance) and content_dir/sounds.json: every file,
// every mistake. Null, with every mistake appended, when anything is wrong.
std::shared_ptr<Content> load_content(const std::string& content_dir, std::vector<ContentError>& errors);

// A scene as the game loads it: its description and the templates that it,
// and those templates, name. Objects built from it keep it alive.
struct LoadedScene {
    std::shared_ptr<const SceneDesc> scene;
    std::map<std::string, std::shared_ptr<const TemplateDesc>> templates;
};

// The content as the game uses it. Opening it lists the scene files only (a
// scene's build index and name are in its file name); a scene is read,
// expanded and checked, with the parts and templates it uses, when it is
// loaded. Only the last scene loaded stays parsed, for loading it again.
class ContentLibrary {
public:
    // False, with the mistake appended, when `content_dir` is no directory.
    bool open(const std::string& content_dir, std::vector<ContentError>& errors);

    bool has_scene(int index) const { return scene_files_.count(index) != 0; }
    // The build indices whose file names carry `name`, in order; reading the
    // scene tells whether it is really so named.
    std::vector<int> indices_named(const std::string& name) const;
    // Null when there is no such scene (nothing appended) or when it has
    // mistakes (all of them appended, as the full check words them).
    std::shared_ptr<const LoadedScene> load(int index, std::vector<ContentError>& errors);

private:
    std::string dir_;
    // File names in scenes/ by build index; more than one is a mistake. Names,
    // not paths: a path keeps each of its parts as a path of its own.
    std::map<int, std::vector<std::string>> scene_files_;
    // The scenes loaded last, newest first: loading one of them again (the
    // win screen after every level) takes it as it was read. A new reading
    // of the content (load_content) starts with none.
    std::vector<std::shared_ptr<const LoadedScene>> recent_;
    // sounds.json as read by open: the names audio may use, whether there is
    // such a list, and its mistakes.
    std::set<std::string> sounds_;
    bool sounds_known_ = false;
    std::vector<ContentError> sound_mistakes_;
};

// "#RRGGBB" or "#RRGGBBAA".
std::optional<Color> parse_hex_color(const std::string& text);

}  // namespace bankshot::engine
