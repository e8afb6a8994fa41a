// Content that the check accepts must run: every value that reaches Box2D,
// every integer and every nesting is checked on loading. One small scene,
// changed one value at a time.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <tuple>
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

struct Outcome {
    std::vector<engine::ContentError> loaded;   // loading the scene, as the game does
    std::vector<engine::ContentError> checked;  // the full check
};

// Loads the scene of a content folder holding `scene_text` and `parts`; the
// mistakes of the game's loading and of the full check, and with none, a
// second of play (an abort in Box2D would end the test program).
Outcome load_and_check(const std::string& scene_text, const Files& parts = {}) {
    TempDir dir;
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "parts");
    std::ofstream(dir / "scenes" / "00_Base.json") << scene_text;
    for (const auto& [name, text] : parts) std::ofstream(dir / "parts" / (name + ".json")) << text;
    TestBackend backend;
    engine::EngineOptions options;
    options.content_dir = dir.path();
    engine::Engine engine(options, backend);
    Outcome out;
    if (engine.scenes().load_content(out.loaded) && engine.scenes().load(0, nullptr, &out.loaded))
        for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60);
    engine.scenes().check(out.checked);
    return out;
}

std::vector<engine::ContentError> load_and_play(const std::string& scene_text) {
    return load_and_check(scene_text).loaded;
}

std::vector<std::string> texts(const std::vector<engine::ContentError>& errors) {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.to_string());
    return out;
}

std::string with(const std::string& pointer, const std::string& value) {
    json scene = json::parse(kBase);
    scene[json::json_pointer(pointer)] = json::parse(value);
    return scene.dump();
}

// `depth` objects, each the only child of the one before.
std::string nested(int depth) {
    std::string text = R"({"name": "Base", "index": 0, "objects": [)";
    for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

std::string deep_pointer(int depth) {
    std::string p = "/objects/0";
    for (int i = 0; i < depth; ++i) p += "/children/0";
    return p;
}

// The base scene with one more object: a named instance of `part`.
std::string instance_of(const std::string& part) {
    json scene = json::parse(kBase);
    scene["objects"].push_back({{"use", part}, {"name", "Named"}});
    return scene.dump();
}

// The base scene with `count` more objects made by `make(i)`.
std::string plus(int count, const std::function<json(int)>& make) {
    json scene = json::parse(kBase);
    for (int i = 0; i < count; ++i) scene["objects"].push_back(make(i));
    return scene.dump();
}

json box_colliders(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back({{"shape", "box"}, {"size", {0.2, 0.2}}, {"offset", {0.3 * i, 0}}});
    return list;
}

json with_colliders(int n) { return {{"name", "Boxes"}, {"position", {0, -2}}, {"colliders", box_colliders(n)}}; }
json dynamic_body(int) {
    return {{"name", "Crate"}, {"position", {0, 4}}, {"body", {{"type", "dynamic"}}}, {"collider", {{"shape", "circle"}}}};
}
json plain(int) { return {{"name", "Dot"}}; }
json use(const std::string& part) { return {{"use", part}}; }

// An edge of `points` points.
json edge_of(int points) {
    json pts = json::array();
    for (int i = 0; i < points; ++i) pts.push_back({0.5 * i, 0.1 * (i % 2)});
    return {{"name", "Ridge"}, {"collider", {{"shape", "edge"}, {"points", pts}}}};
}

// A part of `uses` instances of `inner` below one root, or of `objects` plain objects.
std::string part_using(int uses, const std::string& inner) {
    json root = {{"name", "Root"}, {"children", json::array()}};
    for (int i = 0; i < uses; ++i) root["children"].push_back(use(inner));
    return json{{"objects", {root}}}.dump();
}
std::string part_of(int objects) {
    json list = json::array();
    for (int i = 0; i < objects; ++i) list.push_back(plain(i));
    return json{{"objects", list}}.dump();
}

// Parts d0 .. d{depth - 1}, each using the next below its root; the last is plain.
Files chain(int depth) {
    // Put together piece by piece: GCC 12 at -O3 takes "literal" + std::string&&
    // for an overlapping copy (a false -Wrestrict).
    auto name = [](int i) { return std::string("d").append(std::to_string(i)); };
    Files out;
    for (int i = 0; i + 1 < depth; ++i) out.push_back({name(i), part_using(1, name(i + 1))});
    out.push_back({name(depth - 1), part_of(1)});
    return out;
}

// A part whose one object carries a text of `length` characters. A string
// costs one and one more for each 16 characters; an instance copies the
// part's text once whole, then once as it expands it (its name twice), so
// 799,936 characters make 100,000 values copied per instance.
std::string fat_part(std::size_t length) {
    return json{{"objects", {{{"name", "Fat"}, {"tag", std::string(length, 'x')}}}}}.dump();
}

struct Mutation {
    const char* label;
    std::string scene;
    std::string pointer;  // where the mistake is reported; "" for a line and column
    const char* message;
    Files parts = {};
    std::string file = "scenes/00_Base.json";
};

void PrintTo(const Mutation& m, std::ostream* os) { *os << m.label; }

class ChangedContent : public ::testing::TestWithParam<Mutation> {};

TEST_P(ChangedContent, IsAMistakeAtItsPlaceNotACrash) {
    const Mutation& m = GetParam();
    const Outcome outcome = load_and_check(m.scene, m.parts);
    const auto& errors = outcome.loaded;
    ASSERT_FALSE(errors.empty()) << "accepted";
    // The game refuses the scene for the mistakes the check lists, in the same words.
    EXPECT_EQ(texts(errors), texts(outcome.checked));
    EXPECT_EQ(errors[0].file, m.file) << errors[0].to_string();
    EXPECT_EQ(errors[0].pointer, m.pointer) << errors[0].to_string();
    EXPECT_NE(errors[0].message.find(m.message), std::string::npos) << errors[0].to_string();
    if (m.pointer.empty()) {
        EXPECT_GT(errors[0].line, 0) << errors[0].to_string();
    }
}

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
                 {{"bad", R"({"objects": [null]})"}}, "parts/bad.json"},
        Mutation{"infinity_from_a_part", instance_of("inf"), "/objects/0/position/0",
                 "the expression comes to infinity",
                 {{"inf", R"({"objects": [{"name": "A", "position": ["${1e308 * 10}", 0]}]})"}}, "parts/inf.json"},
        // Limits of what a scene may ask of the physics and of the loader.
        Mutation{"colliders_on_one_object", plus(1, [](int) { return with_colliders(9); }), "/objects/3/colliders",
                 "an object has at most 8 colliders, not 9"},
        Mutation{"pieces_of_an_edge", plus(1, [](int) { return edge_of(10); }), "/objects/3/collider",
                 "an object has at most 8 colliders, each piece of an edge counted; this one brings it to 9"},
        // 5 in the base scene, then 8 an object: the 129th is the fourth of the 16th object.
        Mutation{"colliders_in_one_scene", plus(16, [](int) { return with_colliders(8); }), "/objects/18/colliders/3",
                 "a scene or template has at most 128 colliders"},
        // The ball and the plank, then 31 crates.
        Mutation{"dynamic_bodies_in_one_scene", plus(31, dynamic_body), "/objects/33/body",
                 "a scene or template has at most 32 dynamic bodies"},
        Mutation{"objects_in_one_scene", plus(4998, plain), "/objects/5000",
                 "a scene or template holds at most 5000 objects, parts expanded"},
        // 30 x 30 x 6: each part within bounds, the whole far past them; stopped in the part that passes.
        Mutation{"objects_through_parts", plus(1, [](int) { return use("wide"); }), "/objects/0",
                 "at most 5000 objects",
                 {{"wide", part_using(30, "mid")}, {"mid", part_using(30, "leaf")}, {"leaf", part_using(6, "dot")},
                  {"dot", part_of(1)}},
                 "parts/dot.json"},
        Mutation{"parts_nested_too_deep", plus(1, [](int) { return use("d0"); }), "/objects/0/children/0/use",
                 "parts are used within parts at most 8 deep", chain(10), "parts/d7.json"},
        Mutation{"part_of_too_many_instances", plus(1, [](int) { return use("wide"); }), "/objects/0/children/64/use",
                 "a part holds at most 64 instances of parts", {{"wide", part_using(65, "dot")}, {"dot", part_of(1)}},
                 "parts/wide.json"},
        Mutation{"values_copied_from_parts", plus(6, [](int) { return use("fat"); }), "/objects/8",
                 "parts copy more than 500000 values into one scene or template", {{"fat", fat_part(799936)}}},
        Mutation{"long_key_in_a_part", instance_of("keyed"), "/objects/0", "a key in a part is at most 256 characters",
                 {{"keyed", json{{"objects", {{{"name", "K"}, {std::string(257, 'k'), 1}}}}}.dump()}},
                 "parts/keyed.json"}));

// A file with very many mistakes lists the first hundred and says there are
// more: finding each place reads the file, so all of them would cost their
// number times its size.
TEST(ChangedContent, PastAHundredMistakesInAFileTheRestAreNotListed) {
    const Outcome outcome = load_and_check(plus(150, [](int) { return json{{"name", "Bad"}, {"layer", 99}}; }));
    ASSERT_EQ(outcome.loaded.size(), 101u);
    EXPECT_EQ(outcome.loaded[99].pointer, "/objects/102/layer");
    EXPECT_EQ(outcome.loaded[100].to_string(), "scenes/00_Base.json: more mistakes than 100; the rest are not listed");
    EXPECT_EQ(texts(outcome.checked), texts(outcome.loaded));
}

// The edges of what is accepted load and play.
TEST(ChangedContent, ValuesAtTheEdgeOfWhatIsAcceptedLoadAndPlay) {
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
        EXPECT_TRUE(errors.empty()) << pointer << " = " << value << ": " << errors[0].to_string();
    }
    EXPECT_TRUE(load_and_play(nested(60)).empty());
    // Each limit reached, not passed.
    for (const auto& [label, scene, parts] : std::vector<std::tuple<const char*, std::string, Files>>{
             {"8 colliders on an object", plus(1, [](int) { return with_colliders(8); }), {}},
             {"an edge of 9 points", plus(1, [](int) { return edge_of(9); }), {}},
             {"128 colliders in a scene", plus(15, [](int) { return with_colliders(8); }) , {}},
             {"32 dynamic bodies", plus(30, dynamic_body), {}},
             {"5000 objects", plus(4997, plain), {}},
             {"parts 8 deep", plus(1, [](int) { return use("d0"); }), chain(8)},
             {"64 instances in a part", plus(1, [](int) { return use("wide"); }),
              Files{{"wide", part_using(64, "dot")}, {"dot", part_of(1)}}},
             {"500000 values from parts", plus(5, [](int) { return use("fat"); }),
              Files{{"fat", fat_part(799936)}}}}) {
        const auto errors = load_and_check(scene, parts).loaded;
        EXPECT_TRUE(errors.empty()) << label << ": " << errors[0].to_string();
    }
}

}  // namespace
}  // namespace bankshot::testing
