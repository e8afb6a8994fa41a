// Opening the store: checking it, salvaging a damaged one and restoring it
// from the last good copy.
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/log.hpp"
#include "engine/prefs_sqlite.hpp"
#include "engine/prefs_store.hpp"

namespace bankshot::engine {

using namespace prefs_store;
using sqlite::Statement;

// Sorts the file into one of three outcomes through attempt(): usable, damaged (handed to recover)
// or unusable (offline, playing from the last good copy). cache_ is filled only once the outcome
// is known, so a half-read table never becomes the game's preferences.
void SqlitePreferences::open() {
    if (const std::string dir = parent_path(file_); !dir.empty()) make_directories(dir);
    if (auto reason = unusable_path(file_)) {
        go_offline(*reason, file_);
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
        // The errno belongs to the connection, so it has to be fetched before the reset closes it.
        const int sys = db_ ? sqlite3_system_errno(db_.get()) : 0;
        db_.reset();
        go_offline(reason_for(code, sys), file_ + ": " + why);
        read_copy_for_this_run();
        return;
    }
    cache_ = std::move(rows);
    // A store that has rows but no copy beside it yet is marked as due for one.
    copy_due_ = !cache_.empty() && !path_exists(last_good_copy_of(file_));
    // Opening with SQLITE_OPEN_READWRITE falls back to read-only on a write-protected file, so a
    // successful open does not prove that writes will work. The rows already in cache_ stay
    // usable.
    if (sqlite3_db_readonly(db_.get(), "main") == 1) {
        // What is there still reads; nothing new will stay.
        tell({kCantSave, "the save file is read-only"}, file_);
        return;
    }
    if (cache_.empty()) {
        // A store with nothing in it while a copy holds progress: the file was
        // lost or emptied, not played from scratch.
        Rows saved;
        std::string copy_why;
        if (read_store(last_good_copy_of(file_), saved, log_, copy_why) && !saved.empty()) {
            // With no aside the present file is deleted rather than kept, since it has no rows to
            // lose.
            if (rebuild(saved, nullptr, why))
                tell({kMissing, "it was restored from the last good copy"}, last_good_copy_of(file_));
            else
                go_offline(reason_for(SQLITE_CANTOPEN, errno), file_ + ": " + why);
        }
    }
}

// Opens file_ and reads it into `rows`, with the reason and SQLite code in `why` and `code` on
// failure. When a step after the open fails, db_ is left open on purpose: recover() salvages
// through it and open() asks it for the system errno.
SqlitePreferences::Opened SqlitePreferences::attempt(Rows& rows, std::string& why, int& code) {
    rows.clear();
    why.clear();
    db_ = sqlite::open(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
    if (!db_) return is_damage(code) ? Opened::Damaged : Opened::Unusable;
    sqlite3* db = db_.get();
    auto failed = [&](int rc) {
        code = rc;
        if (why.empty()) why = sqlite3_errmsg(db);
        return is_damage(rc) ? Opened::Damaged : Opened::Unusable;
    };
    // Checked before anything is written to it, so that a damaged file is
    // moved aside exactly as it was.
    if (int rc = check_whole(db, why); rc != SQLITE_OK) return failed(rc);
    if (int rc = check_layout(db, why); rc != SQLITE_OK) return failed(rc);
    // The steps inside all write to the database or set up writing, so a read-only store skips
    // them and is only read.
    if (sqlite3_db_readonly(db, "main") != 1) {
        if (int rc = sqlite::exec(db, "PRAGMA journal_mode=WAL"); rc != SQLITE_OK) return failed(rc);
        // Every commit is on disk before the write returns.
        if (int rc = sqlite::exec(db, "PRAGMA synchronous=FULL"); rc != SQLITE_OK) return failed(rc);
        if (int rc = sqlite::exec(db, kCreate); rc != SQLITE_OK) return failed(rc);
    }
    // Success here is SQLITE_DONE, not SQLITE_OK, because read_rows returns the code that ended
    // its loop.
    if (int rc = read_rows(db, rows, log_, why); rc != SQLITE_DONE) return failed(rc);
    return Opened::Ok;
}

// Merges the last good copy with whatever the damaged store yields, then has rebuild() write the
// result to a new file. Works without an open db_ too, in which case only the copy can contribute.
void SqlitePreferences::recover(const std::string& damage) {
    // What the damaged store still holds is newer than the copy, so it wins.
    Rows rows;
    std::string copy_why;
    // The result can be ignored because read_store leaves `rows` untouched on failure, so a bad
    // copy simply contributes nothing.
    read_store(last_good_copy_of(file_), rows, log_, copy_why);
    std::size_t salvaged = 0;
    bool from_copy = !rows.empty();
    if (db_) {
        Rows found;
        salvaged = salvage_rows(db_.get(), found, log_);
        for (auto& [key, e] : found) rows[key] = std::move(e);
        // More merged rows than salvaged ones means some keys came only from the copy. With a=1,
        // b=2 in the copy and b=3 salvaged, the merge is a=1, b=3: 2 > 1, so the copy is credited.
        from_copy = rows.size() > found.size();
        // Closing must not fold the damaged store's journal into it.
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db_.reset();
    }
    log_.warning("preferences: " + file_ + " is damaged (" + damage + "); " + std::to_string(salvaged) +
                 " rows could still be read" + (from_copy ? ", the rest comes from the last good copy" : ""));
    std::string aside;
    std::string why;
    if (!rebuild(rows, &aside, why)) {
        // No store could be written, but the rescued rows still serve this run from memory.
        cache_ = std::move(rows);
        go_offline("the save file is damaged", file_ + ": " + damage + "; " + why);
        return;
    }
    std::string reason;
    if (salvaged > 0 && from_copy) reason = "what could be read was kept, and the rest taken from the last good copy";
    else if (salvaged > 0) reason = "everything that could still be read was kept";
    else if (from_copy) reason = "it was restored from the last good copy";
    else reason = "nothing in it could be read, so a new save was started";
    tell({kDamaged, reason}, file_ + ": " + damage + "; the damaged file was kept as " + aside);
}

// Writes `rows` to a ".new" file first and touches the present store only once that file is
// complete. With `aside` the old store is renamed and its new name returned there; with null it is
// deleted. On success db_ and cache_ belong to the new store.
bool SqlitePreferences::rebuild(const Rows& rows, std::string* aside, std::string& why) {
    db_.reset();
    const std::string fresh = file_ + ".new";
    // Leftovers of an interrupted rebuild would otherwise mix their rows, or a stale journal, into
    // this one.
    remove_store_files(fresh);
    int code = SQLITE_OK;
    // The connection lives only inside this lambda, so it is closed before the file is renamed or
    // removed below.
    const bool written = [&] {
        sqlite::Db db = sqlite::open(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
        if (!db) return false;
        sqlite3* d = db.get();
        // One transaction covers the table and all rows; an early return closes the connection
        // without COMMIT, which discards them.
        if (sqlite::exec(d, "PRAGMA synchronous=FULL") != SQLITE_OK || sqlite::exec(d, "BEGIN") != SQLITE_OK ||
            sqlite::exec(d, kCreate) != SQLITE_OK) {
            why = sqlite3_errmsg(d);
            return false;
        }
        Statement up(d, kUpsert);
        for (const auto& [key, e] : rows) {
            bind_row(up, key, e);
            if (up.step() != SQLITE_DONE) {
                why = up.message();
                return false;
            }
        }
        if (sqlite::exec(d, "COMMIT") != SQLITE_OK) {
            why = sqlite3_errmsg(d);
            return false;
        }
        return true;
    }();
    if (!written) {
        remove_store_files(fresh);
        return false;
    }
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
    if (const int err = rename_path(fresh, file_)) {
        why = std::strerror(err);
        return false;
    }
    sync_dir(parent_path(file_));
    Rows check;
    // Going through attempt() again gives the new file the same checks and journal settings as any
    // other, and proves that it reads back.
    if (attempt(check, why, code) != Opened::Ok) {
        db_.reset();
        return false;
    }
    cache_ = std::move(check);
    // Set even when a copy exists, unlike in open(), which asks for one only if it is absent.
    copy_due_ = true;
    return true;
}

// Called after go_offline, which has already told the player, so a copy that can't be read is
// passed over silently and cache_ stays as it was.
void SqlitePreferences::read_copy_for_this_run() {
    std::string why;
    if (read_store(last_good_copy_of(file_), cache_, log_, why))
        log_.warning("preferences: playing from the last good copy; nothing will be saved this run");
}

void SqlitePreferences::go_offline(const std::string& reason, const std::string& detail) {
    db_.reset();
    offline_reason_ = reason;
    tell({kCantSave, reason}, detail);
}

}  // namespace bankshot::engine
