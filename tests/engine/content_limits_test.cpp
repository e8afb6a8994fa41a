// Content that the check accepts must run: every value that reaches Box2D,
// every integer and every nesting is checked on loading. One small scene,
// changed one value at a time.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

// A ball that falls on a floor of a box, a triangle and an edge, and a
// turning plank: each kind of body and collider, all of them sound.
const char* const kBase = R"({"name": "Base", "index": 0, "objects": [
  {"name": "Ball", "position": [0, 2], "rotation": 0, "layer": 8,
   "body": {"type": "dynamic", "linear_damping": 0.1, "angular_damping": 0.1, "gravity_scale": 1},
   "collider": {"shape": "circle", "radius": 0.2, "friction": 0.4, "restitution": 0.5, "density": 1},
   "sprite": {"shape": "circle", "size": [0.4, 0.4], "order": 1}},
  {"name": "Floor", "position": [0, -3], "body": {"type": "static"},
   "colliders": [{"shape": "box", "size": [5, 0.5]},
                 {"shape": "polygon", "points": [[-1, 0], [1, 0], [0, 1]]},
                 {"shape": "edge", "points": [[-2, 1], [2, 1]]}]},
  {"name": "Plank", "position": [1, 1], "body": {"type": "dynamic"},
   "colliders": [{"shape": "box", "size": [1, 0.2]}]}
]})";

using Files = std::vector<std::pair<std::string, std::string>>;  // name in parts/, text

// The two lists are kept apart so that a case can hold one against the other: content refused by
// the game must be refused by the check for the same reasons.
struct Outcome {
    std::vector<engine::ContentError> loaded;   // loading the scene, as the game does
    std::vector<engine::ContentError> checked;  // the full check
};

// Loads the scene of a content folder holding `scene_text` and `parts`; the
// mistakes of the game's loading and of the full check, and with none, a
// second of play (an abort in Box2D would end the test program).
Outcome load_and_check(const std::string& scene_text, const Files& parts = {}) {
    // Locals go in reverse order, so the engine is destroyed first, then the backend it was given,
    // and last the folder it reads from. Keep this order of declarations.
    TempDir dir;
    // Opening a file does not create its folder, and a stream that fails to open drops what is
    // written to it without a word, so both folders must exist first.
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "parts");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // engine finds the whole text on disk.
    std::ofstream(dir / "scenes" / "00_Base.json") << scene_text;
    // A name gets its folder and ending here, so "bad" becomes parts/bad.json, the file that the
    // cases with parts expect in their mistakes.
    for (const auto& [name, text] : parts) std::ofstream(dir / "parts" / (name + ".json")) << text;
    TestBackend backend;
    engine::EngineOptions options;
    options.content_dir = dir.path();
    engine::Engine engine(options, backend);
    Outcome out;
    // The order matters: the scene is asked for only once the content has loaded, and frames run
    // only when both succeed. Both steps report into the same list. 60 frames of 1/60 make the
    // second of play.
    if (engine.load_content(out.loaded) && engine.load_scene(0, nullptr, &out.loaded))
        for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60);
    // The check runs whatever loading came to, so its list is filled for refused content too,
    // where no frame was played.
    engine.check_content(out.checked);
    return out;
}

// For content that should be accepted: an empty result means that no mistake was reported on
// loading. What the full check found is dropped here.
std::vector<engine::ContentError> load_and_play(const std::string& scene_text) {
    return load_and_check(scene_text).loaded;
}

// Compared as strings, two lists are equal only with the same number of mistakes in the same
// order, and a failure prints them readably.
std::vector<std::string> texts(const std::vector<engine::ContentError>& errors) {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.to_string());
    return out;
}

// The value is JSON text, not plain text: "-1" puts in a number, and a string would need quotes of
// its own inside.
std::string with(const std::string& pointer, const std::string& value) {
    json scene = json::parse(kBase);
    // A key that is missing is created, which the cases rely on: the plank has no "rotation" and
    // its box no "offset" in the base scene. A misspelt pointer therefore adds a key instead of
    // failing. A number like 1e999 would throw in the parser here, so that case writes its scene
    // out as raw text.
    scene[json::json_pointer(pointer)] = json::parse(value);
    return scene.dump();
}

// `depth` objects, each the only child of the one before.
std::string nested(int depth) {
    // Built as text, since dump() of a json value calls itself for each level and 100000 levels
    // could exhaust the stack. The leaf comes on top of `depth`: nested(2) is N, N, Leaf.
    std::string text = R"({"name": "Base", "index": 0, "objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

// Counts steps below the top object, so 0 gives "/objects/0". With at most 64 levels allowed below
// it, the first object refused in nested(70) is 65 steps down.
std::string deep_pointer(int depth) {
    std::string p = "/objects/0";
    for (int i = 0; i < depth; ++i) p += "/children/0";
    return p;
}

// The base scene with one more object: a named instance of `part`.
std::string instance_of(const std::string& part) {
    json scene = json::parse(kBase);
    // Two pairs that each start with a string make one object here, not a list of lists. It lands
    // at /objects/3, behind the three of the base scene.
    scene["objects"].push_back({{"use", part}, {"name", "Named"}});
    return scene.dump();
}

// The expected file, pointer and message describe the first mistake reported; a case may cause
// more.
struct Mutation {
    const char* label;
    std::string scene;
    std::string pointer;  // where the mistake is reported; "" for a line and column
    // Any piece of the message will do, so a case can leave out the limits it does not care about.
    const char* message;
    Files parts = {};
    // The pointer counts from the root of this file: with parts/bad.json, "/objects/0" is the
    // first object of the part, not the ball.
    std::string file = "scenes/00_Base.json";
};

// googletest finds this by the type's namespace and shows the label for a case; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const Mutation& m, std::ostream* os) { *os << m.label; }

class ChangedContent : public ::testing::TestWithParam<Mutation> {};

TEST_P(ChangedContent, IsAMistakeAtItsPlaceNotACrash) {
    const Mutation& m = GetParam();
    const Outcome outcome = load_and_check(m.scene, m.parts);
    const auto& errors = outcome.loaded;
    // Must stop the test when it fails, because errors[0] is read below.
    ASSERT_FALSE(errors.empty()) << "accepted";
    // The game refuses the scene for the mistakes the check lists, in the same words.
    EXPECT_EQ(texts(errors), texts(outcome.checked));
    // Only the first mistake is held to the table; later ones are covered by the comparison above.
    EXPECT_EQ(errors[0].file, m.file) << errors[0].to_string();
    EXPECT_EQ(errors[0].pointer, m.pointer) << errors[0].to_string();
    EXPECT_NE(errors[0].message.find(m.message), std::string::npos) << errors[0].to_string();
    // A text that cannot be read as JSON has no value to point to, so the line, counted from 1,
    // must say where it is.
    if (m.pointer.empty()) {
        EXPECT_GT(errors[0].line, 0) << errors[0].to_string();
    }
}

// The prefix keeps these cases in a suite of their own, Mutations/ChangedContent, apart from the
// plain test below. They are numbered by their place in the list, so inserting one renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Mutations, ChangedContent,
    ::testing::Values(
        Mutation{"negative_linear_damping", with("/objects/0/body/linear_damping", "-1"),
                 "/objects/0/body/linear_damping", "a damping must be between 0 and 1000"},
        Mutation{"negative_angular_damping", with("/objects/0/body/angular_damping", "-0.5"),
                 "/objects/0/body/angular_damping", "a damping must be between 0"},
        Mutation{"radius_beyond_a_float", with("/objects/0/collider/radius", "1e39"), "/objects/0/collider/radius",
                 "a number must be between -1000000 and 1000000"},
        Mutation{"tiny_radius", with("/objects/0/collider/radius", "0.001"), "/objects/0/collider/radius",
                 "a radius must be between 0.01 and 1000"},
        Mutation{"flat_box", with("/objects/1/colliders/0/size", "[5, 0]"), "/objects/1/colliders/0/size",
                 "a size must be between 0.01"},
        Mutation{"collinear_polygon", with("/objects/1/colliders/1/points", "[[0, 0], [1, 1], [2, 2]]"),
                 "/objects/1/colliders/1/points", "no area to speak of"},
        Mutation{"three_equal_points", with("/objects/1/colliders/1/points", "[[1, 1], [1, 1], [1, 1]]"),
                 "/objects/1/colliders/1/points", "points 0 and 1 are closer than 0.01"},
        Mutation{"tiny_polygon", with("/objects/1/colliders/1/points", "[[0, 0], [0.011, 0], [0, 0.011]]"),
                 "/objects/1/colliders/1/points", "no area to speak of"},
        Mutation{"concave_polygon", with("/objects/1/colliders/1/points", "[[0, 0], [2, 0], [1, 0.5], [1, 2]]"),
                 "/objects/1/colliders/1/points", "not convex"},
        Mutation{"star_polygon",
                 with("/objects/1/colliders/1/points",
                      "[[0, 1], [-0.588, -0.809], [0.951, 0.309], [-0.951, 0.309], [0.588, -0.809]]"),
                 "/objects/1/colliders/1/points", "not convex"},
        Mutation{"edge_of_one_point", with("/objects/1/colliders/2/points", "[[1, 1], [1, 1]]"),
                 "/objects/1/colliders/2/points/1", "points of an edge must be 0.01 or more apart"},
        Mutation{"negative_friction", with("/objects/0/collider/friction", "-1"), "/objects/0/collider/friction",
                 "friction must be between 0"},
        Mutation{"negative_density", with("/objects/0/collider/density", "-2"), "/objects/0/collider/density",
                 "a density must be between 0"},
        Mutation{"position_beyond_a_float", with("/objects/0/position", "[1e39, 0]"), "/objects/0/position/0",
                 "a number must be between"},
        Mutation{"far_position", with("/objects/0/position", "[0, 20000]"), "/objects/0/position",
                 "a position must be between -10000 and 10000"},
        Mutation{"rotation_beyond_a_float", with("/objects/2/rotation", "1e39"), "/objects/2/rotation",
                 "a number must be between"},
        Mutation{"many_turns", with("/objects/2/rotation", "[0, 0, 99999]"), "/objects/2/rotation",
                 "a rotation must be between -3600 and 3600"},
        Mutation{"far_collider_on_a_turning_body", with("/objects/2/colliders/0/offset", "[50, 0]"),
                 "/objects/2/colliders/0", "must lie within 100 times its own size"},
        Mutation{"layer_past_32_bits", with("/objects/0/layer", "4294967296"), "/objects/0/layer",
                 "an integer must be between -2147483648 and 2147483647"},
        Mutation{"index_past_32_bits", with("/index", "4294967301"), "/index", "an integer must be between"},
        Mutation{"order_past_32_bits", with("/objects/0/sprite/order", "4294967297"), "/objects/0/sprite/order",
                 "an integer must be between"},
        Mutation{"number_too_large_for_json",
                 std::string(R"({"name": "Base", "index": 0, "objects": [{"name": "A", "position": [1e999, 0]}]})"),
                 "", "the number 1e999 is too large"},
        Mutation{"objects_nested_too_deep", nested(70), deep_pointer(65), "objects nest more than 64 levels deep"},
        Mutation{"text_nested_too_deep", nested(100000), "", "nest more than 160 levels deep"},
        // What a part lists must be objects: an instance's keys go on to them.
        Mutation{"part_object_is_a_number", instance_of("bad"), "/objects/0", "expected an object",
                 {{"bad", R"({"objects": [5]})"}}, "parts/bad.json"},
        Mutation{"part_object_is_a_list", instance_of("bad"), "/objects/0", "expected an object",
                 {{"bad", R"({"objects": [[1]]})"}}, "parts/bad.json"},
        Mutation{"part_object_is_a_string", instance_of("bad"), "/objects/1", "expected an object",
                 {{"bad", R"({"objects": [{"name": "A"}, "x"]})"}}, "parts/bad.json"},
        Mutation{"part_object_is_null", instance_of("bad"), "/objects/0", "expected an object",
                 {{"bad", R"({"objects": [null]})"}}, "parts/bad.json"}));

// The edges of what is accepted load and play.
TEST(ChangedContent, ValuesAtTheEdgeOfWhatIsAcceptedLoadAndPlay) {
    // Each value goes into a fresh base scene, so one edge cannot hide another. The square of side
    // 0.02 is a near neighbour of the refused tiny_polygon, and three points in a row pass as long
    // as a fourth gives the polygon area.
    for (const auto& [pointer, value] : std::vector<std::pair<const char*, const char*>>{
             {"/objects/0/body/linear_damping", "0"},
             {"/objects/0/body/angular_damping", "1000"},
             {"/objects/0/collider/radius", "0.01"},
             {"/objects/0/collider/density", "0"},
             {"/objects/0/position", "[10000, -10000]"},
             {"/objects/2/rotation", "-3600"},
             {"/objects/2/colliders/0/offset", "[9.9, 0]"},
             {"/objects/1/colliders/1/points", "[[0, 0], [0.02, 0], [0.02, 0.02], [0, 0.02]]"},
             {"/objects/1/colliders/1/points", "[[0, 0], [1, 0], [2, 0], [1, 1]]"},
             {"/objects/0/sprite/order", "2147483647"}}) {
        const auto errors = load_and_play(with(pointer, value));
        // The message is put together only on failure, when there is an errors[0] to read.
        EXPECT_TRUE(errors.empty()) << pointer << " = " << value << ": " << errors[0].to_string();
    }
    // The leaf lies 60 steps down, within the 64 for objects. Its text nests 2 + 2 * 60 + 1 = 123
    // brackets deep, within the 160 for text. At 70 the text comes to 143, so there the limit on
    // objects is the one that speaks.
    EXPECT_TRUE(load_and_play(nested(60)).empty());
}

}  // namespace
}  // namespace bankshot::testing
