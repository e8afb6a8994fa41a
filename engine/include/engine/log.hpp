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

class EngineLog : public Log {
public:
    // An empty path keeps no file (tests).
    explicit EngineLog(const std::string& file = {}, bool echo_stderr = false,
                       std::uintmax_t file_limit = RotatingFile::kDefaultLimit);
    void info(const std::string& line) override;
    void warning(const std::string& line) override;
    // Lines since the last drain (the newest ones, if more were written than are kept).
    std::vector<LogLine> drain();
    // The same lines, left in place.
    const std::deque<LogLine>& unread() const { return unread_.items(); }
    std::size_t dropped() const { return unread_.dropped(); }
    // No reader from now on (the window once a script is done): lines only go to the file.
    void stop_keeping_unread() { unread_.stop_keeping(); }

private:
    void write(bool warning, const std::string& line);
    RotatingFile file_;
    bool echo_ = false;
    UnreadQueue<LogLine> unread_;
};

}  // namespace bankshot::engine
