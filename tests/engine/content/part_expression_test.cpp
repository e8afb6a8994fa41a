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
             {"word", "\"hi\""}, {"none", "null"}})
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
        // Mistakes.
        Case{"${1 / 0}", "", "division by zero"}, Case{"${1 / (n - 3)}", "", "division by zero"},
        Case{"${(1 + 2}", "", "expected \")\""}, Case{"${1 + 2)}", "", "unexpected \")\""},
        Case{"${1 +}", "", "ends too early"}, Case{"${}", "", "ends too early"}, Case{"${1 2}", "", "unexpected \"2\""},
        Case{"${1 % 2}", "", "unexpected \"% 2\""}, Case{"${nosuch}", "", "unknown parameter \"nosuch\""},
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
