// An append-only text file in the data directory that never grows past a
// size: once it would, it becomes NAME.1 (replacing the one before) and a
// fresh NAME starts. Every line is flushed at once, so a crash keeps it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/file_io.hpp"

namespace bankshot::engine {

class RotatingFile {
public:
    static constexpr std::uintmax_t kDefaultLimit = 4u << 20;  // bytes

    // False when the file cannot be opened for writing.
    bool open(const std::string& file, std::uintmax_t limit = kDefaultLimit);
    bool is_open() const { return out_.is_open(); }
    // `line` without its newline.
    void write_line(std::string line);

private:
    void rotate();

    std::string path_;
    FileOut out_;
    std::uintmax_t size_ = 0;
    std::uintmax_t limit_ = kDefaultLimit;
};

}  // namespace bankshot::engine
