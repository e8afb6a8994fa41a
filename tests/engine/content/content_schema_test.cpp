// The tables of the components' keys drive the loader: a key a table does
// not list is unknown, a value outside a table's range is refused in the
// table's words, and docs/content.md shows the same tables.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>

#include "content/content.hpp"
#include "content/content_schema.hpp"
#include "engine/engine.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

// "pointer: message" of each mistake in loading a content folder of one
// scene holding `object` (and a sounds.json of one sound, "beep").
std::vector<std::string> mistakes(const json& object) {
    // The folder is the whole content set for one call: it is built on disk because the loader
    // reads files, and it has to outlive the load below.
    TempDir dir;
    std::filesystem::create_directories(dir / "scenes");
    // The file name must agree with the scene's index and name, here 0 and "Base", or a misnamed
    // file would add a mistake of its own to the list. The unnamed stream closes at the end of the
    // statement, so the file is complete before it is loaded.
    std::ofstream(dir / "scenes" / "00_Base.json")
        << json{{"name", "Base"}, {"index", 0}, {"objects", json::array({object})}}.dump(1);
    // Gives the "beep" of the audio fixture something to resolve to, so an audio case fails only
    // for the key it tests.
    std::ofstream(dir / "sounds.json") << R"({"beep": {"wave": "sine", "freq": 440, "duration": 0.1}})";
    std::vector<engine::ContentError> errors;
    // The result is not needed: the collected errors tell it all, and an empty list is what the
    // range sweep takes as "accepted".
    engine::load_content(dir.path().string(), errors);
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.pointer + ": " + e.message);
    return out;
}

// An object whose component of the table `table` holds `key`: `value`, and
// where that key's value lies. A collider takes the first shape the key is for.
std::pair<json, std::string> holding(const std::string& table, const std::string& key, const json& value,
                                     const std::string& shape = "box") {
    json o = {{"name", "A"}};
    // The base holds the keys the component cannot do without. The tested key is written last, so
    // it replaces a base key of the same name, as a tested "shape" would.
    auto in = [&](const char* component, json base) {
        base[key] = value;
        o[component] = base;
        return std::make_pair(o, std::string("/objects/0/") + component + "/" + key);
    };
    if (table == "object") {
        o[key] = value;
        return {o, "/objects/0/" + key};
    }
    // These start from an empty object. The cases compare the full list of messages, so a
    // component that needed another key would show up here as a second mistake.
    if (table == "sprite" || table == "body" || table == "label" || table == "button" || table == "camera" ||
        table == "listener" || table == "animator")
        return in(table.c_str(), json::object());
    // A collider without a shape is refused for that alone, and the shape also decides which other
    // keys are known: "radius" is taken in a circle and unknown in a box.
    if (table == "collider") return in("collider", {{"shape", shape}});
    if (table == "audio") return in("audio", {{"sound", "beep"}});
    if (table == "outline") {
        o["sprite"] = {{"outline", {{key, value}}}};
        return {o, "/objects/0/sprite/outline/" + key};
    }
    if (table == "state") {
        o["animator"] = {{"states", {{"s", {{key, value}}}}}};
        return {o, "/objects/0/animator/states/s/" + key};
    }
    if (table == "key") {
        // The brace depth matters to the JSON library: the inner pair becomes an object and the
        // extra level an array around it, giving "keys": [{key: value}]. That is why the pointer
        // goes through keys/0.
        o["animator"] = {{"states", {{"s", {{"keys", {{{key, value}}}}}}}}};
        return {o, "/objects/0/animator/states/s/keys/0/" + key};
    }
    if (table == "binding") {
        // The binding targets its own object, so that object must carry the class the call names;
        // otherwise the call would be reported beside the tested key.
        o["behaviours"] = {{{"class", "EngineProbe"}}};
        o["button"] = {{"on_click", {{{"target", "A"}, {"call", "EngineProbe.poke"}, {key, value}}}}};
        return {o, "/objects/0/button/on_click/0/" + key};
    }
    if (table == "behaviour") {
        o["behaviours"] = {{{"class", "EngineProbe"}, {key, value}}};
        return {o, "/objects/0/behaviours/0/" + key};
    }
    // A non-fatal failure: it marks the test failed wherever it is met, and the caller goes on
    // with a bare object and an empty pointer.
    ADD_FAILURE() << "no fixture for the table " << table;
    return {o, ""};
}

struct Case {
    const char* label;
    const char* table;
    const char* key;
    const char* value;  // JSON
    std::vector<std::string> expected;  // "pointer: message", with the key's pointer as "@"
    // Read only for colliders; other tables ignore it. It comes last so that most cases can leave
    // it out.
    const char* shape = "box";
};

// The test library finds this by the type's namespace and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class TableWords : public ::testing::TestWithParam<Case> {};

TEST_P(TableWords, RefuseInTheTablesWords) {
    const Case& c = GetParam();
    // The value is parsed as JSON text, so a string needs its own quotes inside the literal:
    // "\"left\"" is a string, "32" a number.
    const auto [object, pointer] = holding(c.table, c.key, json::parse(c.value), c.shape);
    std::vector<std::string> expected;
    for (std::string e : c.expected) {
        // Only the first @ is replaced, and text after it stays. For the edge's points, "@/2: a
        // point must be..." becomes "/objects/0/collider/points/2: a point must be...", which
        // names the third point.
        if (auto at = e.find('@'); at != std::string::npos) e.replace(at, 1, pointer);
        expected.push_back(e);
    }
    // Whole lists are compared, so an extra mistake, a missing one or another order fails the
    // case. The box with sides 0 and 2000 therefore expects two messages, both at the key itself.
    EXPECT_EQ(mistakes(object), expected);
}

// Unknown-key cases give a harmless value, or one that would be wrong for another shape, to show
// that the key alone is reported. Limits are tried just outside: 32 for a layer, 10 for a pick, 0
// for a duration.
INSTANTIATE_TEST_SUITE_P(
    Keys, TableWords,
    ::testing::Values(
        Case{"object_unknown_key", "object", "colour", "1", {"@: unknown key \"colour\""}},
        Case{"sprite_unknown_key", "sprite", "colour", "1", {"@: unknown key \"colour\""}},
        Case{"outline_unknown_key", "outline", "colour", "1", {"@: unknown key \"colour\""}},
        Case{"body_unknown_key", "body", "mass", "1", {"@: unknown key \"mass\""}},
        Case{"label_unknown_key", "label", "font", "1", {"@: unknown key \"font\""}},
        Case{"state_unknown_key", "state", "speed", "1", {"@: unknown key \"speed\""}},
        Case{"key_unknown_key", "key", "colour", "1", {"@: unknown key \"colour\""}},
        Case{"audio_unknown_key", "audio", "pitch", "1", {"@: unknown key \"pitch\""}},
        Case{"camera_unknown_key", "camera", "zoom", "1", {"@: unknown key \"zoom\""}},
        Case{"listener_unknown_key", "listener", "volume", "1", {"@: unknown key \"volume\""}},
        Case{"binding_unknown_key", "binding", "when", "1", {"@: unknown key \"when\""}},
        Case{"behaviour_unknown_key", "behaviour", "field", "1", {"@: unknown key \"field\""}},
        // A key of another shape is unknown, and only that: its value is not judged as well.
        Case{"radius_of_a_box", "collider", "radius", "0.001", {"@: unknown key \"radius\""}},
        Case{"loop_of_a_circle", "collider", "loop", "\"x\"", {"@: unknown key \"loop\""}, "circle"},
        Case{"layer_past_31", "object", "layer", "32", {"@: a layer is 0..31"}},
        Case{"pick_of_10", "button", "pick", "10", {"@: a pick is a number key, 1..9"}},
        Case{"duration_of_0", "state", "duration", "0", {"@: a duration must be above 0"}},
        Case{"camera_too_large", "camera", "size", "1000.5", {"@: a camera size must be above 0 and at most 1000"}},
        Case{"radius_too_small", "collider", "radius", "0.005", {"@: a radius must be between 0.01 and 1000, not 0.005"},
             "circle"},
        Case{"box_of_two_wrong_sides", "collider", "size", "[0, 2000]",
             {"@: a size must be between 0.01 and 1000, not 0", "@: a size must be between 0.01 and 1000, not 2000"}},
        Case{"point_far_away", "collider", "points", "[[0, 0], [1, 0], [0, 1001]]",
             {"@/2: a point must be between -1000 and 1000, not 1001"}, "edge"},
        Case{"far_z", "object", "position", "[0, 0, 10001]",
             {"@: a position must be between -10000 and 10000, not 10001"}},
        Case{"turned_too_often", "object", "rotation", "-3601", {"@: a rotation must be between -3600 and 3600, not -3601"}},
        Case{"rotation_as_text", "object", "rotation", "\"left\"", {"@: expected degrees or [x, y, z]"}},
        Case{"gravity_scale", "body", "gravity_scale", "1001", {"@: a gravity scale must be between -1000 and 1000, not 1001"}},
        Case{"unknown_body_type", "body", "type", "\"floaty\"", {"@: unknown body type \"floaty\""}},
        Case{"unknown_alignment", "label", "align", "\"middle\"", {"@: unknown alignment \"middle\""}},
        Case{"unknown_sprite_shape", "sprite", "shape", "\"star\"", {"@: unknown shape \"star\""}},
        Case{"flag_of_a_number", "button", "back", "1", {"@: expected true or false"}},
        Case{"offset_as_a_number", "key", "offset", "1", {"@: expected [x, y]"}}));

// The required keys, each missing: told at the component, in its table's words.
TEST(KeyTables, AMissingRequiredKeyIsToldAtItsComponent) {
    // Each object here is at fault only in the key it lacks, and the exact comparison demands a
    // single message. The pointer ends at the component, since a missing key has no place of its
    // own.
    EXPECT_EQ(mistakes({{"tag", "x"}}), std::vector<std::string>{"/objects/0: an object needs a \"name\""});
    EXPECT_EQ(mistakes({{"name", "A"}, {"collider", {{"radius", 1}}}}),
              std::vector<std::string>{"/objects/0/collider: a collider needs a \"shape\""});
    EXPECT_EQ(mistakes({{"name", "A"}, {"audio", {{"volume", 1}}}}),
              std::vector<std::string>{"/objects/0/audio: an audio source needs a \"sound\""});
    EXPECT_EQ(mistakes({{"name", "A"}, {"behaviours", {{{"fields", json::object()}}}}}),
              std::vector<std::string>{"/objects/0/behaviours/0: a behaviour needs a \"class\""});
    EXPECT_EQ(mistakes({{"name", "A"}, {"button", {{"on_click", {{{"set_active", true}}}}}}}),
              std::vector<std::string>{"/objects/0/button/on_click/0: a binding needs a \"target\""});
}

// A value for a key of `table`, of its kind, with every number `v`.
json value_of(const std::string& kind, float v) {
    // The kinds are compared with the table's own wording, so a reworded kind falls through to the
    // plain number at the end.
    if (kind == "[x, y]") return {v, v};
    if (kind == "[x, y] or [x, y, z]") return {v, v, v};
    // Only two x values carry v. The y values 0 and 1 and the third point at the origin keep the
    // corners apart and off one line for any v but 0, so a refusal comes from the range and not
    // from the outline's form.
    if (kind == "[[x, y], ...]") return {{v, 0}, {v, 1}, {0, 0}};
    // The cast makes a JSON integer; a float would be stored as another number type, and the type
    // would be tested instead of the range.
    if (kind == "integer") return static_cast<int>(v);
    return v;
}

// Every key with a range, in every table: its edges are taken, and a value
// just past either is refused at the key, whatever the key's own code.
TEST(KeyTables, EveryRangeInATableIsTheRangeTheLoaderHolds) {
    using Words = engine::content::Range::Words;
    // Counts keys with a range, not values tried, so that the check at the end notices a sweep
    // that skipped everything and passed without testing.
    int ranged = 0;
    auto sweep = [&](const auto& schema) {
        for (const auto& k : schema.keys) {
            const auto& g = k.range;
            if (g.words == Words::None) continue;
            ++ranged;
            // An empty list of shapes means the key is not tied to one. Otherwise the first listed
            // shape is used, because under another the key would be unknown.
            const std::string shape = k.only.empty() ? "box" : k.only.front();
            const bool whole = k.value == "integer";
            // Integers step by 1. Floats step by a thousandth of the upper edge, at least 0.001,
            // so that the step is not lost to rounding at large values: an edge of 1000 is tried
            // at 1001.
            const float step = whole ? 1.0f : std::max(0.001f, std::abs(g.hi) * 1e-3f);
            std::vector<std::pair<float, bool>> values = {{g.hi, true}, {g.hi + step, false}};
            // Each pair is a value and whether it must be taken. An "above" range leaves out its
            // lower edge, so that edge itself is refused. Others include it: 0..31 gives 31 taken,
            // 32 refused, 0 taken and -1 refused.
            if (g.words == Words::Above) values.push_back({g.lo, false});
            else values.insert(values.end(), {{g.lo, true}, {g.lo - step, false}});
            // Without a finite upper edge the list is replaced whole, since infinity cannot be
            // written in JSON. The lower edge is then treated as left out: above 0 gives 0 refused
            // and 1 taken.
            if (!std::isfinite(g.hi)) values = {{g.lo, false}, {g.lo + 1, true}};
            for (const auto& [v, taken] : values) {
                const auto [object, pointer] = holding(schema.name, k.name, value_of(k.value, v), shape);
                const auto found = mistakes(object);
                if (taken) {
                    // The message is built only on failure, when the list has an entry, so
                    // found[0] is not touched while it is empty.
                    EXPECT_TRUE(found.empty()) << schema.name << "." << k.name << " = " << v << ": " << found[0];
                } else {
                    // Fatal because the next lines read found[0]. Inside the lambda it leaves only
                    // the sweep of this schema; the calls for the others still run.
                    ASSERT_FALSE(found.empty()) << schema.name << "." << k.name << " = " << v << " was taken";
                    // A prefix test, not equality: a mistake in a list may point deeper, as
                    // .../points/2 does under .../points.
                    EXPECT_EQ(found[0].rfind(pointer, 0), 0u) << found[0];
                    EXPECT_NE(found[0].find(g.what), std::string::npos) << found[0];
                }
            }
        }
    };
    // The schemas are listed by hand: a table that gains its first range is swept only once it is
    // called here.
    sweep(engine::content::object_schema());
    sweep(engine::content::collider_schema());
    sweep(engine::content::body_schema());
    sweep(engine::content::label_schema());
    sweep(engine::content::button_schema());
    sweep(engine::content::state_schema());
    sweep(engine::content::camera_schema());
    EXPECT_GE(ranged, 14);  // the sweep reached the tables
}

// A file that cannot be opened gives an empty string, not an error, so the callers assert on what
// they find in it.
std::string docs_text() {
    std::ifstream in(BANKSHOT_SOURCE_DIR "/docs/content.md");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Parsing throws when the file is absent or not JSON, which fails the calling test.
json file_json(const std::filesystem::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// The docs' short examples of a level, a screen, a part and a sound are the
// shipped files.
TEST(ContentDocs, TheExamplesAreTheShippedFiles) {
    const std::string docs = docs_text();
    const std::size_t from = docs.find("## One language"), to = docs.find("## Checking and watching");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    std::vector<json> blocks;
    // The opening fence with its newline is 8 characters, hence the 8s below. When no fence is
    // left, find gives npos, the largest value, which is not below the section's end and so stops
    // the loop.
    for (std::size_t at = from; (at = docs.find("```json\n", at)) < to;) {
        const std::size_t end = docs.find("```", at + 8);
        blocks.push_back(json::parse(docs.substr(at + 8, end - at - 8)));
        at = end + 3;
    }
    // Fatal, as the blocks are read by position below: their order in the docs is part of what is
    // tested.
    ASSERT_EQ(blocks.size(), 4u) << "a level, a screen, a part and a sound";
    const std::filesystem::path content = BANKSHOT_SOURCE_DIR "/content";
    // Parsed values are compared, so spacing and the order of keys may differ between the docs and
    // the file.
    EXPECT_EQ(blocks[0], file_json(content / "scenes" / "08_Level_4.json"));
    EXPECT_EQ(blocks[1], file_json(content / "scenes" / "53_Unused.json"));
    EXPECT_EQ(blocks[2], file_json(content / "parts" / "post.json"));
    const json sounds = file_json(content / "sounds.json");
    // The docs may show only some of the sounds: each one shown must equal the shipped one, and
    // the rest are not looked at.
    for (const auto& [name, sound] : blocks[3].items()) EXPECT_EQ(sound, sounds.at(name)) << name;
}

// docs/content.md shows each table between `<!-- keys of NAME -->` and
// `<!-- end of keys -->`, as the loader has it.
TEST(KeyTables, TheDocsShowTheLoadersTables) {
    const std::string docs = docs_text();
    ASSERT_FALSE(docs.empty());
    const std::string end = "<!-- end of keys -->\n";
    std::string written = docs;  // the docs with the loader's tables in them
    std::vector<std::string> shown;
    // The search runs over the text being rewritten, so its positions stay right after a replaced
    // table changes the length.
    for (std::size_t at = 0; (at = written.find("<!-- keys of ", at)) != std::string::npos;) {
        const std::size_t name_end = written.find(" -->\n", at);
        const std::size_t close = written.find(end, at);
        ASSERT_TRUE(name_end != std::string::npos && close != std::string::npos) << "an unclosed table at " << at;
        // 13 is the length of the opening marker up to the name, and the 5 below that of the
        // marker's tail with its newline.
        const std::string name = written.substr(at + 13, name_end - at - 13);
        shown.push_back(name);
        std::string table;
        for (const auto& [n, t] : engine::content::key_tables())
            if (n == name) table = t;
        EXPECT_FALSE(table.empty()) << "the docs show a table " << name << " that the loader does not have";
        const std::size_t body = name_end + 5;
        written.replace(body, close - body, table);
        // Continues just past the end marker, counted with the new table's size. With a body at
        // 100 and a new table of 80 characters, the 21-character marker starts at 180 and the
        // search goes on from 201.
        at = body + table.size() + end.size();
    }
    std::vector<std::string> tables;
    for (const auto& entry : engine::content::key_tables()) tables.push_back(entry.first);
    // Comparing the lists in order catches a table that is absent, shown twice or out of place,
    // which the text comparison below cannot: it only rewrites tables the docs already have.
    EXPECT_EQ(shown, tables) << "each of the loader's tables is shown once, in its order";
    if (written != docs) {
        // Written to the temporary folder, never into the checkout.
        const std::string out = (std::filesystem::temp_directory_path() / "bankshot-content.md").string();
        std::ofstream(out) << written;
        ADD_FAILURE() << "docs/content.md's key tables differ from the loader's; " << out
                      << " is the file with the loader's tables (cp it over docs/content.md)";
    }
}

}  // namespace
}  // namespace bankshot::testing
