// Content files: every mistake is reported with file, JSON pointer and
// message, and a load with any mistake keeps nothing.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

// Runs the content loader on small data directories and checks what it reports. Each table row
// pairs one broken directory with the single error its load must give. load_errors builds a
// short-lived engine on that directory and hands back the collected errors, which the
// parameterized test compares with the row. Two more tests cover a scene file with two mistakes
// and a correct load, whose values are read back from live EngineProbe behaviours.
struct Broken {
    const char* dir;
    const char* file;
    const char* pointer;
    // Only a part of the expected text: it is searched for inside the reported message, while file
    // and pointer must match exactly.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the directory name for a row
// instead of its raw bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.dir; }

class BrokenContent : public ::testing::TestWithParam<Broken> {};

// The engine dies on return, so whatever a test wants to ask it must be read in here; has_scene_0
// is such an answer and may be left null.
std::vector<engine::ContentError> load_errors(const std::string& dir, bool* ok, bool* has_scene_0 = nullptr) {
    TestBackend backend;
    engine::EngineOptions options;
    options.content_dir = std::string(BANKSHOT_TEST_DATA_DIR "/engine/broken/") + dir;
    engine::Engine engine(options, backend);
    std::vector<engine::ContentError> errors;
    *ok = engine.load_content(errors);
    if (has_scene_0) *has_scene_0 = engine.has_scene(0);
    return errors;
}

TEST_P(BrokenContent, IsReportedWithFilePointerAndMessage) {
    const Broken& c = GetParam();
    bool ok = true;
    auto errors = load_errors(c.dir, &ok);
    EXPECT_FALSE(ok);
    // ASSERT, not EXPECT: the checks below index errors[0], which an empty vector does not have.
    // The failure text guards against the same case.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].to_string() + " ...");
    EXPECT_EQ(errors[0].file, c.file);
    EXPECT_EQ(errors[0].pointer, c.pointer);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
}

const char* const kScene = "scenes/00_Broken.json";

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenContent,
    ::testing::Values(
        Broken{"unknown_key", kScene, "/objects/0/colour", "unknown key \"colour\""},
        Broken{"wrong_type", kScene, "/objects/0/layer", "expected an integer"},
        Broken{"wrong_field_kind", kScene, "/objects/0/behaviours/0/fields/seq_wait", "field seq_wait expects a float"},
        Broken{"unknown_field", kScene, "/objects/0/behaviours/0/fields/nosuch",
               "class EngineProbe has no field \"nosuch\""},
        Broken{"unresolved_path", kScene, "/objects/0/behaviours/0/fields/ref",
               "path \"Nope/Child\" does not resolve"},
        Broken{"ambiguous_path", kScene, "/objects/0/behaviours/0/fields/ref", "path \"Twin\" is ambiguous"},
        Broken{"unknown_template", kScene, "/objects/0/behaviours/0/fields/spawner", "unknown template \"ghost\""},
        Broken{"unknown_behaviour", kScene, "/objects/0/behaviours/0/class",
               "unknown behaviour class \"NoSuchBehaviour\""},
        Broken{"missing_operation", kScene, "/objects/1/button/on_click/0/call",
               "class EngineProbe has no operation \"fly\""},
        Broken{"target_without_class", kScene, "/objects/1/button/on_click/0/call",
               "object \"Plain\" carries no EngineProbe"},
        Broken{"missing_component", kScene, "/objects/0/behaviours/0/fields/look", "object \"Plain\" has no sprite"},
        Broken{"missing_behaviour", kScene, "/objects/0/behaviours/0/fields/victim_probe",
               "object \"Plain\" carries no behaviour"},
        Broken{"unknown_sound", kScene, "/objects/0/audio/sound", "unknown sound \"boom\""},
        Broken{"misnamed_file", kScene, "", "must be named 01_Broken.json"},
        Broken{"duplicate_index", "scenes/00_B.json", "/index", "build index 0 is also used by scenes/00_A.json"},
        Broken{"broken_template", "templates/bad.json", "/body/type", "unknown body type \"floaty\""},
        Broken{"invalid_json", kScene, "", "not valid JSON"}));

TEST(ContentTest, EveryMistakeIsCollectedAndNothingIsKept) {
    // Both start as the opposite of what is expected, so the checks cannot pass on values that
    // were never written.
    bool ok = true, has_good = true;
    auto errors = load_errors("two_mistakes", &ok, &has_good);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(has_good);  // the good scene 0 is not kept either
    ASSERT_EQ(errors.size(), 2u);
    // The order is checked too: the bad tag comes first, and it does not stop the same object's
    // behaviour fields from being checked.
    EXPECT_EQ(errors[0].to_string(), "scenes/01_Bad.json: /objects/0/tag: expected a string");
    EXPECT_EQ(errors[1].to_string(),
              "scenes/01_Bad.json: /objects/0/behaviours/0/fields/ref: path \"B\" does not resolve to an object");
}

TEST(ContentTest, FieldsOfEveryKindArriveResolved) {
    Harness h(BANKSHOT_TEST_DATA_DIR "/engine");
    h.load(1);
    auto* ball = h.behaviour<EngineProbe>("Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->id, "Ball");
    EXPECT_FLOAT_EQ(ball->seq_wait, 0.01f);
    EXPECT_EQ(ball->victim, h.find("Doomed"));
    EXPECT_FALSE(ball->ref.exists());  // not set: stays empty
    // Loading scene 2 ends the objects of scene 1, so ball must not be used from here on.
    h.load(2);
    auto* killer = h.behaviour<EngineProbe>("Killer");
    ASSERT_NE(killer, nullptr);
    EXPECT_TRUE(killer->destroy_victim);
    // Compares addresses: the field must point to the very behaviour that sits in the scene, not
    // to an equal one.
    EXPECT_EQ(killer->victim_probe.get(), h.behaviour<EngineProbe>("Victim"));
    // Asks about the loaded content, not the running scene: scene 2 is current, yet 7 is known and
    // 9 is not.
    EXPECT_TRUE(h.engine().has_scene(7));
    EXPECT_FALSE(h.engine().has_scene(9));
}

}  // namespace
}  // namespace bankshot::testing
