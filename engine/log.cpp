/*
 * Sends a line to an optional append-mode file, to stderr when echo is on, and to two memory
 * buffers, of which drain empties one while the other keeps growing for as long as the log lives.
 */
#include "engine/log.hpp"

#include <iostream>

namespace bankshot::engine {

EngineLog::EngineLog(const std::filesystem::path& file, bool echo_stderr) : echo_(echo_stderr) {
    if (!file.empty()) {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        file_.open(file, std::ios::app);
        if (!file_) std::cerr << "warning: cannot write the log file " << file.string() << "\n";
    }
}

void EngineLog::info(const std::string& line) { write(false, line); }

void EngineLog::warning(const std::string& line) { write(true, line); }

void EngineLog::write(bool warning, const std::string& line) {
    const char* prefix = warning ? "warning: " : "";
    if (file_.is_open()) {
        // Flushed per line so that a crash or a kill keeps everything before it.
        file_ << prefix << line << '\n';
        file_.flush();
    }
    if (echo_) std::cerr << prefix << line << '\n';
    pending_.push_back({warning, line});
    all_.push_back({warning, line});
}

std::vector<LogLine> EngineLog::drain() {
    std::vector<LogLine> out;
    // The swap hands the lines over without copying them and leaves pending_ empty, so a second
    // drain doesn't repeat them.
    out.swap(pending_);
    return out;
}

}  // namespace bankshot::engine
