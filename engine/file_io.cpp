/*
 * Reads and writes whole files through C streams, and splits and reads small pieces of text.
 * Failures are told by the return value with the reason in errno, so the code saves errno around
 * calls that could change it. Writes are flushed at once, and a failure is remembered until
 * close() reports it.
 */
#include "engine/file_io.hpp"

#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>

namespace bankshot::engine {

std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rbe");
    if (!f) return std::nullopt;
    std::string text;
    struct stat st {};
    // The size only saves regrowing the string; the loop reads to the end whatever it says, as a
    // pipe may report 0.
    if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        text.append(buf, n);
        // A short read means the end or an error; ferror below tells which.
        if (n < sizeof buf) break;
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        errno = err ? err : EIO;
        return std::nullopt;
    }
    return text;
}

bool write_file(const std::filesystem::path& file, std::string_view bytes) {
    FileOut out;
    if (!out.open(file, false)) return false;
    out.write(bytes);
    // Also reports a write that failed earlier.
    return out.close();
}

FileOut::~FileOut() { close(); }

bool FileOut::open(const std::filesystem::path& file, bool append) {
    close();
    file_ = std::fopen(file.c_str(), append ? "abe" : "wbe");
    owned_ = file_ != nullptr;
    failed_ = false;
    return file_ != nullptr;
}

void FileOut::write(std::string_view text) {
    if (!file_) return;
    // Cleared so that an old value is not taken for the reason of this failure.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        if (errno == 0) errno = EIO;
        failed_ = true;
    }
}

bool FileOut::close() {
    if (file_ && owned_) {
        // After a failed write, a close that succeeds must not lose the write's errno; if the
        // close fails too, its own reason stands.
        const int err = errno;
        if (std::fclose(file_) != 0) failed_ = true;
        else if (failed_) errno = err;
    }
    file_ = nullptr;
    owned_ = false;
    return !failed_;
}

FileOut& standard_output() {
    static FileOut out(stdout);
    return out;
}

FileOut& standard_error() {
    static FileOut err(stderr);
    return err;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !blank(text[j])) ++j;
        // Blanks at the end leave i and j equal, and no empty word is added.
        if (j > i) words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// The form is checked by hand first because strtod also takes leading blanks, hexadecimal and
// "inf". `out` changes only on success.
bool read_decimal(std::string_view text, double& out) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    std::size_t whole = digits(), fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    // Digits on one side of the point are enough: ".5" and "5." pass, "." and "-" do not.
    if (whole + fraction == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != text.size()) return false;
    // Read in the "C" locale: the player's may write a comma for the point.
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod needs a closing null, which a string_view does not promise.
    const std::string copy(text);
    const double v = ::strtod_l(copy.c_str(), nullptr, c_locale);
    // "1e999" has a good form but overflows to infinity.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace bankshot::engine
