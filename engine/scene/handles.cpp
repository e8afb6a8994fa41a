// The handles of platform/: each reads through its weak node and does
// nothing once the object is gone.
#include <cmath>

#include <box2d/box2d.h>

#include "core/core.hpp"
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
    Node* n = w.get();
    return n && !n->destroyed ? n : nullptr;
}

b2Body* body_of(const Node& n) { return n.body ? n.body->body : nullptr; }

}  // namespace

// ---- Behaviour ---------------------------------------------------------------

// A behaviour reaches the engine through its object; once the object is gone
// there is nothing to start or stop.
void Behaviour::remove_self() {
    if (auto n = node_.lock()) {
        n->core->remove_behaviour(*this);
    } else {
        removed_ = true;
    }
}

SequenceId Behaviour::start_sequence(Sequence sequence) {
    auto n = node_.lock();
    return n ? n->core->scheduler().start(*this, std::move(sequence)) : SequenceId{};
}

void Behaviour::stop_sequence(SequenceId id) {
    if (auto n = node_.lock()) n->core->scheduler().stop(*this, id);
}

void Behaviour::stop_all_sequences() {
    if (auto n = node_.lock()) n->core->scheduler().stop_all(*this);
}

bool Behaviour::exists() const {
    if (removed_) return false;
    auto n = live(node_);
    return n && !n->is_template;
}

Camera Behaviour::main_camera() const { return world().main_camera(); }

// ---- Object -----------------------------------------------------------------

bool Object::exists() const { return live(node_) != nullptr; }

std::string Object::name() const {
    auto n = live(node_);
    return n ? n->name : std::string();
}

std::string Object::tag() const {
    auto n = live(node_);
    return n ? n->tag : std::string();
}

int Object::layer() const {
    auto n = live(node_);
    return n ? n->layer : 0;
}

bool Object::active_self() const {
    auto n = live(node_);
    return n && n->active;
}

bool Object::active_in_hierarchy() const {
    auto n = live(node_);
    return n && !n->is_template && n->active_in_hierarchy();
}

void Object::set_active(bool active) {
    if (auto n = live(node_)) {
        if (n->is_template) n->active = active;
        else n->core->set_active(*n, active);
    }
}

Object Object::parent() const {
    auto n = live(node_);
    return n && n->parent ? Object(n->parent->ref()) : Object();
}

Vec3 Object::position() const {
    auto n = live(node_);
    return n ? n->world_position() : Vec3{};
}

void Object::set_position(Vec3 world) {
    if (auto n = live(node_)) {
        n->set_world_position(world);
        n->core->moved(*n);
    }
}

Vec3 Object::local_position() const {
    auto n = live(node_);
    return n ? n->local_position : Vec3{};
}

void Object::set_local_position(Vec3 local) {
    if (auto n = live(node_)) {
        n->local_position = local;
        n->core->moved(*n);
    }
}

float Object::rotation() const {
    auto n = live(node_);
    return n ? n->world_rotation() : 0.0f;
}

void Object::set_rotation(float degrees) {
    if (auto n = live(node_)) {
        n->euler.z = degrees - (n->parent ? n->parent->world_rotation() : 0.0f);
        n->core->moved(*n);
    }
}

Vec3 Object::euler() const {
    auto n = live(node_);
    return n ? Vec3{n->euler.x, n->euler.y, n->world_rotation()} : Vec3{};
}

void Object::set_euler(Vec3 degrees) {
    if (auto n = live(node_)) {
        n->euler = {degrees.x, degrees.y, degrees.z - (n->parent ? n->parent->world_rotation() : 0.0f)};
        n->core->moved(*n);
    }
}

void Object::rotate(Vec3 degrees) {
    if (auto n = live(node_)) {
        n->euler = n->euler + degrees;
        n->core->moved(*n);
    }
}

Vec3 Object::up() const {
    const Vec2 up = rotated({0.0f, 1.0f}, rotation());
    return {up.x, up.y, 0.0f};
}

void Object::set_up(Vec3 direction) {
    if (direction.x == 0.0f && direction.y == 0.0f) return;
    set_rotation(to_degrees(std::atan2(-direction.x, direction.y)));
}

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
    if (auto n = live(node_)) {
        out.reserve(n->behaviours.size());
        for (auto& s : n->behaviours)
            if (!s.behaviour->removed()) out.push_back(s.behaviour);
    }
    return out;
}

// ---- Template ---------------------------------------------------------------

bool Template::exists() const {
    auto n = node_.lock();
    return n && n->is_template;
}

std::string Template::name() const {
    auto n = node_.lock();
    return n && n->is_template ? n->name : std::string();
}

// ---- Sprite -----------------------------------------------------------------

bool Sprite::exists() const {
    auto n = live(node_);
    return n && n->sprite;
}

bool Sprite::enabled() const {
    auto n = live(node_);
    return n && n->sprite && n->sprite->enabled;
}

void Sprite::set_enabled(bool enabled) {
    if (auto n = live(node_); n && n->sprite) n->sprite->enabled = enabled;
}

// ---- Camera -----------------------------------------------------------------

bool Camera::exists() const {
    auto n = live(node_);
    return n && n->camera;
}

Vec3 Camera::screen_to_world(Vec3 screen) const {
    auto n = live(node_);
    if (!n || !n->camera) return {};
    return n->core->screen_to_world(n, screen);
}

WorldRect Camera::view() const {
    auto n = live(node_);
    if (!n || !n->camera) return {};
    return n->core->view(n);
}

Vec3 Camera::world_to_screen(Vec3 world) const {
    auto n = live(node_);
    if (!n || !n->camera) return {};
    return n->core->world_to_screen(n, world);
}

// ---- Body -------------------------------------------------------------------

bool Body::exists() const {
    auto n = live(node_);
    return n && n->body;
}

Vec2 Body::velocity() const {
    auto n = live(node_);
    if (!n || !body_of(*n)) return {};
    const b2Vec2 v = body_of(*n)->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::set_velocity(Vec2 v) {
    auto n = live(node_);
    if (!n || !body_of(*n)) return;
    b2Body* b = body_of(*n);
    b->SetLinearVelocity({v.x, v.y});
    if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

Vec2 Body::position() const {
    auto n = live(node_);
    if (!n || !n->body) return {};
    // A driven body reaches its object's place only at the next step.
    if (b2Body* b = body_of(*n); b && !n->body->driven) return {b->GetPosition().x, b->GetPosition().y};
    return n->world_position().xy();
}

void Body::set_position(Vec2 p) {
    auto n = live(node_);
    if (!n || !n->body) return;
    n->set_world_position({p.x, p.y, n->world_position().z});
    n->core->moved(*n);
}

void Body::move_position(Vec2 p) {
    auto n = live(node_);
    if (!n || !n->body) return;
    if (!body_of(*n)) {
        n->set_world_position({p.x, p.y, n->world_position().z});
        return;
    }
    n->core->move_body(*n, p);
}

bool Body::simulated() const {
    auto n = live(node_);
    return n && n->body && n->body->desc.simulated;
}

void Body::set_simulated(bool simulated) {
    if (auto n = live(node_); n && n->body) n->core->set_simulated(*n, simulated);
}

bool Body::asleep() const {
    auto n = live(node_);
    return n && body_of(*n) && !body_of(*n)->IsAwake();
}

// ---- Label and Button ----------------------------------------------------------

bool Label::exists() const {
    auto n = live(node_);
    return n && n->label;
}

std::string Label::text() const {
    auto n = live(node_);
    return n && n->label ? n->label->text : std::string();
}

void Label::set_text(const std::string& text) {
    if (auto n = live(node_); n && n->label) n->label->text = text;
}

bool Button::exists() const {
    auto n = live(node_);
    return n && n->button;
}

bool Button::interactable() const {
    auto n = live(node_);
    return n && n->button && n->button->interactable;
}

void Button::set_interactable(bool interactable) {
    if (auto n = live(node_); n && n->button) {
        n->button->interactable = interactable;
        if (!interactable) n->button->pressed = false;
    }
}

// ---- Animator -----------------------------------------------------------------

bool Animator::exists() const {
    auto n = live(node_);
    return n && n->animator;
}

void Animator::play(const std::string& state) {
    if (auto n = live(node_); n && n->animator) n->core->play_animation(*n, state);
}

std::string Animator::current_state() const {
    auto n = live(node_);
    return n && n->animator ? n->animator->state : std::string();
}

// ---- Audio ------------------------------------------------------------------

bool AudioSource::exists() const {
    auto n = live(node_);
    return n && n->audio;
}

void AudioSource::play() {
    if (auto n = live(node_); n && n->audio) n->core->play_audio(*n);
}

void AudioSource::stop() {
    if (auto n = live(node_); n && n->audio) n->core->stop_audio(*n);
}

bool AudioSource::playing() const {
    auto n = live(node_);
    return n && n->audio && n->core->audio_playing(*n);
}

bool AudioListener::exists() const {
    auto n = live(node_);
    return n && n->listener;
}

bool AudioListener::enabled() const {
    auto n = live(node_);
    return n && n->listener && *n->listener;
}

void AudioListener::set_enabled(bool enabled) {
    if (auto n = live(node_); n && n->listener) {
        n->listener = enabled;
        if (!n->is_template) n->core->listener_changed();
    }
}

}  // namespace bankshot
