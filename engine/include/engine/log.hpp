// The debug log: a file in the data directory (bankshot.log, rotated at a
// size), stderr with --verbose, and the lines a reader (the driver, tests)
// has not taken yet.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/rotating_file.hpp"
#include "engine/unread_queue.hpp"
#include "platform/text_log.hpp"

namespace bankshot::engine {

struct LogLine {
    bool warning = false;
    std::string text;
};

class EngineLog : public Log, public KeepsUnread<LogLine> {
public:
    // An empty path keeps no file (tests).
    explicit EngineLog(const std::string& file = {}, bool echo_stderr = false,
                       std::uintmax_t file_limit = RotatingFile::kDefaultLimit);
    void info(const std::string& line) override;
    void warning(const std::string& line) override;

private:
    void write(bool warning, const std::string& line);
    RotatingFile file_;
    bool echo_ = false;
};

}  // namespace bankshot::engine
