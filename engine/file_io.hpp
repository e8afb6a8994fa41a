// Files, standard output and error, and the little text reading the game
// does, without iostreams. A stream, or a file that includes <iostream>,
// builds the C++ locale and its facets, which then stay resident for the
// whole run of a game that has no other use for them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bankshot::engine {

// The whole file; nullopt (errno says why) when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& file);
// The file made anew holding `bytes`; false (errno says why) when any of
// that failed.
bool write_file(const std::filesystem::path& file, std::string_view bytes);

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
    bool open(const std::filesystem::path& file, bool append);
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
