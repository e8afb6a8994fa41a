// Content files: every mistake is reported with file, JSON pointer and
// message, by the full check and by loading the scene that reads the file;
// a scene with any mistake is not loaded.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "platform/scene_loading.hpp"
#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

struct Broken {
    const char* dir;
    const char* file;
    const char* pointer;
    const char* message;
    bool in_scene_0 = true;  // scene 0 reads the broken file
};

void PrintTo(const Broken& b, std::ostream* os) { *os << b.dir; }

class BrokenContent : public ::testing::TestWithParam<Broken> {};

std::string content_dir(const std::string& dir) { return std::string(BANKSHOT_TEST_DATA_DIR "/engine/broken/") + dir; }

// The full check of a content folder.
std::vector<engine::ContentError> check_errors(const std::string& dir, bool* ok) {
    TestBackend backend;
    engine::EngineOptions options;
    options.content_dir = content_dir(dir);
    engine::Engine engine(options, backend);
    std::vector<engine::ContentError> errors;
    *ok = engine.scenes().check(errors);
    return errors;
}

std::vector<std::string> texts(const std::vector<engine::ContentError>& errors) {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.to_string());
    return out;
}

TEST_P(BrokenContent, IsReportedWithFilePointerAndMessage) {
    const Broken& c = GetParam();
    bool ok = true;
    auto errors = check_errors(c.dir, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].to_string() + " ...");
    EXPECT_EQ(errors[0].file, c.file);
    EXPECT_EQ(errors[0].pointer, c.pointer);
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;

    // Found, not read, at start; loading the scene that reads the file meets
    // the same mistake, in the same words, and nothing is loaded.
    TestBackend backend;
    engine::EngineOptions options;
    options.content_dir = content_dir(c.dir);
    engine::Engine engine(options, backend);
    std::vector<engine::ContentError> found;
    ASSERT_TRUE(engine.scenes().load_content(found));
    EXPECT_TRUE(found.empty());
    std::string error;
    EXPECT_EQ(engine.scenes().load(0, &error, &found), !c.in_scene_0) << error;
    if (c.in_scene_0) {
        EXPECT_EQ(texts(found), texts(errors));
        EXPECT_EQ(engine.scenes().current().index, -1);
        EXPECT_NE(error.find(errors[0].to_string()), std::string::npos) << error;
    }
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
        // Names, not paths: nothing outside templates/ or parts/ is read as one.
        Broken{"template_outside", kScene, "/objects/0/behaviours/0/fields/spawner",
               "unknown template \"../scenes/00_Broken\""},
        Broken{"part_outside", kScene, "/objects/0/use", "unknown part \"../scenes/00_Broken\""},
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
        // No scene names the template, so only the full check reads it.
        Broken{"broken_template", "templates/bad.json", "/body/type", "unknown body type \"floaty\"", false},
        Broken{"invalid_json", kScene, "", "not valid JSON"},
        Broken{"part_unknown", kScene, "/objects/0/use", "unknown part \"nosuch\""},
        Broken{"part_unknown_param", kScene, "/objects/0/with/colour", "part post has no parameter \"colour\""},
        Broken{"part_missing_param", kScene, "/objects/0", "part post needs the parameter \"size\""},
        // A scene's parameter is said once: no instance says it again, and one no part takes is a slip.
        Broken{"scene_param_twice", kScene, "/objects/0/with/label",
               "parameter \"label\" is the scene's, given once in its \"params\" (scenes/00_Broken.json:4:23)"},
        Broken{"scene_param_unused", kScene, "/params/colour", "no part in this scene has a parameter \"colour\""},
        // Sounds are content too: read by the check and by every scene's loading alike.
        Broken{"sound_unknown_wave", "sounds.json", "/beep/wave", "unknown wave \"sinus\""},
        Broken{"sound_unknown_key", "sounds.json", "/beep/volum", "unknown key \"volum\""},
        Broken{"part_bad_type", "parts/post.json", "/types/size", "a parameter's type is number, vector, size"},
        Broken{"part_self", "parts/loop.json", "/objects/0/children/0/use", "part \"loop\" uses itself"},
        Broken{"part_bad_expr", "parts/wall.json", "/objects/0/collider/size/1", "expected .x, .y or .z after size"},
        Broken{"part_deep_expr", "parts/deep.json", "/objects/0/position/0", "an expression nests too deep"}));

TEST(ContentTest, EveryMistakeIsCollectedAndOnlyTheBrokenSceneFailsToLoad) {
    bool ok = true;
    auto errors = check_errors("two_mistakes", &ok);
    EXPECT_FALSE(ok);
    const std::vector<std::string> expected{
        "scenes/01_Bad.json:7:14: /objects/0/tag: expected a string",
        "scenes/01_Bad.json:12:20: /objects/0/behaviours/0/fields/ref: path \"B\" does not resolve to an object"};
    EXPECT_EQ(texts(errors), expected);

    // The game plays the good scene; the broken one, asked for while it
    // plays, is logged with its mistakes and the good one stays.
    Harness h(content_dir("two_mistakes"));
    h.load(0);
    const Object shown = h.find("A");
    ASSERT_TRUE(shown.exists());
    h.world().scenes().load(1);
    h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, 0);
    EXPECT_TRUE(shown.exists());
    std::vector<std::string> warnings;
    for (const auto& line : h.engine().log().drain())
        if (line.warning) warnings.push_back(line.text);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "Scene 1 cannot be loaded: its content has mistakes");
    EXPECT_EQ(std::vector<std::string>(warnings.begin() + 1, warnings.end()), expected);
}

TEST(ContentTest, MistakesThroughPartsNameThePartAndTheInstance) {
    bool ok = true;
    auto errors = check_errors("part_inner_mistake", &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].to_string(),
              "parts/wall.json:4:15: /objects/0/layer: a layer is 0..31 "
              "(in the instance at scenes/00_Broken.json:6:5 /objects/1)");
    EXPECT_EQ(errors[1].to_string(),
              "scenes/00_Broken.json:6:33: /objects/1/position: expected [x, y] or [x, y, z]");

    // A bad value handed to a part: shown at the instance's parameter, with
    // the place in the part that uses it.
    errors = check_errors("part_bad_value", &ok);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].to_string(),
              "scenes/00_Broken.json:5:38: /objects/0/with/size: a size must be between 0.01 and 1000, not -1 "
              "(used as parts/post.json:9:44 /objects/0/collider/size)");
}

TEST(ContentTest, PartsExpandWithParametersOverridesAndPaths) {
    Harness h(BANKSHOT_TEST_DATA_DIR "/engine/composed");
    h.load(0);
    // A part inside a part, its parameter passed through arithmetic.
    auto* bar = h.behaviour<EngineProbe>("Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->id, "left 1");
    EXPECT_FLOAT_EQ(bar->seq_wait, 0.75f);          // max(3, 1) / 4
    EXPECT_EQ(bar->ref, h.find("Bar"));             // ${path}: "Left/Bar"
    EXPECT_EQ(h.find("Bar").parent(), h.find("Left"));
    EXPECT_TRUE(h.find("Right").exists());
    const Object cap = h.behaviour<EngineProbe>("Plain")->ref;  // "Left/Bar/Cap"
    EXPECT_EQ(cap.parent(), h.find("Bar"));
    EXPECT_FLOAT_EQ(cap.local_position().y, 1.5f);

    // Keys of the instance override the part's root; behaviours and children add to it.
    Object solo = h.find("Solo");
    ASSERT_TRUE(solo.exists());
    EXPECT_FALSE(h.find("Post").exists());
    EXPECT_FLOAT_EQ(solo.position().x, -1.0f);
    EXPECT_FLOAT_EQ(solo.position().y, 2.0f);
    EXPECT_EQ(solo.get<EngineProbe>()->id, "post 0.5");
    EXPECT_EQ(solo.get<EngineProbe>()->ref, solo);
    EXPECT_EQ(h.find("Extra").parent(), solo);
    EXPECT_EQ(solo.behaviours().size(), 2u);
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
    h.load(2);
    auto* killer = h.behaviour<EngineProbe>("Killer");
    ASSERT_NE(killer, nullptr);
    EXPECT_TRUE(killer->destroy_victim);
    EXPECT_EQ(killer->victim_probe.get(), h.behaviour<EngineProbe>("Victim"));
    EXPECT_TRUE(h.engine().scenes().has(7));
    EXPECT_FALSE(h.engine().scenes().has(9));
}

}  // namespace
}  // namespace bankshot::testing
