#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/file_io.hpp"
#include "saves/prefs_store.hpp"

namespace bankshot::engine::prefs_store {

namespace {

// SQLite's unix files refuse longer paths; room is left for "-journal" and
// the names of our own side files.
constexpr std::size_t kMaxPath = 512 - 24;

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

bool is_damage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string reason_for(int rc, int sys_errno) {
    switch (rc & 0xff) {
        case SQLITE_FULL: return "the disk is full";
        case SQLITE_READONLY: return "the save file is read-only";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "another program is using the save file";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return "the save file is damaged";
        default: break;
    }
    if (sys_errno == ENOSPC || sys_errno == EDQUOT || sys_errno == EFBIG) return "the disk is full";
    if (sys_errno == EROFS) return "the disk is read-only";
    if (sys_errno == EACCES || sys_errno == EPERM) return "the game may not write to the save folder";
    if ((rc & 0xff) == SQLITE_CANTOPEN) return "the save file can't be opened";
    return "the disk reported an error";
}

// A FIFO would block the game for good, and a directory or a dangling link
// would only give "unable to open".
std::optional<std::string> unusable_path(const std::string& file) {
    if ((file.empty() ? file : absolute_path(file)).size() > kMaxPath) return "the save folder's path is too long";
    struct stat st {};
    // What cannot be looked at is left for SQLite to report.
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode) && ::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "the save file is a link to a file that does not exist";
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) return "there is a folder where the save file should be";
    if (!S_ISREG(st.st_mode)) return "there is something other than a file where the save file should be";
    return std::nullopt;
}

std::optional<std::string> unusable_side_file(const std::string& file, bool& only_folders) {
    only_folders = true;
    std::optional<std::string> reason;
    for (const char* s : kSideFiles) {
        const std::string side = file + s;
        struct stat st {};
        // Nothing there (or a link to nothing): SQLite makes the file when it needs it.
        if (::stat(side.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        const std::string name = file_name(side);
        if (S_ISDIR(st.st_mode)) {
            if (!reason) reason = "there is a folder where the save's working file " + name + " should be";
            continue;
        }
        only_folders = false;
        return "there is something other than a file where the save's working file " + name + " should be";
    }
    return reason;
}

void remove_store_files(const std::string& p) {
    remove_path(p);
    for (const char* s : kSideFiles) remove_path(p + s);
}

void sync_dir(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

// Whether something is at `p`; a lookup that fails for another reason than
// its absence leaves its errno in `err`.
bool exists_checked(const std::string& p, int& err) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) err = errno;
    return false;
}

}  // namespace

std::optional<std::string> move_aside(const std::string& file, std::string& why) {
    std::string aside = file + ".corrupt-" + timestamp();
    for (int n = 1; path_exists(aside); ++n) aside = file + ".corrupt-" + timestamp() + "-" + std::to_string(n);
    // The side files first: a -wal left behind would be replayed into the next store.
    for (const char* s : kSideFiles) {
        const std::string side = file + s;
        int err = 0;
        if (exists_checked(side, err)) err = rename_path(side, aside + s);
        if (err) {
            why = std::strerror(err);
            return std::nullopt;
        }
    }
    if (const int err = rename_path(file, aside); err && path_exists(file)) {
        why = std::strerror(err);
        return std::nullopt;
    }
    return aside;
}

bool copy_checked(sqlite3* src, const std::string& dst_file, std::string& why) {
    // A copy nobody reads until it is renamed into place needs no journal
    // syncs of its own while it is written: the whole file is synced once,
    // after it checks out, and the rename follows (the caller syncs the
    // folder). VACUUM INTO writes one file in rollback mode, with no WAL
    // beside it, from a consistent snapshot of the store.
    if (sqlite::exec(src, "PRAGMA synchronous=OFF") != SQLITE_OK) {
        why = sqlite3_errmsg(src);
        return false;
    }
    sqlite3_stmt* vacuum = nullptr;
    int rc = sqlite3_prepare_v2(src, "VACUUM INTO ?1", -1, &vacuum, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(vacuum, 1, dst_file.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(vacuum);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) why = sqlite3_errmsg(src);
    sqlite3_finalize(vacuum);
    // The store's own commits stay durable whatever happened above.
    if (sqlite::exec(src, "PRAGMA synchronous=FULL") != SQLITE_OK && rc == SQLITE_OK) {
        why = sqlite3_errmsg(src);
        rc = SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) return false;
    {
        int code = SQLITE_OK;
        sqlite::Db dst = sqlite::open(dst_file, SQLITE_OPEN_READONLY, why, code);
        if (!dst || check_whole(dst.get(), why) != SQLITE_OK) return false;
    }
    const int fd = ::open(dst_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0) {
        why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace bankshot::engine::prefs_store
