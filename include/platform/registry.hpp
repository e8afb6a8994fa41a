// The registry through which the engine creates behaviours named in content
// files, fills their fields and calls their operations. Each behaviour fills
// in its own entry next to its code:
//
//   BANKSHOT_REGISTER(PlayerController) {
//       c.field("Ballamount", &PlayerController::balls_per_launch);
//       c.field("InputInstance", &PlayerController::aim_input);
//       c.op("SomeButtonOperation", &PlayerController::SomeButtonOperation);
//       c.reset([] { PlayerController::shared = {}; });  // its class-wide fields
//   }
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/drawing.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"
#include "platform/types.hpp"
#include "platform/ui.hpp"

namespace bankshot {

enum class FieldKind {
    Bool, Int, Float, String, Vec2, Vec3, Color,
    Object,        // any object of the scene
    Template,      // a template by name
    Sprite, Body, Label, Button, Animator, AudioSource, AudioListener, Camera,  // an object with that component
    Behaviour,     // an object carrying a behaviour of the field's class
    ObjectList, TemplateList,
};

inline const char* to_string(FieldKind kind);

// A field's value as content gives it, with references already resolved by
// the engine. Only the member that matches the field's kind is meaningful.
struct FieldValue {
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    Vec2 v2;
    Vec3 v3;
    Color color;
    Object object;                         // Object, component kinds
    Template tmpl;                         // Template
    std::shared_ptr<Behaviour> behaviour;  // Behaviour
    std::vector<Object> objects;           // ObjectList
    std::vector<Template> templates;       // TemplateList
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    // For FieldKind::Behaviour: whether a behaviour is of the field's class.
    bool (*accepts)(const Behaviour&) = nullptr;
    const char* behaviour_class = "";  // the C++ type name, for messages
    std::function<void(Behaviour&, const FieldValue&)> set;
};

struct OperationInfo {
    std::string name;
    std::function<void(Behaviour&)> call;
};

struct ClassInfo {
    std::string name;
    const std::type_info* type = nullptr;
    std::function<std::shared_ptr<Behaviour>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::function<void()> reset_class_fields;
    // Whether the class has its own per-frame, fixed-step and collision
    // calls; the engine leaves out the empty defaults of the others.
    bool has_update = true;
    bool has_fixed_update = true;
    bool has_collision_begin = true;

    const FieldInfo* field(std::string_view n) const {
        for (auto& f : fields) if (f.name == n) return &f;
        return nullptr;
    }
    const OperationInfo* operation(std::string_view n) const {
        for (auto& o : operations) if (o.name == n) return &o;
        return nullptr;
    }
};

class Registry {
public:
    static Registry& instance() {
        static Registry registry;
        return registry;
    }
    void add(ClassInfo info) { classes_.push_back(std::move(info)); }
    const ClassInfo* find(std::string_view name) const {
        for (auto& c : classes_) if (c.name == name) return &c;
        return nullptr;
    }
    const ClassInfo* find(const std::type_info& type) const {
        for (auto& c : classes_) if (*c.type == type) return &c;
        return nullptr;
    }
    const std::vector<ClassInfo>& classes() const { return classes_; }

    // A scene the game loads: by build index, and by name too when `name`
    // is not empty. The content check names each one the content lacks.
    struct SceneNeed {
        int index = 0;
        std::string name;
        std::string what;  // "the store", for the message
    };
    void need_scene(SceneNeed need) { scenes_.push_back(std::move(need)); }
    const std::vector<SceneNeed>& needed_scenes() const { return scenes_; }

    // Puts every class-wide field back to its start value. Only tests call it.
    void reset_class_fields() const {
        for (auto& c : classes_) if (c.reset_class_fields) c.reset_class_fields();
    }

private:
    std::vector<ClassInfo> classes_;
    std::vector<SceneNeed> scenes_;
};

inline void reset_class_fields() { Registry::instance().reset_class_fields(); }

namespace detail {

template <class M> struct FieldTraits;  // no entry: not a field type content can set

#define BANKSHOT_PLAIN_FIELD(Type, Kind, member)                               \
    template <> struct FieldTraits<Type> {                                     \
        static constexpr FieldKind kind = FieldKind::Kind;                     \
        static void assign(Type& out, const FieldValue& v) { out = v.member; } \
    };
BANKSHOT_PLAIN_FIELD(bool, Bool, b)
BANKSHOT_PLAIN_FIELD(int, Int, i)
BANKSHOT_PLAIN_FIELD(float, Float, f)
BANKSHOT_PLAIN_FIELD(std::string, String, s)
BANKSHOT_PLAIN_FIELD(bankshot::Vec2, Vec2, v2)
BANKSHOT_PLAIN_FIELD(bankshot::Vec3, Vec3, v3)
BANKSHOT_PLAIN_FIELD(bankshot::Color, Color, color)
BANKSHOT_PLAIN_FIELD(bankshot::Object, Object, object)
BANKSHOT_PLAIN_FIELD(bankshot::Template, Template, tmpl)
BANKSHOT_PLAIN_FIELD(std::vector<bankshot::Object>, ObjectList, objects)
BANKSHOT_PLAIN_FIELD(std::vector<bankshot::Template>, TemplateList, templates)
#undef BANKSHOT_PLAIN_FIELD

#define BANKSHOT_COMPONENT_FIELD(Type, Kind, accessor)                                  \
    template <> struct FieldTraits<Type> {                                              \
        static constexpr FieldKind kind = FieldKind::Kind;                              \
        static void assign(Type& out, const FieldValue& v) { out = v.object.accessor(); } \
    };
BANKSHOT_COMPONENT_FIELD(bankshot::Sprite, Sprite, sprite)
BANKSHOT_COMPONENT_FIELD(bankshot::Body, Body, body)
BANKSHOT_COMPONENT_FIELD(bankshot::Label, Label, label)
BANKSHOT_COMPONENT_FIELD(bankshot::Button, Button, button)
BANKSHOT_COMPONENT_FIELD(bankshot::Animator, Animator, animator)
BANKSHOT_COMPONENT_FIELD(bankshot::AudioSource, AudioSource, audio)
BANKSHOT_COMPONENT_FIELD(bankshot::AudioListener, AudioListener, listener)
BANKSHOT_COMPONENT_FIELD(bankshot::Camera, Camera, camera)
#undef BANKSHOT_COMPONENT_FIELD

template <class T> struct FieldTraits<Ref<T>> {
    static constexpr FieldKind kind = FieldKind::Behaviour;
    static void assign(Ref<T>& out, const FieldValue& v) {
        out = Ref<T>(std::dynamic_pointer_cast<T>(v.behaviour));
    }
};

}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class M>
    ClassBuilder& field(std::string name, M T::*member) {
        using Traits = detail::FieldTraits<M>;
        FieldInfo f;
        f.name = std::move(name);
        f.kind = Traits::kind;
        if constexpr (Traits::kind == FieldKind::Behaviour) {
            using Target = std::remove_cvref_t<decltype(*std::declval<M>().get())>;
            f.accepts = [](const Behaviour& b) { return dynamic_cast<const Target*>(&b) != nullptr; };
            f.behaviour_class = typeid(Target).name();
        }
        f.set = [member](Behaviour& b, const FieldValue& v) {
            Traits::assign(static_cast<T&>(b).*member, v);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // One element of an array member, registered under its own name
    // (`level_2` ... `level_48` as elements of one array).
    template <class M, std::size_t N>
    ClassBuilder& element(std::string name, std::array<M, N> T::*member, std::size_t index) {
        using Traits = detail::FieldTraits<M>;
        static_assert(Traits::kind != FieldKind::Behaviour, "behaviour references are not array elements");
        FieldInfo f;
        f.name = std::move(name);
        f.kind = Traits::kind;
        f.set = [member, index](Behaviour& b, const FieldValue& v) {
            Traits::assign((static_cast<T&>(b).*member)[index], v);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    ClassBuilder& op(std::string name, void (T::*fn)()) {
        info_.operations.push_back({std::move(name), [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); }});
        return *this;
    }

    ClassBuilder& reset(std::function<void()> fn) {
        info_.reset_class_fields = std::move(fn);
        return *this;
    }

private:
    ClassInfo& info_;
};

template <class T>
bool register_class(const char* name, void (*describe)(ClassBuilder<T>&)) {
    ClassInfo info;
    info.name = name;
    info.type = &typeid(T);
    info.create = [] { return std::static_pointer_cast<Behaviour>(std::make_shared<T>()); };
    // A member that T (or a base between) overrides is named as one of that class.
    info.has_update = !std::is_same_v<decltype(&T::update), void (Behaviour::*)()>;
    info.has_fixed_update = !std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)()>;
    info.has_collision_begin = !std::is_same_v<decltype(&T::collision_begin), void (Behaviour::*)(Object)>;
    ClassBuilder<T> builder(info);
    describe(builder);
    // Kept for the whole run: no room left over from growing them.
    info.fields.shrink_to_fit();
    info.operations.shrink_to_fit();
    Registry::instance().add(std::move(info));
    return true;
}

inline const char* to_string(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::String: return "string";
        case FieldKind::Vec2: return "vector2";
        case FieldKind::Vec3: return "vector3";
        case FieldKind::Color: return "color";
        case FieldKind::Object: return "object";
        case FieldKind::Template: return "template";
        case FieldKind::Sprite: return "sprite";
        case FieldKind::Body: return "body";
        case FieldKind::Label: return "label";
        case FieldKind::Button: return "button";
        case FieldKind::Animator: return "animator";
        case FieldKind::AudioSource: return "audio source";
        case FieldKind::AudioListener: return "audio listener";
        case FieldKind::Camera: return "camera";
        case FieldKind::Behaviour: return "behaviour";
        case FieldKind::ObjectList: return "object list";
        case FieldKind::TemplateList: return "template list";
    }
    return "?";
}

}  // namespace bankshot

// Registers a behaviour class under its own name; the block that follows
// describes its fields, operations and class-wide reset, with `c` the builder.
#define BANKSHOT_REGISTER(T) BANKSHOT_REGISTER_AS(T, #T)

// The same under the name content gives the class, where that is not the C++
// name (`BANKSHOT_REGISTER_AS(Floor, "ground")`).
#define BANKSHOT_REGISTER_AS(T, content_name)                                            \
    static void bankshot_describe_##T(::bankshot::ClassBuilder<T>& c);                  \
    [[maybe_unused]] static const bool bankshot_registered_##T =                         \
        ::bankshot::register_class<T>(content_name, &bankshot_describe_##T);             \
    static void bankshot_describe_##T([[maybe_unused]] ::bankshot::ClassBuilder<T>& c)
