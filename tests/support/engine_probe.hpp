// Behaviours that the engine's own tests attach to fixture objects: they
// write what the engine called, and when, to one shared journal.
#pragma once

#include <string>
#include <vector>

#include "platform/drawing.hpp"
#include "platform/input.hpp"
#include "platform/objects.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::testing {

class EngineProbe : public Behaviour {
public:
    // What every probe saw, in order: "<id> <event>".
    static inline std::vector<std::string> journal;
    // Coroutine frames of probe sequences that have been destroyed.
    static inline int sequences_ended = 0;

    std::string id;
    Object ref;
    Object victim;
    Ref<EngineProbe> victim_probe;
    Template spawner;
    Sprite look;
    float seq_wait = -1.0f;       // >= 0: start() begins a sequence that waits this long once
    float destroy_delay = -1.0f;  // >= 0: the first update destroys `victim` after this delay
    bool destroy_victim = false;  // the first update destroys `victim` at once and looks at it
    bool ticker = false;          // start() begins a sequence that notes "tick" every frame
    int remove_after = -1;        // removes itself in that update
    bool track_pointer = false;
    bool hide_ref_when_created = false;  // created() hides `ref`, before later behaviours are created

    int updates = 0;
    int fixed_updates = 0;
    int sequence_steps = 0;

    void note(const std::string& what) { journal.push_back(id + " " + what); }

    void created() override {
        note("created");
        if (hide_ref_when_created) ref.set_active(false);
    }
    void start() override {
        note("start");
        if (seq_wait >= 0.0f) start_sequence(waiting());
        if (ticker) start_sequence(ticking());
    }
    void fixed_update() override {
        ++fixed_updates;
        note("fixed");
    }
    void collision_begin(Object other) override { note("hit " + other.name()); }
    void update() override {
        ++updates;
        note("update");
        if (updates == 1 && destroy_delay >= 0.0f) destroy(victim, destroy_delay);
        if (updates == 1 && destroy_victim) {
            destroy(victim);
            note(std::string("victim exists=") + (victim.exists() ? "1" : "0") +
                 " found=" + (find(victim_name).exists() ? "1" : "0") +
                 " tagged=" + (find_with_tag("victim").exists() ? "1" : "0") +
                 " ref=" + (victim_probe ? "1" : "0") + " body=" + (victim.body().exists() ? "1" : "0"));
        }
        if (updates == remove_after) remove_self();
        if (track_pointer) {
            if (pointer().pressed_this_frame()) note("pressed");
            if (pointer().released_this_frame()) note("released");
        }
    }

    void poke() { note("poke"); }
    void poke2() { note("poke2"); }
    void hidden_op() { note("hidden_op"); }
    void locked_op() { note("locked_op"); }

    // Public ways into the protected services, for tests.
    World& the_world() { return world(); }
    Object spawn_copy(Vec3 at) { return spawn(spawner, at); }
    void begin(Sequence s) { start_sequence(std::move(s)); }
    struct EndMarker {
        ~EndMarker() { ++sequences_ended; }
    };
    // Notes "tick" every frame, for as long as this probe's sequences run.
    Sequence ticking() {
        EndMarker marker;
        for (;;) {
            co_await wait(0.0f);
            ++sequence_steps;
            note("tick");
        }
    }

    std::string victim_name = "Victim";

private:
    Sequence waiting() {
        EndMarker marker;
        note("seq begin");
        co_await wait(seq_wait);
        ++sequence_steps;
        note(std::string("seq resumed, victim exists=") + (victim.exists() ? "1" : "0"));
    }
};

// Kept alive by a class-wide strong reference, as the ad manager is.
class EngineKeeper : public Behaviour {
public:
    static inline Strong<EngineKeeper> kept;
    void created() override { kept = self<EngineKeeper>(); }
    // Reaches the world after its scene may have gone.
    std::string look() { return std::string("other=") + (find("Other").exists() ? "1" : "0"); }
    double clock() { return time().time(); }
    SequenceId try_sequence(Sequence s) { return start_sequence(std::move(s)); }
};

// Overrides nothing itself: it gets the calls it inherits.
class InheritingProbe : public EngineProbe {
public:
    InheritingProbe() { id = "Heir"; }
};

// Has a per-frame call and nothing else of its own.
class UpdateOnlyProbe : public Behaviour {
public:
    std::string id;
    void update() override { EngineProbe::journal.push_back(id + " update"); }
};

}  // namespace bankshot::testing
