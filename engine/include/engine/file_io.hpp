// Files, paths, standard output and error, and the little text reading the
// game does, without iostreams or std::filesystem. A stream, or a file that
// includes <iostream>, builds the C++ locale and its facets, and the
// library's path code is a quarter megabyte of its own: either then stays
// resident for the whole run of a game that has no other use for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bankshot::engine {

// The whole file; nullopt (errno says why) when it cannot be read.
std::optional<std::string> read_file(const std::string& file);
// The whole of a regular file of at most `max_bytes`, read without waiting:
// a pipe, a device or a directory is EINVAL and a larger file EFBIG, so a
// damaged small file cannot hang or exhaust whoever reads it.
std::optional<std::string> read_small_file(const std::string& file, std::size_t max_bytes);
// The file made anew holding `bytes`; false (errno says why) when any of
// that failed.
bool write_file(const std::string& file, std::string_view bytes);

// Paths are plain strings split at '/'. These join and take them apart as
// the game's own paths need, without touching the disk.
// `name` under `dir`; `name` itself when it is absolute or `dir` is empty.
std::string join_path(std::string_view dir, std::string_view name);
// All but the last name ("a/b" -> "a", "/a" -> "/", "a" -> "").
std::string parent_path(std::string_view path);
// The last name ("a/b.json" -> "b.json"); empty after a trailing '/'.
std::string file_name(std::string_view path);
// The last name without its extension ("b.json" -> "b", ".hidden" stays).
std::string file_stem(std::string_view path);
// The extension with its point (".json"), or empty.
std::string file_extension(std::string_view path);
// "." and "name/.." taken out and repeated '/' joined; "." for nothing left.
std::string normal_path(std::string_view path);
// `path` from the working directory when it is relative.
std::string absolute_path(const std::string& path);

// What is on the disk at a path, following links; false when nothing is
// there or it cannot be looked at.
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
bool path_exists(const std::string& path);
// The size of a file; nullopt (errno says why) when it has none.
std::optional<std::uintmax_t> file_size(const std::string& path);
// True when both paths name the same file on the same device.
bool same_file(const std::string& a, const std::string& b);
// The directory and each missing one above it; 0, or the errno of what
// stopped it (ENOTDIR when a file stands where a directory should).
int make_directories(const std::string& path);
// 0, or the errno of the failure.
int rename_path(const std::string& from, const std::string& to);
// Removes a file or an empty directory; 0 also when nothing was there.
int remove_path(const std::string& path);
// The names in a directory, "." and ".." left out, in the order the disk
// gives them; empty with `error` set (0 when it is just empty).
std::vector<std::string> list_directory(const std::string& dir, int& error);
// Where a link points; empty when `path` is no link or cannot be read.
std::string read_link(const std::string& path);

// Where text goes: standard output or error, a file, or a string.
class TextOut {
public:
    virtual ~TextOut() = default;
    virtual void write(std::string_view text) = 0;
};

// A C file, flushed after every write: the reader at the other end of a
// pipe waits for each line, and a crash must not take the last ones.
class FileOut final : public TextOut {
public:
    FileOut() = default;
    // Standard output or error: borrowed, never closed.
    explicit FileOut(std::FILE* borrowed) : file_(borrowed) {}
    ~FileOut() override;
    FileOut(const FileOut&) = delete;
    FileOut& operator=(const FileOut&) = delete;

    // Opens `file` emptied, or to add to its end; false (errno says why)
    // when it cannot be opened.
    bool open(const std::string& file, bool append);
    bool is_open() const { return file_ != nullptr; }
    void write(std::string_view text) override;
    // False when a write or the close failed.
    bool close();

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool failed_ = false;
};

FileOut& standard_output();
FileOut& standard_error();

// Keeps what is written: tests and tools read it back.
class StringOut final : public TextOut {
public:
    void write(std::string_view text) override { text_ += text; }
    const std::string& str() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// The words of `text`, split at blanks and line ends.
std::vector<std::string> split_words(std::string_view text);

// A finite decimal number, all of `text`: digits with an optional minus
// sign, point and exponent ("-1.5e3"), read with a point whatever the
// locale. False for anything else, infinities and numbers too large
// included. (std::from_chars would do, but its code for doubles shares
// pages of the C++ library that nothing else in a level touches.)
bool read_decimal(std::string_view text, double& out);

}  // namespace bankshot::engine
