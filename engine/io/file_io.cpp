/*
 * Reads, writes and inspects files through POSIX and stdio calls, and takes paths apart as text.
 * Failures are told in different ways: the reading functions and file_size() return nothing and
 * leave the cause in errno, make_directories(), rename_path() and remove_path() return an errno
 * value or 0, and FileOut remembers a failed write until close() reports it. Joining, splitting
 * and normalising paths never looks at the disk, so symbolic links have no say in those results.
 * The word and number parsers at the end do not depend on the player's locale.
 */
#include "engine/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace bankshot::engine {

std::optional<std::string> read_file(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rbe");
    if (!f) return std::nullopt;
    std::string text;
    struct stat st {};
    // The size is only a hint for the allocation; a file that reports 0 is still read to its end.
    if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        text.append(buf, n);
        // A short read means the end or an error; ferror() below tells which.
        if (n < sizeof buf) break;
    }
    const bool failed = std::ferror(f) != 0;
    // Saved here because fclose() may overwrite it.
    const int err = errno;
    std::fclose(f);
    if (failed) {
        errno = err ? err : EIO;
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> read_small_file(const std::string& file, std::size_t max_bytes) {
    // Opening a pipe for reading would wait for a writer; O_NONBLOCK does not.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    int err = 0;
    std::string text;
    // The open descriptor is checked, not the path, so the file that is measured is the one that
    // is read.
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        err = EFBIG;
    } else {
        // It may grow while it is read: one byte past the limit is enough to tell.
        text.resize(max_bytes + 1);
        std::size_t got = 0;
        // One read() may return less than was asked for, so it goes on until the end or a full
        // buffer. With a limit of 100 the buffer holds 101: 100 bytes pass, 101 give EFBIG.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) err = errno;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (!err && got > max_bytes) err = EFBIG;
        text.resize(got);
    }
    ::close(fd);
    if (err) {
        // Set after the close, which could have changed errno.
        errno = err;
        return std::nullopt;
    }
    return text;
}

// Replaces what the file held. A failed write is not tested here because close() reports it as
// well.
bool write_file(const std::string& file, std::string_view bytes) {
    FileOut out;
    if (!out.open(file, false)) return false;
    out.write(bytes);
    return out.close();
}

// An absolute name wins over the directory. "a" and "b" give "a/b", and so do "a/" and "b".
std::string join_path(std::string_view dir, std::string_view name) {
    if (dir.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
    std::string out(dir);
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string parent_path(std::string_view path) {
    const auto drop_slashes = [](std::string_view p) {
        while (!p.empty() && p.back() == '/') p.remove_suffix(1);
        return p;
    };
    const std::size_t slash = path.rfind('/');
    // A bare name has no parent in its text: the result is empty, not ".".
    if (slash == std::string_view::npos) return {};
    // "a/b/" names the directory "a/b"; "a/b" lies in "a"; "/a" in "/".
    const std::string_view rest =
        drop_slashes(slash + 1 == path.size() ? path : path.substr(0, slash + 1));
    return rest.empty() ? std::string("/") : std::string(rest);
}

// A path that ends in a slash has an empty last name.
std::string file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {

// Where the extension of a last name starts; npos when it has none.
std::size_t extension_at(std::string_view name) {
    if (name == "." || name == "..") return std::string_view::npos;
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".x" has none, while "a.tar.gz" has
    // ".gz".
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string file_stem(std::string_view path) {
    const std::string name = file_name(path);
    const std::size_t dot = extension_at(name);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The dot is kept, so file_stem() and this one joined give file_name() back.
std::string file_extension(std::string_view path) {
    const std::string name = file_name(path);
    const std::size_t dot = extension_at(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string normal_path(std::string_view path) {
    if (path.empty()) return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> names;
    std::string_view last;
    std::size_t i = 0;
    // `<=` allows one last, empty piece after a closing slash; `last` then shows that the path
    // ended at a directory.
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        last = path.substr(i, j - i);
        if (last == "..") {
            // ".." takes away the name before it. With none to take, a relative path keeps it
            // ("../a") and an absolute one drops it ("/../a" becomes "/a").
            if (!names.empty() && names.back() != "..") names.pop_back();
            else if (!absolute) names.push_back(last);
        } else if (!last.empty() && last != ".") {
            names.push_back(last);
        }
        i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k) out += '/';
        out += names[k];
    }
    // Everything cancelled out, as in "a/..".
    if (out.empty()) return ".";
    // A path that ended at a directory ("a/", "a/.") keeps saying so.
    if ((last.empty() || last == ".") && !names.empty() && names.back() != ".." && out.back() != '/') out += '/';
    return out;
}

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char here[PATH_MAX];
    // Without a current directory the path comes back as it was, still relative.
    if (!::getcwd(here, sizeof here)) return path;
    return join_path(here, path);
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// stat() follows links, so a link whose target is gone counts as not there.
bool path_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::uintmax_t> file_size(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        // stat() succeeded and left no cause, so one is set here.
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(st.st_size);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // Device and inode together identify a file, so two hard links, or a link and its target, are
    // the same. A missing file equals nothing, not even itself.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int make_directories(const std::string& path) {
    if (path.empty()) return EINVAL;
    const auto missing_errno = [](int err) { return err == ENOENT || err == ENOTDIR; };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    // ENOENT and ENOTDIR lead to the walk below; any other failure is final.
    if (!missing_errno(errno)) return errno;
    // Walk up to the first directory that is there, then make the rest
    // downwards; a file on the way is ENOTDIR, as a lookup through it is.
    std::vector<std::string> to_make;
    std::string at = path;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    // For "a/b/c" with only "a" there, this gathers "a/b/c" and then "a/b"; the loop after it
    // makes them in reverse, parent first.
    for (;;) {
        const std::string name = file_name(at);
        if (name != "." && name != "..") {
            to_make.push_back(at);
            if (to_make.size() > 1000) return ENAMETOOLONG;
        }
        at = parent_path(at);
        // A relative path is used up; its first name is made in the current directory.
        if (at.empty()) break;
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
            break;
        }
        if (!missing_errno(errno)) break;  // mkdir below says why
    }
    for (auto it = to_make.rbegin(); it != to_make.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) continue;
        const int err = errno;
        // Someone else may have made it since the check; that is fine as long as it is a
        // directory.
        if (err != EEXIST || !is_directory(*it)) return err;
    }
    return 0;
}

// An existing file at `to` is replaced; a move to another file system fails with EXDEV.
int rename_path(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_path(const std::string& path) {
    // A path that is already gone counts as removed.
    if (::remove(path.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

std::vector<std::string> list_directory(const std::string& dir, int& error) {
    std::vector<std::string> names;
    error = 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        error = errno;
        return names;
    }
    for (;;) {
        // readdir() returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            error = errno;
            break;
        }
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    // A listing cut short by an error is not handed out as if it were whole.
    if (error) names.clear();
    return names;
}

std::string read_link(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return {};
        // readlink() cuts a long target without saying so, so a full buffer may hold only part of
        // it. A target of 300 bytes fills 256, then fits in 512.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The result is lost here; a caller who needs it calls close() first.
FileOut::~FileOut() { close(); }

bool FileOut::open(const std::string& file, bool append) {
    close();
    file_ = std::fopen(file.c_str(), append ? "abe" : "wbe");
    owned_ = file_ != nullptr;
    // After a failed open, close() therefore returns true, so the result of open() has to be
    // checked by itself, as write_file() does.
    failed_ = false;
    return file_ != nullptr;
}

void FileOut::write(std::string_view text) {
    if (!file_) return;
    errno = 0;
    // Flushing on each write brings an error such as a full disk out now rather than at some later
    // write.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        if (errno == 0) errno = EIO;
        failed_ = true;
    }
}

bool FileOut::close() {
    if (file_ && owned_) {
        // A successful fclose() may still change errno; after a failed write the value from before
        // it is put back.
        const int err = errno;
        if (std::fclose(file_) != 0) failed_ = true;
        else if (failed_) errno = err;
    }
    file_ = nullptr;
    owned_ = false;
    // The mark stays until the next open(), so closing twice gives the same answer.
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
    // Blanks are listed by hand because isspace() follows the locale.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !blank(text[j])) ++j;
        // Trailing blanks leave an empty stretch here, which is not a word.
        if (j > i) words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// The whole text must be a number: "-1.5e3", ".5" and "5." pass, while "+1", " 1", "0x10" and
// "inf" do not. `out` is left alone on failure.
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
    // Refuses a lone "-" or ".", which have no digit on either side of the point.
    if (whole + fraction == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != text.size()) return false;
    // Read in the "C" locale: the player's may write a comma for the point.
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod_l() needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    const double v = ::strtod_l(copy.c_str(), nullptr, c_locale);
    // Well-formed text can still overflow: "1e999" reads as infinity and is refused.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace bankshot::engine
