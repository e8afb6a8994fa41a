// What an object's handles ask of the engine that runs its scene. An object
// holds this and nothing more of the engine: moving it, showing or hiding
// it, its body, animator, sound and camera, and its behaviours' sequences.
#pragma once

#include <string>

#include "platform/objects.hpp"

namespace bankshot::engine {

class SequenceScheduler;

class ObjectHost {
public:
    // Behaviours: taken off their object; their timed sequences.
    virtual void remove_behaviour(Behaviour& behaviour) = 0;
    virtual SequenceScheduler& scheduler() = 0;

    // The object itself.
    virtual void set_active(detail::Node& node, bool active) = 0;
    virtual void moved(detail::Node& node) = 0;  // after a change of position or rotation

    // Its parts.
    virtual void set_simulated(detail::Node& node, bool simulated) = 0;
    virtual void move_body(detail::Node& node, Vec2 target) = 0;
    virtual void play_animation(detail::Node& node, const std::string& state) = 0;
    virtual void play_audio(detail::Node& node) = 0;
    virtual void stop_audio(detail::Node& node) = 0;
    virtual bool audio_playing(const detail::Node& node) const = 0;
    virtual void listener_changed() = 0;
    // Screen pixels and world units through a camera (none: the default view).
    virtual Vec3 screen_to_world(const detail::Node* camera, Vec3 screen) const = 0;
    virtual Vec3 world_to_screen(const detail::Node* camera, Vec3 world) const = 0;
    virtual WorldRect view(const detail::Node* camera) const = 0;

protected:
    ~ObjectHost() = default;
};

}  // namespace bankshot::engine
