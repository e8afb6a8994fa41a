// Registers the engine tests' probe behaviours with the content loader.
#include "support/engine_probe.hpp"

using bankshot::testing::EngineKeeper;
using bankshot::testing::EngineProbe;
using bankshot::testing::InheritingProbe;
using bankshot::testing::UpdateOnlyProbe;

// The quoted name is what content refers to, separate from the C++ member it is bound to, so the
// two can differ.
BANKSHOT_REGISTER(EngineProbe) {
    c.field("id", &EngineProbe::id);
    c.field("ref", &EngineProbe::ref);
    c.field("victim", &EngineProbe::victim);
    c.field("victim_probe", &EngineProbe::victim_probe);
    c.field("spawner", &EngineProbe::spawner);
    c.field("look", &EngineProbe::look);
    c.field("seq_wait", &EngineProbe::seq_wait);
    c.field("destroy_delay", &EngineProbe::destroy_delay);
    c.field("destroy_victim", &EngineProbe::destroy_victim);
    c.field("ticker", &EngineProbe::ticker);
    c.field("remove_after", &EngineProbe::remove_after);
    c.field("track_pointer", &EngineProbe::track_pointer);
    c.field("hide_ref_when_created", &EngineProbe::hide_ref_when_created);
    c.op("poke", &EngineProbe::poke);
    c.op("poke2", &EngineProbe::poke2);
    c.op("hidden_op", &EngineProbe::hidden_op);
    c.op("locked_op", &EngineProbe::locked_op);
    // journal and sequences_ended are static and outlive each probe. Left uncleared, they would
    // let a check such as noted() in the physics tests find a line that an earlier test wrote.
    c.reset([] {
        EngineProbe::journal.clear();
        EngineProbe::sequences_ended = 0;
    });
}

BANKSHOT_REGISTER(EngineKeeper) {
    // kept is static too, so no keeper's end would release what it holds.
    c.reset([] { EngineKeeper::kept.reset(); });
}

// The empty body registers the type without binding a field or an operation of its own.
BANKSHOT_REGISTER(InheritingProbe) {}

BANKSHOT_REGISTER(UpdateOnlyProbe) {
    c.field("id", &UpdateOnlyProbe::id);
}
