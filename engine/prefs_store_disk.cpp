/*
 * Treats the save file as something on disk: turns SQLite and system error codes into a damage
 * verdict or a plain reason, refuses paths that can't hold a store, and moves, removes or copies a
 * database together with its side files. The functions share no state. Moving and copying report
 * failure through the return value and `why`, while removing and syncing are best effort and
 * report nothing.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "engine/prefs_store.hpp"

namespace bankshot::engine::prefs_store {

namespace fs = std::filesystem;

namespace {

// SQLite's unix files refuse longer paths; room is left for "-journal" and
// the names of our own side files.
constexpr std::size_t kMaxPath = 512 - 24;

// Appended to the whole file name, so `prefs.db` has `prefs.db-wal` beside it.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Local time to the second. Two calls within one second give the same text, so move_aside adds a
// counter when a name is taken.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

// The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff
// is 11, SQLITE_CORRUPT.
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
    // Codes such as SQLITE_IOERR don't say what happened, so errno decides. SQLITE_CANTOPEN is
    // tested after it, so that EACCES gives the more useful answer.
    if (sys_errno == ENOSPC || sys_errno == EDQUOT || sys_errno == EFBIG) return "the disk is full";
    if (sys_errno == EROFS) return "the disk is read-only";
    if (sys_errno == EACCES || sys_errno == EPERM) return "the game may not write to the save folder";
    if ((rc & 0xff) == SQLITE_CANTOPEN) return "the save file can't be opened";
    return "the disk reported an error";
}

// A FIFO would block the game for good, and a directory or a dangling link
// would only give "unable to open".
std::optional<std::string> unusable_path(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if ((ec ? file : absolute).string().size() > kMaxPath) return "the save folder's path is too long";
    fs::file_status st = fs::symlink_status(file, ec);
    // Nothing there is fine, since a store can be created. symlink_status doesn't follow links, so
    // a dangling link gets past this test and is caught below.
    if (st.type() == fs::file_type::not_found) return std::nullopt;
    if (st.type() == fs::file_type::symlink) {
        st = fs::status(file, ec);
        if (st.type() == fs::file_type::not_found) return "the save file is a link to a file that does not exist";
    }
    if (st.type() == fs::file_type::directory) return "there is a folder where the save file should be";
    // `none` means the status could not be read; it passes, and opening the file will show the
    // real error.
    if (st.type() != fs::file_type::regular && st.type() != fs::file_type::none)
        return "there is something other than a file where the save file should be";
    return std::nullopt;
}

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

void remove_store_files(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    for (const char* s : kSideFiles) fs::remove(with_suffix(p, s), ec);
}

void sync_dir(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<fs::path> move_aside(const fs::path& file, std::string& why) {
    fs::path aside = with_suffix(file, ".corrupt-" + timestamp());
    std::error_code ec;
    // If the plain name exists, "-1", "-2" and so on are tried, so an earlier damaged file is
    // never overwritten.
    for (int n = 1; fs::exists(aside, ec); ++n) aside = with_suffix(file, ".corrupt-" + timestamp() + "-" + std::to_string(n));
    // The side files first: a -wal left behind would be replayed into the next store.
    for (const char* s : kSideFiles) {
        const fs::path side = with_suffix(file, s);
        // The side file takes the new database name plus its own suffix, so SQLite can still pair
        // the two. A missing side file leaves `ec` clear and is no failure.
        if (fs::exists(side, ec)) fs::rename(side, with_suffix(aside, s), ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
    }
    fs::rename(file, aside, ec);
    // A failed rename counts only if the file is still there; otherwise the path is free for a new
    // store anyway.
    if (ec && fs::exists(file)) {
        why = ec.message();
        return std::nullopt;
    }
    return aside;
}

// On failure a partial file may remain at `dst_file`; clearing it is the caller's job, as
// keep_last_good_copy does.
bool copy_checked(sqlite3* src, const fs::path& dst_file, std::string& why) {
    int code = SQLITE_OK;
    sqlite::Db dst = sqlite::open(dst_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
    if (!dst) return false;
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src, "main");
    if (!b) {
        why = sqlite3_errmsg(dst.get());
        return false;
    }
    // -1 copies all pages in one call, and success is SQLITE_DONE, not SQLITE_OK. The finish must
    // follow even a failed step, because it frees the backup.
    const int stepped = sqlite3_backup_step(b, -1);
    const int finished = sqlite3_backup_finish(b);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        why = sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished);
        return false;
    }
    // One file with no journal beside it; and only a copy that checks out whole is good.
    if (sqlite::exec(dst.get(), "PRAGMA journal_mode=DELETE") != SQLITE_OK) {
        why = sqlite3_errmsg(dst.get());
        return false;
    }
    return check_whole(dst.get(), why) == SQLITE_OK;
}

}  // namespace bankshot::engine::prefs_store
