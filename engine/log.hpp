// The debug log: a file in the data directory, stderr with --verbose, and a
// buffer the driver and tests read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_log.hpp"

namespace bankshot::engine {

struct LogLine {
    bool warning = false;
    std::string text;
};

class EngineLog : public Log {
public:
    // An empty path keeps no file (tests).
    explicit EngineLog(const std::filesystem::path& file = {}, bool echo_stderr = false);
    void info(const std::string& line) override;
    void warning(const std::string& line) override;
    // Lines since the last drain.
    std::vector<LogLine> drain();
    // Every line since the start, for tests.
    const std::vector<LogLine>& all() const { return all_; }

private:
    void write(bool warning, const std::string& line);
    std::ofstream file_;
    bool echo_ = false;
    std::vector<LogLine> pending_;
    std::vector<LogLine> all_;
};

}  // namespace bankshot::engine
