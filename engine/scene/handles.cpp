// The handles of platform/: each reads through its weak node and does
// nothing once the object is gone.
#include <cmath>

#include <box2d/box2d.h>

#include "scene/node.hpp"
#include "scene/scheduler.hpp"
#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/drawing.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"

namespace bankshot {

using detail::Node;

namespace {

// The node while it exists (templates included), else null. Nothing frees
// a node while game code runs (only the end of a frame or a scene does), so
// no strong reference is taken for the call.
Node* live(const detail::WeakRef<Node>& w) {
    // The flag is tested as well because a destroyed node stays in memory until it is freed.
    Node* n = w.get();
    return n && !n->destroyed ? n : nullptr;
}

// Null both when the object has no body part and when the part has no Box2D body, as in a
// template, so callers needn't tell the two apart.
b2Body* body_of(const Node& n) { return n.body ? n.body->body : nullptr; }

}  // namespace

// What each kind of handle reads through.
Node* detail::node_with(const WeakRef<Node>& node, Part part) {
    // A non-null result means the part is there, which is why the handle methods below dereference
    // it after testing only the node.
    Node* n = node.get();
    if (!n) return nullptr;
    // Answered before the destroyed test: for a template handle, being a template is all that
    // counts.
    if (part == Part::Template) return n->is_template ? n : nullptr;
    if (n->destroyed) return nullptr;
    bool has = true;
    switch (part) {
        case Part::Object:
        case Part::Template: break;
        case Part::Sprite: has = n->sprite.has_value(); break;
        case Part::Body: has = n->body.has_value(); break;
        case Part::Label: has = bool(n->label); break;
        case Part::Button: has = bool(n->button); break;
        case Part::Animator: has = bool(n->animator); break;
        case Part::AudioSource: has = bool(n->audio); break;
        case Part::AudioListener: has = n->listener.has_value(); break;
        case Part::Camera: has = bool(n->camera); break;
    }
    return has ? n : nullptr;
}

// ---- Behaviour ---------------------------------------------------------------

// A behaviour reaches the engine through its object; once the object is gone
// there is nothing to start or stop.
void Behaviour::remove_self() {
    if (auto n = node_.lock()) {
        n->host->remove_behaviour(*this);
    } else {
        // With no host left to take it off, the behaviour marks itself, so exists() stays false.
        removed_ = true;
    }
}

SequenceId Behaviour::start_sequence(Sequence sequence) {
    auto n = node_.lock();
    // An empty id comes back when the object is gone, and the sequence is dropped without being
    // started.
    return n ? n->host->scheduler().start(*this, std::move(sequence)) : SequenceId{};
}

void Behaviour::stop_sequence(SequenceId id) {
    if (auto n = node_.lock()) n->host->scheduler().stop(*this, id);
}

void Behaviour::stop_all_sequences() {
    if (auto n = node_.lock()) n->host->scheduler().stop_all(*this);
}

// False for a behaviour taken off its object even while that object lives on, and for one whose
// node is a template.
bool Behaviour::exists() const {
    if (removed_) return false;
    auto n = live(node_);
    return n && !n->is_template;
}

Camera Behaviour::main_camera() const { return world().main_camera(); }

// ---- Object -----------------------------------------------------------------

std::string Object::name() const {
    auto n = node();
    return n ? n->name : std::string();
}

std::string Object::tag() const {
    auto n = node();
    return n ? n->tag : std::string();
}

int Object::layer() const {
    auto n = node();
    return n ? n->layer : 0;
}

bool Object::active_self() const {
    auto n = node();
    return n && n->active;
}

bool Object::active_in_hierarchy() const {
    auto n = node();
    // A template is never active in the hierarchy, even with its own flag and those of its parents
    // set.
    return n && !n->is_template && n->active_in_hierarchy();
}

void Object::set_active(bool active) {
    if (auto n = node()) {
        // A template isn't in the scene, so only its flag changes and the host isn't told. Copies
        // made later start with this flag.
        if (n->is_template) n->active = active;
        else n->host->set_active(*n, active);
    }
}

Object Object::parent() const {
    auto n = node();
    // An empty handle stands for both a root object and one that is gone.
    return n && n->parent ? Object(n->parent->ref()) : Object();
}

Vec3 Object::position() const {
    auto n = node();
    return n ? n->world_position() : Vec3{};
}

void Object::set_position(Vec3 world) {
    if (auto n = node()) {
        n->set_world_position(world);
        // The host has to hear of each change of place after it is made, as it reads the new place
        // from the node.
        n->host->moved(*n);
    }
}

Vec3 Object::local_position() const {
    auto n = node();
    return n ? n->local_position : Vec3{};
}

void Object::set_local_position(Vec3 local) {
    if (auto n = node()) {
        n->local_position = local;
        n->host->moved(*n);
    }
}

float Object::rotation() const {
    auto n = node();
    return n ? n->world_rotation() : 0.0f;
}

void Object::set_rotation(float degrees) {
    if (auto n = node()) {
        // Turns add up along the parents, so the local turn is the world turn less the parent's: a
        // world turn of 90 under a parent at 30 stores 60.
        n->euler.z = degrees - (n->parent ? n->parent->world_rotation() : 0.0f);
        n->host->moved(*n);
    }
}

Vec3 Object::euler() const {
    auto n = node();
    // Mixed on purpose of use: x and y are the stored local angles, while z is the turn in the
    // world. set_euler() takes the same mix, so a value read here can be written back unchanged.
    return n ? Vec3{n->euler.x, n->euler.y, n->world_rotation()} : Vec3{};
}

void Object::set_euler(Vec3 degrees) {
    if (auto n = node()) {
        n->euler = {degrees.x, degrees.y, degrees.z - (n->parent ? n->parent->world_rotation() : 0.0f)};
        n->host->moved(*n);
    }
}

void Object::rotate(Vec3 degrees) {
    if (auto n = node()) {
        // Adds to the local angles. As world turns are sums, z changes the world turn by the same
        // amount whatever the parent's turn is.
        n->euler = n->euler + degrees;
        n->host->moved(*n);
    }
}

Vec3 Object::up() const {
    const Vec2 up = rotated({0.0f, 1.0f}, rotation());
    return {up.x, up.y, 0.0f};
}

void Object::set_up(Vec3 direction) {
    // A zero direction has no angle, so the rotation is left alone. The z part is ignored.
    if (direction.x == 0.0f && direction.y == 0.0f) return;
    // The angle is measured from straight up, counterclockwise: (0, 1) gives 0, (-1, 0) gives 90
    // and (1, 0) gives -90.
    set_rotation(to_degrees(std::atan2(-direction.x, direction.y)));
}

// These handles are given out without checking that the object has the part. The check comes with
// each use, so a handle to an absent part reads defaults and ignores writes.
Sprite Object::sprite() const { return Sprite(node_); }
Body Object::body() const { return Body(node_); }
Label Object::label() const { return Label(node_); }
Button Object::button() const { return Button(node_); }
Animator Object::animator() const { return Animator(node_); }
AudioSource Object::audio() const { return AudioSource(node_); }
AudioListener Object::listener() const { return AudioListener(node_); }
Camera Object::camera() const { return Camera(node_); }

std::vector<std::shared_ptr<Behaviour>> Object::behaviours() const {
    std::vector<std::shared_ptr<Behaviour>> out;
    if (auto n = node()) {
        out.reserve(n->behaviours.size());
        // A removed behaviour can still hold its slot, so it is skipped here. The list holds
        // strong references, which keep the behaviours alive while the caller goes through it.
        for (auto& s : n->behaviours)
            if (!s.behaviour->removed()) out.push_back(s.behaviour);
    }
    return out;
}

// ---- Template ---------------------------------------------------------------

std::string Template::name() const {
    auto n = node();
    return n ? n->name : std::string();
}

// ---- Sprite -----------------------------------------------------------------

bool Sprite::enabled() const {
    auto n = node();
    return n && n->sprite->enabled;
}

void Sprite::set_enabled(bool enabled) {
    if (auto n = node()) n->sprite->enabled = enabled;
}

// ---- Camera -----------------------------------------------------------------

Vec3 Camera::screen_to_world(Vec3 screen) const {
    auto n = node();
    // A camera that is gone gives a zero result here. Passing the null on would make the host use
    // its default view instead.
    return n ? n->host->screen_to_world(n, screen) : Vec3{};
}

WorldRect Camera::view() const {
    auto n = node();
    return n ? n->host->view(n) : WorldRect{};
}

Vec3 Camera::world_to_screen(Vec3 world) const {
    auto n = node();
    return n ? n->host->world_to_screen(n, world) : Vec3{};
}

// ---- Body -------------------------------------------------------------------

Vec2 Body::velocity() const {
    auto n = node();
    if (!n || !body_of(*n)) return {};
    const b2Vec2 v = body_of(*n)->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::set_velocity(Vec2 v) {
    auto n = node();
    if (!n || !body_of(*n)) return;
    b2Body* b = body_of(*n);
    b->SetLinearVelocity({v.x, v.y});
    // Box2D wakes a body by itself only for a non-zero velocity, so this makes setting zero wake
    // it too.
    if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

Vec2 Body::position() const {
    auto n = node();
    if (!n) return {};
    // A driven body reaches its object's place only at the next step.
    if (b2Body* b = body_of(*n); b && !n->body->driven) return {b->GetPosition().x, b->GetPosition().y};
    // Also the answer where there is no Box2D body to ask.
    return n->world_position().xy();
}

void Body::set_position(Vec2 p) {
    auto n = node();
    if (!n) return;
    // Physics is flat, so the object's depth is read back and kept.
    n->set_world_position({p.x, p.y, n->world_position().z});
    n->host->moved(*n);
}

void Body::move_position(Vec2 p) {
    auto n = node();
    if (!n) return;
    // With no Box2D body there is nothing to carry through a step, so the object is put at the
    // target at once.
    if (!body_of(*n)) {
        n->set_world_position({p.x, p.y, n->world_position().z});
        return;
    }
    // Unlike set_position(), this leaves the move to the host, which gives the body a velocity for
    // the step and takes it back afterwards.
    n->host->move_body(*n, p);
}

bool Body::simulated() const {
    auto n = node();
    // Read from the description because the host keeps that copy current; it answers even without
    // a Box2D body.
    return n && n->body->desc.simulated;
}

void Body::set_simulated(bool simulated) {
    if (auto n = node()) n->host->set_simulated(*n, simulated);
}

bool Body::asleep() const {
    auto n = node();
    // False, not true, when there is no Box2D body.
    return n && body_of(*n) && !body_of(*n)->IsAwake();
}

// ---- Label and Button ----------------------------------------------------------

std::string Label::text() const {
    auto n = node();
    return n ? n->label->text : std::string();
}

void Label::set_text(const std::string& text) {
    // Changes the node's own text; the description keeps the one it was built with.
    if (auto n = node()) n->label->text = text;
}

bool Button::interactable() const {
    auto n = node();
    return n && n->button->interactable;
}

void Button::set_interactable(bool interactable) {
    if (auto n = node()) {
        n->button->interactable = interactable;
        // A button disabled while held down would otherwise keep its pressed look.
        if (!interactable) n->button->pressed = false;
    }
}

// ---- Animator -----------------------------------------------------------------

void Animator::play(const std::string& state) {
    if (auto n = node()) n->host->play_animation(*n, state);
}

std::string Animator::current_state() const {
    auto n = node();
    return n ? n->animator->state : std::string();
}

// ---- Audio ------------------------------------------------------------------

void AudioSource::play() {
    if (auto n = node()) n->host->play_audio(*n);
}

void AudioSource::stop() {
    if (auto n = node()) n->host->stop_audio(*n);
}

bool AudioSource::playing() const {
    auto n = node();
    return n && n->host->audio_playing(*n);
}

bool AudioListener::enabled() const {
    auto n = node();
    // The optional says whether there is a listener and the bool inside whether it is enabled.
    // node() has settled the first, so the dereference reads the second.
    return n && *n->listener;
}

void AudioListener::set_enabled(bool enabled) {
    if (auto n = node()) {
        n->listener = enabled;
        // Only listeners in the scene matter to the host; a template's flag just passes to its
        // copies.
        if (!n->is_template) n->host->listener_changed();
    }
}

}  // namespace bankshot
