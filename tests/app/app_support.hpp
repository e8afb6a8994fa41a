// Runs the real bankshot program and reads back what it printed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace bankshot::testing {

namespace fs = std::filesystem;

inline fs::path app_script(const std::string& name) {
    return fs::path(BANKSHOT_TEST_DATA_DIR).parent_path() / "app" / "scripts" / name;
}
inline fs::path app_fixture(const std::string& name) { return fs::path(BANKSHOT_TEST_DATA_DIR) / "app" / name; }

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;

    // stdout as JSON objects, one a line; a line that is not JSON fails the test.
    std::vector<nlohmann::json> lines() const {
        std::vector<nlohmann::json> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                ADD_FAILURE() << "not a JSON object line: " << line;
                continue;
            }
            result.push_back(std::move(j));
        }
        return result;
    }
};

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

inline std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs `binary` (a copy of the program, say) with `args`, `input` on
// standard input; `env` goes before the program on the shell line
// ("env -u DISPLAY", say).
inline RunResult run_program(const fs::path& binary, const std::vector<std::string>& args,
                             const std::string& input = "", const std::string& env = "") {
    TempDir io;
    {
        std::ofstream(io / "in") << input;
    }
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string&&
    // for an overlapping copy (a false -Wrestrict).
    std::string command = env;
    if (!env.empty()) command += ' ';
    command += shell_quote(binary.string());
    for (auto& a : args) command.append(" ").append(shell_quote(a));
    command.append(" <").append(shell_quote((io / "in").string()));
    command.append(" >").append(shell_quote((io / "out").string()));
    command.append(" 2>").append(shell_quote((io / "err").string()));
    const int status = std::system(command.c_str());
    RunResult r;
    // The shell reports a death by signal as 128 + the signal.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(io / "out");
    r.err = slurp(io / "err");
    return r;
}

// Runs the program itself, as run_program does.
inline RunResult run_bankshot(const std::vector<std::string>& args, const std::string& input = "",
                              const std::string& env = "") {
    return run_program(BANKSHOT_BINARY, args, input, env);
}

// The arguments of a headless run of `script` (a file, or "-" for standard input).
inline std::vector<std::string> headless_args(const std::string& script, const fs::path& content, int scene,
                                              const fs::path& data_dir, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--headless", "--script", script, "--content", content.string(),
                                     "--scene", std::to_string(scene), "--data-dir", data_dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A headless run of a script given as text.
inline RunResult run_script(const fs::path& content, int scene, const std::string& script_text,
                            const fs::path& data_dir, const std::vector<std::string>& extra = {}) {
    return run_bankshot(headless_args("-", content, scene, data_dir, extra), script_text);
}

// A headless run of tests/app/scripts/`name`.
inline RunResult run_script_file(const std::string& name, const fs::path& content, int scene,
                                 const fs::path& data_dir, const std::vector<std::string>& extra = {}) {
    return run_bankshot(headless_args(app_script(name).string(), content, scene, data_dir, extra));
}

}  // namespace bankshot::testing
