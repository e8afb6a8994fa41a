#include "engine/rotating_file.hpp"

namespace bankshot::engine {

bool RotatingFile::open(const std::filesystem::path& file, std::uintmax_t limit) {
    path_ = file;
    limit_ = limit;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const auto existing = std::filesystem::file_size(file, ec);
    size_ = ec ? 0 : existing;
    return out_.open(file, true);
}

void RotatingFile::write_line(const std::string& line) {
    if (!out_.is_open()) return;
    const std::uintmax_t bytes = line.size() + 1;
    // A first line longer than the limit is written whole rather than lost.
    if (size_ > 0 && size_ + bytes > limit_) rotate();
    if (!out_.is_open()) return;
    std::string text;
    text.reserve(bytes);
    text.append(line).push_back('\n');
    out_.write(text);
    size_ += bytes;
}

void RotatingFile::rotate() {
    out_.close();
    std::filesystem::path previous = path_;
    previous += ".1";
    std::error_code ec;
    std::filesystem::rename(path_, previous, ec);
    // If the rename failed the file is started afresh all the same: it must not grow past its limit.
    out_.open(path_, false);
    size_ = 0;
}

}  // namespace bankshot::engine
