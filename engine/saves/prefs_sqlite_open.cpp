// Opening the store: checking it, salvaging a damaged one and restoring it
// from the last good copy.
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/log.hpp"
#include "saves/prefs_sqlite.hpp"
#include "saves/prefs_store.hpp"

namespace bankshot::engine {

using namespace prefs_store;
using sqlite::Statement;

void SqlitePreferences::open() {
    if (const std::string dir = parent_path(file_); !dir.empty()) make_directories(dir);
    if (auto reason = unusable_path(file_)) {
        go_offline(*reason, file_);
        read_copy_for_this_run();
        return;
    }
    clean_after_kill();
    bool only_folders = false;
    if (auto reason = unusable_side_file(file_, only_folders)) {
        open_beside(*reason, only_folders);
        return;
    }
    Rows rows;
    std::string why;
    int code = SQLITE_OK;
    LeftOut left_out;
    const Opened opened = attempt(rows, why, code, &left_out);
    if (opened == Opened::Damaged) {
        recover(why);
        return;
    }
    if (opened == Opened::Unusable) {
        const int sys = db_ ? sqlite3_system_errno(db_.get()) : 0;
        db_.reset();
        go_offline(reason_for(code, sys), file_ + ": " + why);
        read_copy_for_this_run();
        return;
    }
    cache_ = std::move(rows);
    copy_due_ = !cache_.empty() && !path_exists(last_good_copy_of(file_));
    const bool read_only = sqlite3_db_readonly(db_.get(), "main") == 1;
    if (!read_only && cache_.empty() && left_out.rows > 0) {
        // Not a new store: every row in it holds something the game cannot use.
        recover("none of its " + std::to_string(left_out.rows) + " rows holds a value the game can use");
        return;
    }
    if (!left_out.keys.empty()) take_from_copy(left_out.keys, !read_only);
    if (read_only) {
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
            if (rebuild(saved, nullptr, why))
                tell({kMissing, "it was restored from the last good copy"}, last_good_copy_of(file_));
            else
                go_offline(reason_for(SQLITE_CANTOPEN, errno), file_ + ": " + why);
        }
    }
}

void SqlitePreferences::clean_after_kill() {
    // A last good copy being made: the store it was made from is still here.
    remove_store_files(last_good_copy_of(file_) + ".new");
    // A repair: the damaged store is moved aside before the repaired one takes
    // its name, so a repaired store with no store beside it is the newest there is.
    const std::string repaired = file_ + ".new";
    if (!path_exists(repaired)) return;
    Rows rows;
    std::string why;
    if (!path_exists(file_) && read_store(repaired, rows, log_, why) && rename_path(repaired, file_) == 0) {
        sync_dir(parent_path(file_));
        tell({kDamaged, "the repair that was under way when the game stopped was finished"},
             repaired + " became " + file_);
        return;
    }
    remove_store_files(repaired);
}

void SqlitePreferences::open_beside(const std::string& reason, bool store_readable) {
    Rows rows;
    std::string why;
    int code = SQLITE_OK;
    // SQLite gets past a folder, and what the store holds is newer than the copy.
    const bool read = store_readable && attempt(rows, why, code) == Opened::Ok;
    go_offline(reason, file_);
    if (read) cache_ = std::move(rows);
    else read_copy_for_this_run();
}

void SqlitePreferences::take_from_copy(const std::set<std::string>& keys, bool save) {
    Rows copy;
    std::string why;
    if (!read_store(last_good_copy_of(file_), copy, log_, why)) return;
    for (const std::string& key : keys) {
        const auto it = copy.find(key);
        if (it == copy.end()) continue;
        const Entry& e = it->second;
        log_.warning("preferences: \"" + key + "\" is taken from the last good copy: " +
                     (e.is_int ? std::to_string(e.i) : "\"" + e.s + "\""));
        // Saved again, so that the next copy does not take the unusable row for good.
        if (save) write(key, e);
        else cache_[key] = e;
    }
}

SqlitePreferences::Opened SqlitePreferences::attempt(Rows& rows, std::string& why, int& code, LeftOut* left_out) {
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
    if (sqlite3_db_readonly(db, "main") != 1) {
        if (int rc = sqlite::exec(db, "PRAGMA journal_mode=WAL"); rc != SQLITE_OK) return failed(rc);
        // Every commit is on disk before the write returns.
        if (int rc = sqlite::exec(db, "PRAGMA synchronous=FULL"); rc != SQLITE_OK) return failed(rc);
        if (int rc = sqlite::exec(db, kCreate); rc != SQLITE_OK) return failed(rc);
    }
    if (int rc = read_rows(db, rows, log_, why, left_out); rc != SQLITE_DONE) return failed(rc);
    return Opened::Ok;
}

void SqlitePreferences::recover(const std::string& damage) {
    // What the damaged store still holds is newer than the copy, so it wins.
    Rows rows;
    std::string copy_why;
    read_store(last_good_copy_of(file_), rows, log_, copy_why);
    std::size_t salvaged = 0;
    bool from_copy = !rows.empty();
    if (db_) {
        Rows found;
        salvaged = salvage_rows(db_.get(), found, log_);
        for (auto& [key, e] : found) rows[key] = std::move(e);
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

bool SqlitePreferences::rebuild(const Rows& rows, std::string* aside, std::string& why) {
    db_.reset();
    const std::string fresh = file_ + ".new";
    remove_store_files(fresh);
    int code = SQLITE_OK;
    const bool written = [&] {
        sqlite::Db db = sqlite::open(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, code);
        if (!db) return false;
        sqlite3* d = db.get();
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
    if (attempt(check, why, code) != Opened::Ok) {
        db_.reset();
        return false;
    }
    cache_ = std::move(check);
    copy_due_ = true;
    return true;
}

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
