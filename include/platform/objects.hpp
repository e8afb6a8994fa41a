// Objects and scenes: the handles through which behaviours see the scene,
// the behaviour base class, the clock and the references between behaviours.
//
// Every handle here is a weak reference. Once its target has been destroyed,
// or has gone away with its scene, it reads as empty: queries return
// defaults and commands do nothing. Nothing dangles.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/sequence.hpp"
#include "platform/types.hpp"

namespace bankshot {

namespace detail {
struct Node;     // an object of a scene or a template; defined by the engine
class Access;    // the engine's way into behaviours

// A weak pointer that reads without taking a strong reference. The game runs
// on one thread, so a target that has not expired is there; weak_ptr::lock
// would cost an atomic compare-and-swap on every read, many times a step.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::weak_ptr<T> weak) : raw_(weak.lock().get()), weak_(std::move(weak)) {}
    WeakRef(const std::shared_ptr<T>& strong) : raw_(strong.get()), weak_(strong) {}
    // `raw` is what `weak` points at, known to the caller.
    WeakRef(std::weak_ptr<T> weak, T* raw) : raw_(raw), weak_(std::move(weak)) {}

    T* get() const { return weak_.expired() ? nullptr : raw_; }
    std::shared_ptr<T> lock() const { return weak_.lock(); }
    bool expired() const { return weak_.expired(); }
    const std::weak_ptr<T>& weak() const { return weak_; }
    template <class U>
    bool owner_before(const WeakRef<U>& other) const { return weak_.owner_before(other.weak()); }

private:
    T* raw_ = nullptr;
    std::weak_ptr<T> weak_;
};

// The kinds of handle: an object, a template, or one part of an object.
enum class Part : unsigned char {
    Object, Template, Sprite, Body, Label, Button, Animator, AudioSource, AudioListener, Camera
};

// The object a handle of kind `part` reads through: for Part::Object the
// object while it exists, for Part::Template the template, for a part the
// object while it exists and has that part; else null. The engine defines it.
Node* node_with(const WeakRef<Node>& node, Part part);

// What every handle is: a weak reference to an object, read as one kind.
template <Part P>
class Handle {
public:
    Handle() = default;
    explicit Handle(WeakRef<Node> node) : node_(std::move(node)) {}

    bool exists() const { return node() != nullptr; }
    explicit operator bool() const { return exists(); }

protected:
    Node* node() const { return node_with(node_, P); }

    WeakRef<Node> node_;

private:
    friend class Access;
};
}  // namespace detail

class Behaviour;
class World;
class Sprite;
class Body;
class Label;
class Button;
class Animator;
class AudioSource;
class AudioListener;
class Camera;
template <class T> class Ref;
template <class T> class Strong;

// exists() is false once destroyed (at once, not at the end of the frame)
// or gone with its scene.
class Object : public detail::Handle<detail::Part::Object> {
public:
    using Handle::Handle;

    std::string name() const;
    std::string tag() const;
    int layer() const;

    bool active_self() const;
    bool active_in_hierarchy() const;
    void set_active(bool active);

    Object parent() const;

    // World position; z is kept but plays no part in physics.
    Vec3 position() const;
    void set_position(Vec3 world);
    Vec3 local_position() const;
    void set_local_position(Vec3 local);

    // Degrees about z (the only turn physics knows).
    float rotation() const;
    void set_rotation(float degrees);
    // Turns about x, y and z in degrees; x and y only affect how the object is drawn.
    Vec3 euler() const;
    void set_euler(Vec3 degrees);
    // Turns the object about its own axes by these degrees.
    void rotate(Vec3 degrees);
    // The object's up axis in world space; setting it turns the object about z.
    Vec3 up() const;
    void set_up(Vec3 direction);

    Sprite sprite() const;
    Body body() const;
    Label label() const;
    Button button() const;
    Animator animator() const;
    AudioSource audio() const;
    AudioListener listener() const;
    Camera camera() const;

    // The first attached behaviour of type T, or an empty reference.
    template <class T>
    Ref<T> get() const;

    std::vector<std::shared_ptr<Behaviour>> behaviours() const;

    friend bool operator==(const Object& a, const Object& b) {
        return !a.node_.owner_before(b.node_) && !b.node_.owner_before(a.node_);
    }
};

namespace detail {
// The handle of a part of an object, which also gives the object.
template <Part P>
class PartHandle : public Handle<P> {
public:
    using Handle<P>::Handle;
    bankshot::Object object() const { return bankshot::Object(this->node_); }
};
}  // namespace detail

// A template object from content/templates or from a scene; copies are
// spawned from it with World::spawn. Its root can be read and its body's
// settings changed (the "simulated" flag carries into later copies).
class Template : public detail::Handle<detail::Part::Template> {
public:
    using Handle::Handle;
    std::string name() const;
    Object root() const { return Object(node_); }
};

// The scaled and unscaled clock of the game loop.
class Time {
public:
    virtual ~Time() = default;
    // Scaled seconds of the current frame (0 while the time scale is 0).
    virtual float delta_time() const = 0;
    // The fixed physics step in seconds (0.02).
    virtual float fixed_delta_time() const = 0;
    // Scaled seconds since the scene was loaded.
    virtual double time() const = 0;
    virtual float time_scale() const = 0;
    virtual void set_time_scale(float scale) = 0;
};

class Physics;
class Screen;
class Pointer;
class KeyAim;
class Scenes;
class Preferences;
class Analytics;
class Device;
class Random;
class Log;
class PrimaryAdNetwork;
class SecondaryAdNetwork;

// Everything a behaviour can reach besides its own object. The engine
// implements it; a behaviour reaches it through the accessors of Behaviour.
class World {
public:
    virtual ~World() = default;

    // Searches of the current scene; they find active objects only.
    virtual Object find(std::string_view name) = 0;
    virtual Object find_with_tag(std::string_view tag) = 0;
    virtual std::vector<Object> find_all_with_tag(std::string_view tag) = 0;

    // Copies a template into the current scene at `position` (world), with no
    // rotation, named after the template plus "(Clone)".
    virtual Object spawn(const Template& tmpl, Vec3 position) = 0;
    // Destroys at once for the game, or after `delay` seconds of scaled time.
    virtual void destroy(const Object& object, float delay) = 0;

    virtual Camera main_camera() = 0;
    // The main camera's view (as Camera::view), none while no camera is shown.
    virtual std::optional<WorldRect> main_view() = 0;

    virtual Time& time() = 0;
    virtual Physics& physics() = 0;
    virtual Screen& screen() = 0;
    virtual Pointer& pointer() = 0;
    virtual KeyAim& key_aim() = 0;
    virtual Scenes& scenes() = 0;
    virtual Preferences& prefs() = 0;
    virtual Analytics& analytics() = 0;
    virtual Device& device() = 0;
    virtual Random& random() = 0;
    virtual Log& log() = 0;
    virtual PrimaryAdNetwork& primary_ads() = 0;
    virtual SecondaryAdNetwork& secondary_ads() = 0;
};

// The base of every game behaviour. The engine calls, for the behaviours of
// active objects only:
//   created()          once, when the object is first active (after load or spawn);
//   start()            once, before the first update or fixed step;
//   fixed_update()     every fixed step (0.02 s of scaled time), before physics;
//   collision_begin()  after the physics step in which a contact began;
//   update()           every frame.
class Behaviour : public std::enable_shared_from_this<Behaviour> {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour() = default;

    virtual void created() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void collision_begin(Object /*other*/) {}

    // The object this behaviour is attached to (empty once it is gone).
    Object object() const { return Object(node_); }
    // True while attached to an object that exists. A behaviour kept alive by
    // a class-wide reference after its scene has gone answers false.
    bool exists() const;
    bool removed() const { return removed_; }

protected:
    Object find(std::string_view name) const { return world().find(name); }
    Object find_with_tag(std::string_view tag) const { return world().find_with_tag(tag); }
    Object spawn(const Template& tmpl, Vec3 position) const { return world().spawn(tmpl, position); }
    void destroy(const Object& object, float delay = 0.0f) const { world().destroy(object, delay); }
    // Detaches this behaviour (not its object): no further calls.
    void remove_self();

    // Its first step runs at once; nothing starts for a behaviour that no
    // longer exists.
    SequenceId start_sequence(Sequence sequence);
    void stop_sequence(SequenceId id);
    void stop_all_sequences();

    Time& time() const { return world().time(); }
    std::optional<WorldRect> main_view() const { return world().main_view(); }
    Physics& physics() const { return world().physics(); }
    Screen& screen() const { return world().screen(); }
    Camera main_camera() const;
    Pointer& pointer() const { return world().pointer(); }
    KeyAim& key_aim() const { return world().key_aim(); }
    Scenes& scenes() const { return world().scenes(); }
    Preferences& prefs() const { return world().prefs(); }
    Analytics& analytics() const { return world().analytics(); }
    Device& device() const { return world().device(); }
    Random& random() const { return world().random(); }
    Log& log() const { return world().log(); }
    PrimaryAdNetwork& primary_ads() const { return world().primary_ads(); }
    SecondaryAdNetwork& secondary_ads() const { return world().secondary_ads(); }

    World& world() const { return *world_; }

    template <class T>
    std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    friend class detail::Access;
    template <class T> friend class Strong;
    World* world_ = nullptr;
    detail::WeakRef<detail::Node> node_;
    std::weak_ptr<const void> engine_;  // expires with the engine that made it
    bool removed_ = false;
};

inline std::weak_ptr<Behaviour> Sequence::promise_type::owner_of(Behaviour* b) { return b->weak_from_this(); }

// A weak reference to a behaviour: empty once the behaviour was removed or
// its object destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(const std::shared_ptr<T>& p) : ptr_(p) {}

    T* get() const {
        T* p = ptr_.get();
        return p && p->exists() ? p : nullptr;  // kept alive by its object until the end of the frame
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    std::shared_ptr<T> lock() const {
        auto p = ptr_.lock();
        return (p && p->exists()) ? p : nullptr;
    }

private:
    detail::WeakRef<T> ptr_;
};

template <class T>
Ref<T> Object::get() const {
    for (auto& b : behaviours()) {
        if (auto p = std::dynamic_pointer_cast<T>(b); p && !p->removed()) return Ref<T>(p);
    }
    return {};
}

// A class-wide strong reference (AdManager.instance, ground.instance): keeps
// a behaviour usable after its scene has gone (exists() then answers false),
// for as long as the engine that made it lives. Once that engine has gone it
// reads as empty, so a later engine in the same process never reaches a
// behaviour whose world is gone.
template <class T>
class Strong {
public:
    Strong() = default;
    Strong(std::nullptr_t) {}
    Strong(std::shared_ptr<T> p) { *this = std::move(p); }

    Strong& operator=(std::shared_ptr<T> p) {
        engine_ = p ? p->Behaviour::engine_ : std::weak_ptr<const void>();
        ptr_ = std::move(p);
        return *this;
    }
    Strong& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    void reset() {
        ptr_.reset();
        engine_.reset();
    }

    T* get() const { return ptr_ && !engine_.expired() ? ptr_.get() : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::shared_ptr<T> ptr_;
    std::weak_ptr<const void> engine_;
};

}  // namespace bankshot
