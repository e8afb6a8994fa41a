#include "engine/rotating_file.hpp"

namespace bankshot::engine {

bool RotatingFile::open(const std::string& file, std::uintmax_t limit) {
    path_ = file;
    limit_ = limit;
    if (const std::string dir = parent_path(file); !dir.empty()) make_directories(dir);
    size_ = file_size(file).value_or(0);
    return out_.open(file, true);
}

void RotatingFile::write_line(std::string line) {
    if (!out_.is_open()) return;
    const std::uintmax_t bytes = line.size() + 1;
    // A first line longer than the limit is written whole rather than lost.
    if (size_ > 0 && size_ + bytes > limit_) rotate();
    if (!out_.is_open()) return;
    // One write, so the line lands whole with its newline.
    line.push_back('\n');
    out_.write(line);
    size_ += bytes;
}

void RotatingFile::rotate() {
    out_.close();
    rename_path(path_, path_ + ".1");
    // If the rename failed the file is started afresh all the same: it must not grow past its limit.
    out_.open(path_, false);
    size_ = 0;
}

}  // namespace bankshot::engine
