// The ${...} language of parts, case by case: each operator, its precedence
// and direction, unary minus, the functions, components of vectors, text,
// and every mistake and limit. A slip of one token changes some case here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "content/content_parts.hpp"

namespace bankshot::engine::content {
namespace {

// The parameters every case may use.
std::map<std::string, std::pair<json, Origin>> params() {
    std::map<std::string, std::pair<json, Origin>> p;
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"n", "3"}, {"w", "5"}, {"half", "0.5"}, {"size", "[2, 3]"}, {"pos", "[1, 2, 4]"},
             {"word", "\"hi\""}, {"none", "null"}, {"colours", "[\"#FF0000\", \"#00FF00\"]"},
             {"styles", "{\"gold\": [1, 2], \"plain\": [3, 4]}"}, {"style", "\"gold\""}})
        p[name] = {json::parse(value), Origin{}};
    return p;
}

struct Case {
    const char* text;
    const char* result;  // JSON of the value; "" when it is a mistake
    const char* error = "";
};

void PrintTo(const Case& c, std::ostream* os) {
    const std::string text = c.text;
    if (text.size() <= 40) *os << text;
    else *os << text.substr(0, 30) << "... (" << text.size() << " characters)";
}

class PartExpression : public ::testing::TestWithParam<Case> {};

TEST_P(PartExpression, ComesToItsValueOrItsMistake) {
    const Case& c = GetParam();
    const Origin* origin = nullptr;
    std::string error;
    const json value = substitute(c.text, params(), &origin, error);
    if (*c.result) {
        EXPECT_EQ(error, "");
        const json expected = json::parse(c.result);
        EXPECT_EQ(value, expected) << value.dump();
        // 4 / 2 is the integer 2, as a layer or an index needs it; 5 / 2 stays 2.5.
        EXPECT_EQ(value.is_number_integer(), expected.is_number_integer()) << value.dump();
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << "error: " << error << ", value: " << value.dump();
    }
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Kept alive for the table's pointers.
const std::string kNested60 = "${" + repeated("(", 60) + "1" + repeated(")", 60) + "}";
const std::string kNested70 = "${" + repeated("(", 70) + "1" + repeated(")", 70) + "}";
const std::string kMinus70 = "${" + repeated("-", 70) + "1}";
const std::string kLongest = "${" + repeated("1+", 499) + "1}";   // 999 characters inside
const std::string kTooLong = "${" + repeated("1+", 500) + "1}";   // 1001
const std::string kText4096 = repeated("x", 4095) + "${n}";
const std::string kText4097 = repeated("x", 4096) + "${n}";
const std::string kText4096Value = "\"" + repeated("x", 4095) + "3\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, PartExpression,
    ::testing::Values(
        // Each operator, and which way it groups.
        Case{"${1 + 2}", "3"}, Case{"${7 - 2}", "5"}, Case{"${1 - 2}", "-1"}, Case{"${2 * 3}", "6"},
        Case{"${6 / 4}", "1.5"}, Case{"${4 / 2}", "2"}, Case{"${7 - 2 - 1}", "4"}, Case{"${8 / 4 / 2}", "1"},
        Case{"${8 / 2 * 2}", "8"}, Case{"${2 - 3 + 4}", "3"},
        // Precedence: * and / before + and -, brackets first of all.
        Case{"${2 + 3 * 4}", "14"}, Case{"${2 * 3 + 4}", "10"}, Case{"${10 - 6 / 2}", "7"},
        Case{"${(2 + 3) * 4}", "20"}, Case{"${12 / (2 + 1)}", "4"}, Case{"${((1 + 1) * (2 + 1))}", "6"},
        // Unary minus, on numbers, brackets and parameters, and twice.
        Case{"${-3}", "-3"}, Case{"${--3}", "3"}, Case{"${2 * -3}", "-6"}, Case{"${-(1 + 2) * 2}", "-6"},
        Case{"${-n + 5}", "2"}, Case{"${1 - -1}", "2"},
        // Numbers as written.
        Case{"${0.25}", "0.25"}, Case{"${.5 * 4}", "2"}, Case{"${1.5e1}", "15"}, Case{"${2E-1 * 10}", "2"},
        Case{"${ 1+2 }", "3"}, Case{"${1234567}", "1234567"},
        // Functions.
        Case{"${min(3, 5)}", "3"}, Case{"${max(3, 5)}", "5"}, Case{"${min(5, 3)}", "3"}, Case{"${max(5, 3)}", "5"},
        Case{"${min(-1, 2) * 2}", "-2"}, Case{"${max(n, w) / 2}", "2.5"}, Case{"${min(max(1, 2), 3 - 2)}", "1"},
        // Parameters and their components.
        Case{"${n}", "3"}, Case{"${w / 2}", "2.5"}, Case{"${half * 4}", "2"}, Case{"${size.x}", "2"},
        Case{"${size.y}", "3"}, Case{"${pos.z}", "4"}, Case{"${size[0]}", "2"}, Case{"${size[1] * 2}", "6"},
        Case{"${size}", "[2, 3]"}, Case{"${word}", "\"hi\""}, Case{"${none}", "null"},
        // Text with parameters in it, and a number as text.
        Case{"a${n}b", "\"a3b\""}, Case{"${n}${w}", "\"35\""}, Case{"x ${word} y", "\"x hi y\""},
        Case{"w/2 = ${w / 2}", "\"w/2 = 2.5\""}, Case{"${text(n)}", "\"3\""}, Case{"${text(w / 2)}", "\"2.5\""},
        Case{"no parameters", "\"no parameters\""},
        // The remainder, which takes the divisor's sign, and groups with * and /.
        Case{"${7 % 3}", "1"}, Case{"${-1 % 3}", "2"}, Case{"${7.5 % 2}", "1.5"}, Case{"${1 + 7 % 3 * 2}", "3"},
        Case{"${(13 * 0.5) % 4}", "2.5"}, Case{"${7 % 0}", "", "modulo by zero"},
        // Comparisons come to true or false; if() chooses by one.
        Case{"${n == 3}", "true"}, Case{"${n != 3}", "false"}, Case{"${n < 3}", "false"}, Case{"${n <= 3}", "true"},
        Case{"${n > 2}", "true"}, Case{"${n >= 4}", "false"}, Case{"${n + 1 == 2 * 2}", "true"},
        Case{"${word == 'hi'}", "true"}, Case{"${(n > 1) == false}", "false"}, Case{"${true}", "true"}, Case{"${if(n > 1, 'many', 'one')}", "\"many\""},
        Case{"${if(n % 2 == 0, 1, size)}", "[2, 3]"}, Case{"${if(n, 1, 2)}", "", "if() is decided by a comparison"},
        Case{"${if(n > 1, 1)}", "", "if() takes 3 values"}, Case{"${'open}", "", "no closing"},
        Case{"${n < word}", "", "parameter word is not a number here"},
        // Sine and cosine of degrees, rounding, floor.
        Case{"${round(sin(30) * 2, 9)}", "1"}, Case{"${sin(90)}", "1"}, Case{"${cos(0)}", "1"}, Case{"${cos(180)}", "-1"},
        Case{"${round(cos(60), 4)}", "0.5"}, Case{"${round(0.28531695, 4)}", "0.2853"}, Case{"${round(2.5)}", "3"},
        Case{"${round(-0.00004, 4)}", "-0.0"}, Case{"${floor(11 / 12)}", "0"}, Case{"${floor(-0.5)}", "-1"},
        Case{"${round(1, 10)}", "", "0 to 9 digits"}, Case{"${sin(1, 2)}", "", "sin() takes 1 value"},
        // Lists and objects taken apart by computed indices and keys.
        Case{"${colours[n - 2]}", "\"#00FF00\""}, Case{"${colours[n % 2 + 0]}", "\"#00FF00\""},
        Case{"${styles[style][1]}", "2"}, Case{"${['a', 'b', n][n % 2]}", "\"b\""}, Case{"${[]}", "[]"},
        Case{"${[1, 2}", "", "expected \"]\""}, Case{"${styles['plain'].x}", "3"},
        Case{"${styles['none']}", "", "parameter styles has no entry \"none\""},
        Case{"${colours[0.5]}", "", "parameter colours has no element 0.5"},
        Case{"${colours[word]}", "", "an index is a number"},
        // A number as text, with a number of digits after the point; in a longer text too.
        Case{"${text(half, 2)}", "\"0.50\""}, Case{"${text(n, 0)}", "\"3\""}, Case{"${text(word)}", "\"hi\""},
        Case{"Level ${text(n + 1)}", "\"Level 4\""}, Case{"${text(1, -1)}", "", "0 to 9 digits"},
        Case{"${n > 1}!", "", "only a number or a text can be written into a text"},
        // Mistakes.
        Case{"${1 / 0}", "", "division by zero"}, Case{"${1 / (n - 3)}", "", "division by zero"},
        Case{"${(1 + 2}", "", "expected \")\""}, Case{"${1 + 2)}", "", "unexpected \")\""},
        Case{"${1 +}", "", "ends too early"}, Case{"${}", "", "ends too early"}, Case{"${1 2}", "", "unexpected \"2\""},
Case{"${nosuch}", "", "unknown parameter \"nosuch\""},
        Case{"${nosuch + 1}", "", "unknown parameter \"nosuch\""}, Case{"${min(1)}", "", "expected \",\" in min()"},
        Case{"${max(1, 2}", "", "expected \")\""}, Case{"${size.w}", "", "expected .x, .y or .z after size"},
        Case{"${size[2]}", "", "parameter size has no element 2"}, Case{"${size[]}", "", "expected an index"},
        Case{"${size[1}", "", "expected \"]\""}, Case{"${n[0]}", "", "parameter n has no element 0"},
        Case{"${size[4294967296]}", "", "parameter size has no element 4294967296"},
        Case{"${size[999999999]}", "", "parameter size has no element 999999999"},
        Case{"${size[99999999999]}", "", "parameter size has no element 99999999999"},
        Case{"${size * 2}", "", "parameter size is not a number here"},
        Case{"${word + 1}", "", "parameter word is not a number here"}, Case{"${.}", "", "bad number"},
        Case{"a${n", "", "\"${\" without a closing \"}\""},
        // Infinity and NaN are said as what they are.
        Case{"${1e308 * 10}", "", "the expression comes to infinity"},
        Case{"${-1e308 * 10}", "", "the expression comes to infinity"},
        Case{"${1e308 * 10 - 1e308 * 10}", "", "the expression comes to no number (NaN)"},
        Case{"${1e999}", "", "the number 1e999 is too large"},
        // Limits: nesting, length, and the length of a text that parameters fill.
        Case{kNested60.c_str(), "1"}, Case{kNested70.c_str(), "", "an expression nests too deep"},
        Case{kMinus70.c_str(), "", "an expression nests too deep"}, Case{kLongest.c_str(), "500"},
        Case{kTooLong.c_str(), "", "an expression is longer than 1000 characters"},
        Case{kText4096.c_str(), kText4096Value.c_str()},
        Case{kText4097.c_str(), "", "a text with parameters in it comes to more than 4096 characters"}));

}  // namespace
}  // namespace bankshot::engine::content

namespace bankshot::engine::content {
namespace {

// "for", "if" and "..." in a part and in the scene's own text: what the
// scene's objects expand to, or the mistakes they are.
struct Repetition {
    const char* scene;     // the scene's list of objects
    const char* expanded;  // JSON of the expanded list; "" when it is a mistake
    const char* error = "";
};

void PrintTo(const Repetition& r, std::ostream* os) { *os << r.scene; }

class PartRepetition : public ::testing::TestWithParam<Repetition> {};

TEST_P(PartRepetition, ExpandsOrIsTold) {
    const Repetition& c = GetParam();
    std::vector<ContentError> errors;
    Diagnostics diag(errors);
    const json tile = json::parse(R"({"params": {"n": null}, "objects": [{"name": "T${n}",
        "position": ["${(n - 1) % 3}", "${floor((n - 1) / 3)}"],
        "children": [{"if": "${n > 1}", "name": "Lock"}, {"name": "Ln", "active": "${n == 1}"}]}]})");
    const auto parts = read_parts({{"parts/tile.json", tile}}, diag);
    ASSERT_TRUE(errors.empty()) << errors.front().to_string();
    PartExpander expander(diag, parts);
    expander.begin();
    const json params = json::parse(R"({"count": 2})");
    expander.begin_scene(7, &params, "scenes/07_X.json", "/params");
    OriginMap origins;
    diag.file = "scenes/07_X.json";
    const json out = expander.expand_list(json::parse(c.scene), "scenes/07_X.json", "/objects", "/objects", "", origins);
    if (*c.expanded) {
        for (const auto& e : errors) ADD_FAILURE() << e.to_string();
        EXPECT_EQ(out, json::parse(c.expanded)) << out.dump();
    } else {
        ASSERT_FALSE(errors.empty()) << out.dump();
        EXPECT_NE(errors.front().to_string().find(c.error), std::string::npos) << errors.front().to_string();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartRepetition,
    ::testing::Values(
        // A range of instances, each with its own number; an "if" keeps or drops a child.
        Repetition{R"([{"for": "n", "from": 1, "to": 4, "each": {"use": "tile", "with": {"n": "${n}"}}}])",
                   R"([{"name": "T1", "position": [0, 0], "children": [{"name": "Ln", "active": true}]},
                       {"name": "T2", "position": [1, 0], "children": [{"name": "Lock"}, {"name": "Ln", "active": false}]},
                       {"name": "T3", "position": [2, 0], "children": [{"name": "Lock"}, {"name": "Ln", "active": false}]},
                       {"name": "T4", "position": [0, 1], "children": [{"name": "Lock"}, {"name": "Ln", "active": false}]}])"},
        // A list of values, a loop in a loop, a loop of values in a list, the scene's
        // parameters and build index in its own text, and an empty range.
        Repetition{R"([{"for": "c", "in": ["#FF0000", "#00FF00"], "each": {"for": "k", "from": 1, "to": "${count}",
                       "each": {"name": "${c}${k}", "layer": "${index + k}"}}}, {"for": "k", "from": 1, "to": 0, "each": {}}])",
                   R"([{"name": "#FF00001", "layer": 8}, {"name": "#FF00002", "layer": 9},
                       {"name": "#00FF001", "layer": 8}, {"name": "#00FF002", "layer": 9}])"},
        Repetition{R"([{"name": "S", "sprite": {"points": [{"for": "i", "from": 0, "to": 2, "each": ["${i}", "${i * i}"]}]}}])",
                   R"([{"name": "S", "sprite": {"points": [[0, 0], [1, 1], [2, 4]]}}])"},
        // "..." adds keys, here made by a loop, to an object.
        Repetition{R"([{"name": "C", "behaviours": [{"class": "X", "fields": {"a": "A",
                       "...": {"for": "k", "from": 2, "to": 3, "each": {"level_${k}": "L${k}", "Ln${k}": "L${k}/Ln"}}}}]}])",
                   R"([{"name": "C", "behaviours": [{"class": "X", "fields": {"a": "A", "level_2": "L2", "Ln2": "L2/Ln",
                       "level_3": "L3", "Ln3": "L3/Ln"}}]}])"},
        Repetition{R"([{"name": "C", "...": {"if": "${count == 2}", "tag": "two"}}])", R"([{"name": "C", "tag": "two"}])"},
        Repetition{R"([{"name": "C", "fields": {"...": [{"a": 1}, {"if": "${index == 7}", "b": 2}, {"if": false, "c": 3}]}}])",
                   R"([{"name": "C", "fields": {"a": 1, "b": 2}}])"},
        // Mistakes, at the place that makes them.
        Repetition{R"([{"for": "n", "each": {}}])", "", "/objects/0: a \"for\" goes through \"in\""},
        Repetition{R"([{"for": "n", "in": [1], "from": 1, "to": 2, "each": {}}])", "", "one of the two"},
        Repetition{R"([{"for": "n", "from": 1, "to": 2.5, "each": {}}])", "", "/objects/0/to: \"to\" is a whole number"},
        Repetition{R"([{"for": "1n", "in": [1], "each": {}}])", "", "/objects/0/for: \"for\" names the parameter"},
        Repetition{R"([{"for": "n", "in": "x", "each": {}}])", "", "\"in\" is a list"},
        Repetition{R"([{"for": "n", "in": [1], "step": 2, "each": {}}])", "", "not \"step\""},
        Repetition{R"([{"for": "n", "from": 1, "to": 5001, "each": {}}])", "", "at most 5000 values"},
        Repetition{R"([{"if": "yes", "name": "A"}])", "", "/objects/0/if: \"if\" is true or false"},
        Repetition{R"([{"name": "C", "fields": {"a": 1, "...": {"a": 2}}}])", "", "the key \"a\" is given twice"},
        Repetition{R"([{"name": "C", "fields": {"...": [1]}}])", "", "\"...\" adds the keys of objects"},
        Repetition{R"([{"for": "k", "in": [1, 1], "each": {"name": "N", "fields": {"...": {"f${k}": 1, "f1": 2}}}}])", "",
                   "the key \"f1\" is given twice"}));

}  // namespace
}  // namespace bankshot::engine::content
