// Every script in tests/app/scripts/ played headless as a test of its own:
// a script states what it expects with `expect`, so a new case is a new
// script. Its comment lines say how it runs:
//   # run: --content e2e --scene 12 --ads ...   (content under tests/data/, else the game's own)
//   # exit: 1                                   (when it is to fail; 0 otherwise)
//   # last: {"error": "...", "line": 9}         (the last line it prints, as JSON)
// Fragments that other scripts `call` live in scripts/parts/ and do not run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

struct Header {
    std::vector<std::string> args;
    int exit_code = 0;
    bool has_run = false;
    std::string last;  // JSON, when given
};

Header header_of(const fs::path& script) {
    Header h;
    std::istringstream in(slurp(script));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hash, key;
        words >> hash >> key;
        if (hash != "#") continue;
        if (key == "exit:") words >> h.exit_code;
        if (key == "last:") std::getline(words >> std::ws, h.last);
        if (key != "run:") continue;
        h.has_run = true;
        for (std::string w; words >> w;) h.args.push_back(w);
    }
    return h;
}

std::vector<std::string> scripts() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(app_script("")))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") names.push_back(entry.path().stem());
    std::sort(names.begin(), names.end());
    return names;
}

class Scripts : public ::testing::TestWithParam<std::string> {};

TEST_P(Scripts, PlayToTheEndTheyExpect) {
    const fs::path script = app_script(GetParam() + ".txt");
    const Header h = header_of(script);
    ASSERT_TRUE(h.has_run) << script << " has no \"# run:\" line";
    std::vector<std::string> args = {"--headless", "--script", script.string()};
    bool content_given = false;
    for (std::size_t i = 0; i < h.args.size(); ++i) {
        args.push_back(h.args[i]);
        if (h.args[i] == "--content" && i + 1 < h.args.size()) {
            args.push_back((fs::path(BANKSHOT_TEST_DATA_DIR) / h.args[++i]).string());
            content_given = true;
        }
    }
    if (!content_given) args.insert(args.end(), {"--content", BANKSHOT_CONTENT_DIR});
    TempDir data;
    args.insert(args.end(), {"--data-dir", data.path().string()});
    const RunResult r = run_bankshot(args);
    EXPECT_EQ(r.exit_code, h.exit_code) << r.out << r.err;
    const auto lines = r.lines();
    ASSERT_FALSE(lines.empty()) << r.out << r.err;
    // A failing script fails where it means to: not at an `expect`.
    if (h.exit_code != 0) {
        EXPECT_FALSE(lines.back().contains("wanted")) << r.out;
    }
    if (!h.last.empty()) {
        EXPECT_EQ(lines.back(), nlohmann::json::parse(h.last)) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Scripts, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace bankshot::testing
