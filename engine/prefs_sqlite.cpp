/*
 * Keeps key and value settings in a SQLite file while answering reads from a map in memory. A set
 * changes the map first, marks the key as pending and tries to commit the pending keys together;
 * those that fail wait for the next write or the destructor. Opening checks the store before
 * changing it, and a damaged one is salvaged, rebuilt under another name and swapped in. When no
 * store can be used, db_ stays null and the values live in memory for the run. At the end a
 * checked copy is left beside the store, for later opens to fall back on.
 */
#include "engine/prefs_sqlite.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <ostream>
#include <system_error>
#include <utility>

#include "engine/log.hpp"

namespace bankshot::engine {

namespace fs = std::filesystem;

// The v2 close waits for statements still open on the handle to be finalized, where the older call
// would refuse to close.
void SqlitePreferences::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

namespace {

using Db = std::unique_ptr<sqlite3, SqlitePreferences::CloseDb>;
using Rows = SqlitePreferences::Rows;
using Entry = SqlitePreferences::Entry;

// The names and order of the columns must match the list in check_layout, or a store made here
// would be turned away at the next open.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT)";

// Both value columns are replaced, so a key that changes from a number to text doesn't keep its
// old number: the parameter left unbound is written as NULL.
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value, "
    "text_value = excluded.text_value";

// take_row reads these columns by position, from key at 1 to text_value at 4, and the salvage
// takes the rowid at 0; a new column belongs at the end.
constexpr const char* kColumns = "SELECT rowid, key, type, int_value, text_value FROM prefs";

constexpr const char* kCantSave = "Progress can't be saved";
constexpr const char* kDamaged = "Your saved progress was damaged";
constexpr const char* kMissing = "Your saved progress was missing";

// SQLite's unix files refuse longer paths; room is left for "-journal" and
// the names of our own side files.
constexpr std::size_t kMaxPath = 512 - 24;
// A set writes on the caller's thread, so waiting for another program's lock can hold the game up
// for about a quarter of a second.
constexpr int kBusyMs = 250;
// How far past a broken page a salvage looks for rows, one rowid at a time.
constexpr std::int64_t kSalvageReach = 100000;

// One prepared statement, finalized however its scope is left.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        code_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return st_ != nullptr; }
    // The code of the last prepare or step.
    int code() const { return code_; }
    std::string message() const { return sqlite3_errmsg(db_); }
    // After a failed prepare this gives back the prepare's code, so callers can step at once and
    // look at a single result.
    int step() {
        if (st_) code_ = sqlite3_step(st_);
        return code_;
    }
    // A plain reset keeps the old bindings. Without clearing them, a number written after a string
    // would carry that string along in text_value.
    void reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    // SQLITE_TRANSIENT has SQLite copy the bytes, because callers pass temporaries that are gone
    // before the step runs.
    void bind(int i, const std::string& s) {
        sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); }
    int type(int col) const { return sqlite3_column_type(st_, col); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    std::string text(int col) const {
        // The text is asked for before its length, as turning a value into text can change its
        // size. NULL comes back as a null pointer and reads as an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    int code_ = SQLITE_OK;
};

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool is_damage(int rc) {
    // Extended codes keep the primary one in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Why a write or an open failed, as a player would put it.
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
    // Reached when SQLite's code names no clear cause, as with a plain I/O error; then the
    // system's errno often does.
    if (sys_errno == ENOSPC || sys_errno == EDQUOT || sys_errno == EFBIG) return "the disk is full";
    if (sys_errno == EROFS) return "the disk is read-only";
    if (sys_errno == EACCES || sys_errno == EPERM) return "the game may not write to the save folder";
    // Comes after the errno tests because "can't be opened" says less than a full disk or a
    // missing permission.
    if ((rc & 0xff) == SQLITE_CANTOPEN) return "the save file can't be opened";
    return "the disk reported an error";
}

// Why nothing can be opened at `file`, before SQLite tries: a FIFO would
// block the game for good, and a directory or a dangling link would only
// give "unable to open".
std::optional<std::string> unusable_path(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if ((ec ? file : absolute).string().size() > kMaxPath) return "the save folder's path is too long";
    // This call doesn't follow links, which tells a missing file from a dangling link. A missing
    // file is fine, as SQLite will create it.
    fs::file_status st = fs::symlink_status(file, ec);
    if (st.type() == fs::file_type::not_found) return std::nullopt;
    if (st.type() == fs::file_type::symlink) {
        st = fs::status(file, ec);
        if (st.type() == fs::file_type::not_found) return "the save file is a link to a file that does not exist";
    }
    if (st.type() == fs::file_type::directory) return "there is a folder where the save file should be";
    // A type of none means the status could not be read; the open then goes ahead and SQLite
    // reports what is wrong.
    if (st.type() != fs::file_type::regular && st.type() != fs::file_type::none)
        return "there is something other than a file where the save file should be";
    return std::nullopt;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Side files go too, since SQLite would take one left behind for the journal of the next store
// under this name. Errors are passed over, and a file that isn't there is not one.
void remove_store_files(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    for (const char* s : kSideFiles) fs::remove(with_suffix(p, s), ec);
}

// A rename is durable once the directory that holds it is.
void sync_dir(const fs::path& dir) {
    // An empty path stands for the current directory. If the directory can't be opened the sync is
    // skipped, and the rename still holds for running programs.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

Db open_db(const fs::path& file, int flags, std::string& why, int& code) {
    sqlite3* raw = nullptr;
    code = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Db db(raw);  // SQLite hands out a handle even when opening fails
    if (code != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before db closes it on return. There
        // is no handle at all when memory ran out, hence the second source.
        why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code);
        return nullptr;
    }
    sqlite3_busy_timeout(raw, kBusyMs);
    return db;
}

// SQLITE_OK when the store reads as sound, page by page and index by index.
int check_whole(sqlite3* db, std::string& why) {
    // The 1 stops the check at the first problem, which is enough to refuse the store.
    Statement check(db, "PRAGMA integrity_check(1)");
    if (check.step() != SQLITE_ROW) {
        why = check.message();
        // The check gives at least one row on a store that reads, so ending without one counts as
        // corrupt.
        return check.code() == SQLITE_DONE ? SQLITE_CORRUPT : check.code();
    }
    const std::string verdict = check.text(0);
    if (verdict == "ok") return SQLITE_OK;
    why = "integrity check: " + verdict;
    return SQLITE_CORRUPT;
}

// SQLITE_OK for an empty database or one whose only table is ours with our
// columns; SQLITE_NOTADB for anything else that reads.
int check_layout(sqlite3* db, std::string& why) {
    bool ours = false;
    {
        // SQLite's own tables, such as sqlite_sequence or sqlite_stat1, are listed here as well.
        // Adding AUTOINCREMENT to the table or running ANALYZE would make this check refuse our
        // own store.
        Statement st(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
        while (st.step() == SQLITE_ROW) {
            const std::string name = st.text(0);
            if (name != "prefs") {
                why = "it holds a table \"" + name + "\" that is not ours";
                // Given as NOTADB so that attempt() treats it as damage: the foreign file is moved
                // aside instead of being written into.
                return SQLITE_NOTADB;
            }
            ours = true;
        }
        if (st.code() != SQLITE_DONE) {
            why = st.message();
            return st.code();
        }
    }
    if (!ours) return SQLITE_OK;
    const char* expected[] = {"key", "type", "int_value", "text_value"};
    Statement st(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    std::size_t n = 0;
    bool match = true;
    while (st.step() == SQLITE_ROW) {
        // The count is tested first, so a fifth column can't read past the end of expected. Too
        // few columns are caught by the count after the loop.
        if (n >= 4 || st.text(0) != expected[n]) match = false;
        ++n;
    }
    if (st.code() != SQLITE_DONE) {
        why = st.message();
        return st.code();
    }
    if (!match || n != 4) {
        why = "its prefs table has other columns";
        return SQLITE_NOTADB;
    }
    return SQLITE_OK;
}

// One row of kColumns into `rows`. A value the game cannot hold reads as
// the key's default: the row is left out, with a warning.
void take_row(const Statement& st, Rows& rows, EngineLog& log) {
    // SQLite doesn't hold a column to its declared type, so the stored type is checked here and
    // for both values below.
    if (st.type(1) != SQLITE_TEXT) return;
    const std::string key = st.text(1);
    const std::string type = st.text(2);
    Entry e;
    if (type == "int") {
        const std::int64_t v = st.integer(3);
        // SQLite keeps 64 bits: 3000000000 reads back well but doesn't fit in 32 bits, so it is
        // reported and not cut down to some other number.
        if (st.type(3) != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            log.warning("preferences: \"" + key + "\" holds " + (st.type(3) == SQLITE_INTEGER ? std::to_string(v) : st.text(3)) +
                        ", which is not a 32-bit whole number; it reads as 0");
            return;
        }
        e.i = static_cast<std::int32_t>(v);
    } else if (type == "string") {
        if (st.type(4) != SQLITE_TEXT && st.type(4) != SQLITE_NULL) {
            log.warning("preferences: \"" + key + "\" holds something that is not text; it reads as \"\"");
            return;
        }
        e.is_int = false;
        e.s = st.text(4);
    } else {
        // Left out of the map only; the row stays in the store. A rebuild writes from the map,
        // however, and would not carry it over.
        log.warning("preferences: key \"" + key + "\" has an unknown type \"" + type + "\"; ignored");
        return;
    }
    rows[key] = std::move(e);
}

// Reads the whole table; SQLITE_DONE when every row was read.
int read_rows(sqlite3* db, Rows& rows, EngineLog& log, std::string& why) {
    Statement st(db, kColumns);
    while (st.step() == SQLITE_ROW) take_row(st, rows, log);
    if (st.code() != SQLITE_DONE) why = st.message();
    return st.code();
}

// Every row a damaged store still gives up: a scan in rowid order, then,
// past the page where the scan broke, each rowid by itself.
std::size_t salvage_rows(sqlite3* db, Rows& rows, EngineLog& log) {
    // Lets SQLite read a file cut short instead of refusing it whole; nothing is written.
    exec(db, "PRAGMA writable_schema=ON");
    std::int64_t last = 0;
    std::size_t found = 0;
    {
        Statement scan(db, std::string(kColumns) + " ORDER BY rowid");
        // When even the table's definition can't be read there are no rows to look for.
        if (!scan.prepared()) return 0;
        while (scan.step() == SQLITE_ROW) {
            last = scan.integer(0);
            take_row(scan, rows, log);
            ++found;
        }
        if (scan.code() == SQLITE_DONE) return found;
    }
    // If the scan broke after rowid 500, the search goes to 1500 at least, or to 4000 if
    // max(rowid) can still be read and says so, but never past 100500.
    std::int64_t top = last + 1000;
    {
        Statement max(db, "SELECT max(rowid) FROM prefs");
        if (max.step() == SQLITE_ROW && max.type(0) == SQLITE_INTEGER) top = std::max(top, max.integer(0));
    }
    // A damaged page can yield an absurd highest rowid; the cap keeps the loop from running on for
    // ages.
    top = std::min(top, last + kSalvageReach);
    Statement one(db, std::string(kColumns) + " WHERE rowid = ?1");
    for (std::int64_t id = last + 1; one.prepared() && id <= top; ++id) {
        // A lookup that fails doesn't end the search: the statement is reset and the next rowid
        // tried, as rows on later pages may still be reached from the top of the tree.
        one.reset();
        one.bind(1, id);
        if (one.step() == SQLITE_ROW) {
            take_row(one, rows, log);
            // Counts rows that could be read, including those take_row then leaves out.
            ++found;
        }
    }
    return found;
}

// Reads a whole store that must check out sound (the last good copy).
bool read_store(const fs::path& file, Rows& rows, EngineLog& log, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        why = "there is none";
        return false;
    }
    int code = SQLITE_OK;
    Db db = open_db(file, SQLITE_OPEN_READONLY, why, code);
    // Ordered so that the layout is only looked at once the pages have proved sound.
    if (!db || check_whole(db.get(), why) != SQLITE_OK || check_layout(db.get(), why) != SQLITE_OK) return false;
    // Read into a map of its own, so that a failure halfway leaves the caller's rows as they were.
    Rows read;
    if (read_rows(db.get(), read, log, why) != SQLITE_DONE) return false;
    rows = std::move(read);
    return true;
}

// Moves a store and its side files to a name of their own; empty when it could not.
std::optional<fs::path> move_aside(const fs::path& file, std::string& why) {
    fs::path aside = with_suffix(file, ".corrupt-" + timestamp());
    std::error_code ec;
    // The timestamp goes down to the second only, so a second damaged store within it gets "-1",
    // then "-2", and doesn't replace the first.
    for (int n = 1; fs::exists(aside, ec); ++n) aside = with_suffix(file, ".corrupt-" + timestamp() + "-" + std::to_string(n));
    // The side files first: a -wal left behind would be replayed into the next store.
    for (const char* s : kSideFiles) {
        const fs::path side = with_suffix(file, s);
        if (fs::exists(side, ec)) fs::rename(side, with_suffix(aside, s), ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
    }
    fs::rename(file, aside, ec);
    // A rename that failed because there is no file to move counts as done, since nothing stands
    // in the way of the new store.
    if (ec && fs::exists(file)) {
        why = ec.message();
        return std::nullopt;
    }
    return aside;
}

}  // namespace

fs::path SqlitePreferences::last_good_copy_of(const fs::path& file) {
    // The copy sits beside the store: saves/prefs.db gives saves/prefs.last-good.db.
    return file.parent_path() / (file.stem().string() + ".last-good" + file.extension().string());
}

SqlitePreferences::SqlitePreferences(const fs::path& file, EngineLog& log, std::ostream* tell)
    : file_(file), log_(log), tell_(tell) {
    if (file_.empty()) {
        // With no path there is no store: write() stops after the map and never reports a key as
        // unsaved.
        in_memory_ = true;
        return;
    }
    open();
}

SqlitePreferences::~SqlitePreferences() {
    // One last try for keys whose earlier writes failed. It comes before the copy is made, so that
    // the copy includes them.
    if (!pending_.empty() && db_) {
        int code = SQLITE_OK, sys = 0;
        std::string why;
        if (!flush(code, sys, why))
            log_.warning("preferences: " + std::to_string(pending_.size()) + " values could not be saved at exit (" +
                         why + ")");
    }
    keep_last_good_copy();
}

void SqlitePreferences::open() {
    std::error_code ec;
    // An error here is not reported at once; opening the file then fails and gives the reason.
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (auto reason = unusable_path(file_)) {
        go_offline(*reason, file_.string());
        read_copy_for_this_run();
        return;
    }
    Rows rows;
    std::string why;
    int code = SQLITE_OK;
    const Opened opened = attempt(rows, why, code);
    if (opened == Opened::Damaged) {
        recover(why);
        return;
    }
    if (opened == Opened::Unusable) {
        // Read before the handle is closed, because the errno is stored in it.
        const int sys = db_ ? sqlite3_system_errno(db_.get()) : 0;
        db_.reset();
        go_offline(reason_for(code, sys), file_.string() + ": " + why);
        read_copy_for_this_run();
        return;
    }
    cache_ = std::move(rows);
    // A store with values but no copy beside it gets one at exit even if nothing is written this
    // run.
    copy_due_ = !cache_.empty() && !fs::exists(last_good_copy_of(file_), ec);
    // The handle is kept, so later sets still try the store and get reported as unsaved. The
    // restore below is not attempted, as it has to replace the file.
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
        // What is there still reads; nothing new will stay.
        tell({kCantSave, "the save file is read-only"}, file_.string());
        return;
    }
    if (cache_.empty()) {
        // A store with nothing in it while a copy holds progress: the file was
        // lost or emptied, not played from scratch.
        Rows saved;
        std::string copy_why;
        // If the copy is missing or empty as well, this is simply a new game and the player is
        // told nothing.
        if (read_store(last_good_copy_of(file_), saved, log_, copy_why) && !saved.empty()) {
            // No aside path is given, since an empty store has nothing worth keeping.
            if (rebuild(saved, nullptr, why))
                tell({kMissing, "it was restored from the last good copy"}, last_good_copy_of(file_).string());
            else
                go_offline(reason_for(SQLITE_CANTOPEN, errno), file_.string() + ": " + why);
        }
    }
}

SqlitePreferences::Opened SqlitePreferences::attempt(Rows& rows, std::string& why, int& code) {
    rows.clear();
    why.clear();
    db_ = open_db(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
    if (!db_) return is_damage(code) ? Opened::Damaged : Opened::Unusable;
    sqlite3* db = db_.get();
    // Keeps the text a check has already put in why, and asks SQLite only when there is none. db_
    // stays open on purpose: open() reads the errno from it and recover() salvages rows through
    // it.
    auto failed = [&](int rc) {
        code = rc;
        if (why.empty()) why = sqlite3_errmsg(db);
        return is_damage(rc) ? Opened::Damaged : Opened::Unusable;
    };
    // Checked before anything is written to it, so that a damaged file is
    // moved aside exactly as it was.
    if (int rc = check_whole(db, why); rc != SQLITE_OK) return failed(rc);
    if (int rc = check_layout(db, why); rc != SQLITE_OK) return failed(rc);
    if (sqlite3_db_readonly(db, "main") != 1) {
        if (int rc = exec(db, "PRAGMA journal_mode=WAL"); rc != SQLITE_OK) return failed(rc);
        // Every commit is on disk before the write returns.
        if (int rc = exec(db, "PRAGMA synchronous=FULL"); rc != SQLITE_OK) return failed(rc);
        if (int rc = exec(db, kCreate); rc != SQLITE_OK) return failed(rc);
    }
    // Values are collected in the caller's map, so cache_ changes only once the caller accepts the
    // result.
    if (int rc = read_rows(db, rows, log_, why); rc != SQLITE_DONE) return failed(rc);
    return Opened::Ok;
}

void SqlitePreferences::recover(const std::string& damage) {
    // What the damaged store still holds is newer than the copy, so it wins.
    Rows rows;
    std::string copy_why;
    // The result can be ignored: without a good copy rows stays empty, and from_copy is false.
    read_store(last_good_copy_of(file_), rows, log_, copy_why);
    std::size_t salvaged = 0;
    bool from_copy = !rows.empty();
    if (db_) {
        Rows found;
        salvaged = salvage_rows(db_.get(), found, log_);
        for (auto& [key, e] : found) rows[key] = std::move(e);
        // More keys than were salvaged means that the copy supplied some. With 10 keys in the copy
        // and 8 salvaged, 7 of them shared, rows holds 11 against 8. The loop moved the entries
        // but left the keys, so found still has its size.
        from_copy = rows.size() > found.size();
        // Closing must not fold the damaged store's journal into it.
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db_.reset();
    }
    log_.warning("preferences: " + file_.string() + " is damaged (" + damage + "); " + std::to_string(salvaged) +
                 " rows could still be read" + (from_copy ? ", the rest comes from the last good copy" : ""));
    fs::path aside;
    std::string why;
    if (!rebuild(rows, &aside, why)) {
        // The game goes on with what was recovered, though only in memory.
        cache_ = std::move(rows);
        go_offline("the save file is damaged", file_.string() + ": " + damage + "; " + why);
        return;
    }
    std::string reason;
    if (salvaged > 0 && from_copy) reason = "what could be read was kept, and the rest taken from the last good copy";
    else if (salvaged > 0) reason = "everything that could still be read was kept";
    else if (from_copy) reason = "it was restored from the last good copy";
    else reason = "nothing in it could be read, so a new save was started";
    tell({kDamaged, reason}, file_.string() + ": " + damage + "; the damaged file was kept as " + aside.string());
}

bool SqlitePreferences::rebuild(const Rows& rows, fs::path* aside, std::string& why) {
    // The old store must be closed before its files are moved or deleted. From here until
    // attempt() succeeds db_ is null, and it is null whenever this returns false.
    db_.reset();
    // Written in full under another name first, so that running out of disk halfway leaves the old
    // file where it was.
    const fs::path fresh = with_suffix(file_, ".new");
    remove_store_files(fresh);
    int code = SQLITE_OK;
    // Leaving the lambda closes the statement and the handle, which has to happen before the file
    // is renamed. An early return also drops the open transaction.
    const bool written = [&] {
        Db db = open_db(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
        if (!db) return false;
        sqlite3* d = db.get();
        // SQLite doesn't let synchronous be changed inside a transaction, so it is set before
        // BEGIN. The journal mode is left alone, so that after the commit the store is a single
        // file which one rename can move.
        if (exec(d, "PRAGMA synchronous=FULL") != SQLITE_OK || exec(d, "BEGIN") != SQLITE_OK ||
            exec(d, kCreate) != SQLITE_OK) {
            why = sqlite3_errmsg(d);
            return false;
        }
        Statement up(d, kUpsert);
        for (const auto& [key, e] : rows) {
            up.reset();
            up.bind(1, key);
            up.bind(2, std::string(e.is_int ? "int" : "string"));
            if (e.is_int) up.bind(3, std::int64_t{e.i});
            else up.bind(4, e.s);
            if (up.step() != SQLITE_DONE) {
                why = up.message();
                return false;
            }
        }
        if (exec(d, "COMMIT") != SQLITE_OK) {
            why = sqlite3_errmsg(d);
            return false;
        }
        return true;
    }();
    if (!written) {
        remove_store_files(fresh);
        return false;
    }
    // A caller that passes aside wants the old store kept and learns its new name; otherwise the
    // old files are deleted.
    if (aside) {
        auto moved = move_aside(file_, why);
        if (!moved) {
            remove_store_files(fresh);
            return false;
        }
        *aside = *moved;
    } else {
        remove_store_files(file_);
    }
    std::error_code ec;
    fs::rename(fresh, file_, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // The commit made the contents durable; this does the same for the new name.
    sync_dir(file_.parent_path());
    Rows check;
    // Opened the usual way, which checks the new store, sets its journal mode and reads the rows
    // back from disk.
    if (attempt(check, why, code) != Opened::Ok) {
        db_.reset();
        return false;
    }
    // rows may be cache_ itself, as when write() calls this, so the map is replaced only when
    // nothing more is read from rows.
    cache_ = std::move(check);
    copy_due_ = true;
    return true;
}

void SqlitePreferences::read_copy_for_this_run() {
    std::string why;
    // cache_ is filled only if the whole copy reads well. db_ stays null, so sets made later in
    // the run are reported as unsaved.
    if (read_store(last_good_copy_of(file_), cache_, log_, why))
        log_.warning("preferences: playing from the last good copy; nothing will be saved this run");
}

void SqlitePreferences::go_offline(const std::string& reason, const std::string& detail) {
    // With the handle gone, later flushes fail at once and give offline_reason_ as their cause.
    db_.reset();
    offline_reason_ = reason;
    tell({kCantSave, reason}, detail);
}

void SqlitePreferences::tell(const SaveNotice& notice, const std::string& what_happened) {
    // SQLite's integrity report runs over several lines; a notice is one.
    std::string detail = what_happened;
    std::replace(detail.begin(), detail.end(), '\n', ' ');
    log_.warning("preferences: " + notice.text() + " (" + detail + ")");
    // Told once for each wording: ten saves failing on a full disk make ten log lines but a single
    // notice.
    if (!told_.insert(notice.text()).second) return;
    notices_.push_back(notice);
    if (tell_) *tell_ << "bankshot: " << notice.text() << " (" << detail << ")\n" << std::flush;
}

// Hands the notices over and leaves the list empty, so each is shown once. told_ is not cleared,
// so the same text doesn't come back later.
std::vector<SaveNotice> SqlitePreferences::take_notices() { return std::exchange(notices_, {}); }

SqlitePreferences::Unsaved SqlitePreferences::take_unsaved() { return std::exchange(unsaved_, {}); }

std::int32_t SqlitePreferences::get_int(const std::string& key) const {
    auto it = cache_.find(key);
    // A key that is missing or holds text reads as 0. get_string mirrors this with an empty
    // string.
    return (it != cache_.end() && it->second.is_int) ? it->second.i : 0;
}

std::string SqlitePreferences::get_string(const std::string& key) const {
    auto it = cache_.find(key);
    return (it != cache_.end() && !it->second.is_int) ? it->second.s : std::string();
}

void SqlitePreferences::set_int(const std::string& key, std::int32_t value) {
    Entry e;
    e.is_int = true;
    e.i = value;
    write(key, e);
}

void SqlitePreferences::set_string(const std::string& key, const std::string& value) {
    Entry e;
    e.is_int = false;
    e.s = value;
    write(key, e);
}

void SqlitePreferences::write(const std::string& key, const Entry& entry) {
    // Reads come from memory, so the value counts at once whatever the disk does.
    cache_[key] = entry;
    if (in_memory_) return;
    // Marked before the attempt, so a failed key waits for the next one: once a full disk has room
    // again, the next set saves the earlier keys as well.
    pending_.insert(key);
    int code = SQLITE_OK, sys = 0;
    std::string why;
    if (flush(code, sys, why)) return;
    if (db_ && is_damage(code)) {
        // The store broke under us; memory holds every value, so it starts again from there.
        fs::path aside;
        std::string rebuild_why;
        // The rebuild writes the whole map, which covers the pending keys, so they can be cleared
        // without a flush.
        if (rebuild(cache_, &aside, rebuild_why)) {
            pending_.clear();
            tell({kDamaged, "everything was saved again"},
                 file_.string() + ": " + why + "; the damaged file was kept as " + aside.string());
            return;
        }
        // A failed rebuild leaves db_ closed, so the reason is kept here for the message below and
        // for later writes.
        offline_reason_ = "the save file is damaged";
        why += "; " + rebuild_why;
    }
    const std::string reason = db_ ? reason_for(code, sys) : offline_reason_;
    log_.warning("preferences: could not save \"" + key + "\" (" + why + ")");
    unsaved_.keys.push_back(key);
    unsaved_.why = reason;
    tell({kCantSave, reason}, file_.string() + ": " + why);
}

bool SqlitePreferences::flush(int& code, int& sys, std::string& why) {
    if (pending_.empty()) return true;
    if (!db_) {
        // sys is left at the caller's 0, as no system call was made.
        code = SQLITE_CANTOPEN;
        why = offline_reason_.empty() ? "no store is open" : offline_reason_;
        return false;
    }
    sqlite3* db = db_.get();
    // Takes down what went wrong before anything else can overwrite it.
    auto failed = [&](int rc) {
        // The extended code is preferred because it says more than the plain one. The three are
        // taken together here, since the ROLLBACK below would replace them.
        code = sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
        sys = sqlite3_system_errno(db);
        why = sqlite3_errmsg(db);
        return false;
    };
    const bool done = [&] {
        // IMMEDIATE takes the write lock up front, so a store in use by another program fails
        // here, before a row is written.
        if (int rc = exec(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return failed(rc);
        Statement up(db, kUpsert);
        if (!up.prepared()) return failed(up.code());
        for (const std::string& key : pending_) {
            // Only keys are pending; the value comes from the map. If setting 1 failed and 2 was
            // set since, just the 2 is written.
            const Entry& e = cache_[key];
            up.reset();
            up.bind(1, key);
            up.bind(2, std::string(e.is_int ? "int" : "string"));
            if (e.is_int) up.bind(3, std::int64_t{e.i});
            else up.bind(4, e.s);
            if (up.step() != SQLITE_DONE) return failed(up.code());
        }
        // With synchronous=FULL the commit is on disk when it returns.
        if (int rc = exec(db, "COMMIT"); rc != SQLITE_OK) return failed(rc);
        return true;
    }();
    if (!done) {
        // The result is ignored: when BEGIN itself failed there is no transaction to undo, and the
        // causes have been noted already.
        exec(db, "ROLLBACK");
        return false;
    }
    // Cleared only after the commit, so a failure at an earlier point leaves the full set to try
    // again.
    pending_.clear();
    copy_due_ = true;
    return true;
}

bool SqlitePreferences::keep_last_good_copy() {
    // Nothing was written since the last copy, or there is no store to copy from; neither counts
    // as a failure.
    if (!db_ || !copy_due_) return true;
    const fs::path copy = last_good_copy_of(file_);
    const fs::path fresh = with_suffix(copy, ".new");
    remove_store_files(fresh);
    std::string why;
    const bool made = [&] {
        int code = SQLITE_OK;
        Db dst = open_db(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
        if (!dst) return false;
        // The backup reads through the open handle and so includes commits still in the -wal file,
        // which a plain copy of the main file would miss.
        sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", db_.get(), "main");
        if (!b) {
            why = sqlite3_errmsg(dst.get());
            return false;
        }
        // A count of -1 copies the remaining pages in one go.
        const int stepped = sqlite3_backup_step(b, -1);
        // Called whatever the step returned, because it also frees the backup object.
        const int finished = sqlite3_backup_finish(b);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
            why = sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished);
            return false;
        }
        // One file with no journal beside it; and only a copy that checks out whole is good.
        if (exec(dst.get(), "PRAGMA journal_mode=DELETE") != SQLITE_OK) {
            why = sqlite3_errmsg(dst.get());
            return false;
        }
        return check_whole(dst.get(), why) == SQLITE_OK;
    }();
    std::error_code ec;
    // The previous copy stays in place until the new one has passed its check, so a failed attempt
    // doesn't cost the player the old one.
    if (made) fs::rename(fresh, copy, ec);
    if (!made || ec) {
        if (ec) why = ec.message();
        log_.warning("preferences: could not keep a last good copy in " + copy.string() + " (" + why + ")");
        remove_store_files(fresh);
        return false;
    }
    sync_dir(copy.parent_path());
    // Cleared only on success; after a failure the copy is still due.
    copy_due_ = false;
    return true;
}

}  // namespace bankshot::engine
