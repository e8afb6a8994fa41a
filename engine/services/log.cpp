/*
 * Passes each log line to a file, to standard error when echo is on, and to a queue of unread
 * entries.
 */
#include "engine/log.hpp"

#include "engine/file_io.hpp"

namespace bankshot::engine {

EngineLog::EngineLog(const std::string& file, bool echo_stderr, std::uintmax_t file_limit)
    : echo_(echo_stderr) {
    // Reported directly, so the failure shows even with echo off.
    if (!file.empty() && !file_.open(file, file_limit))
        standard_error().write("warning: cannot write the log file " + file + "\n");
}

void EngineLog::info(const std::string& line) { write(false, line); }

void EngineLog::warning(const std::string& line) { write(true, line); }

void EngineLog::write(bool warning, const std::string& line) {
    const char* prefix = warning ? "warning: " : "";
    file_.write_line(prefix + line);
    if (echo_) standard_error().write(prefix + line + '\n');
    // Queued without the prefix; the flag carries the severity.
    unread_.push({warning, line});
}

}  // namespace bankshot::engine
