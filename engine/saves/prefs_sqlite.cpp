/*
 * Answers reads from a map and sends writes to a SQLite store in transactions. A setter updates
 * the map and marks the key pending; commit then flushes the pending keys, at once or when the
 * last hold is released. Keys that don't reach the disk stay pending and go along with the next
 * flush. A damaged store is rebuilt from the map, and other failures become notices and a list of
 * unsaved keys for the caller to take.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/log.hpp"
#include "saves/prefs_sqlite.hpp"
#include "saves/prefs_store.hpp"

namespace bankshot::engine {

using namespace prefs_store;
using sqlite::Statement;

// The copy shares the store's directory, so it follows the save file wherever that is placed.
std::string SqlitePreferences::last_good_copy_of(const std::string& file) {
    return join_path(parent_path(file), file_stem(file) + ".last-good" + file_extension(file));
}

SqlitePreferences::SqlitePreferences(const std::string& file, EngineLog& log, TextOut* tell)
    : file_(file), log_(log), tell_(tell) {
    if (file_.empty()) {
        in_memory_ = true;
        return;
    }
    open();
}

SqlitePreferences::~SqlitePreferences() {
    // What is left here is held writes and those that earlier commits failed to save; they get one
    // more try.
    if (!pending_.empty() && db_) {
        int code = SQLITE_OK, sys = 0;
        std::string why;
        if (!flush(code, sys, why))
            log_.warning("preferences: " + std::to_string(pending_.size()) + " values could not be saved at exit (" +
                         why + ")");
    }
    keep_last_good_copy();
}

void SqlitePreferences::tell(const SaveNotice& notice, const std::string& what_happened) {
    // SQLite's integrity report runs over several lines; a notice is one.
    std::string detail = what_happened;
    std::replace(detail.begin(), detail.end(), '\n', ' ');
    log_.warning("preferences: " + notice.text() + " (" + detail + ")");
    // The log gets every occurrence, but `notices_` and `tell_` get each distinct text once.
    // `told_` is not reset when notices are taken, so a repeated failure stays quiet.
    if (!told_.insert(notice.text()).second) return;
    notices_.push_back(notice);
    if (tell_) tell_->write("bankshot: " + notice.text() + " (" + detail + ")\n");
}

std::vector<SaveNotice> SqlitePreferences::take_notices() { return std::exchange(notices_, {}); }

SqlitePreferences::Unsaved SqlitePreferences::take_unsaved() { return std::exchange(unsaved_, {}); }

std::int32_t SqlitePreferences::get_int(const std::string& key) const {
    auto it = cache_.find(key);
    // A missing key and a key of the other type both read as 0: after set_string("a", "5"),
    // get_int("a") is 0.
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
    // `pending_` is everything the disk still lacks; `held_keys_` is only what was written since
    // the last commit, in order and without duplicates, for reporting.
    pending_.insert(key);
    if (std::find(held_keys_.begin(), held_keys_.end(), key) == held_keys_.end()) held_keys_.push_back(key);
    if (held_ == 0) commit();
}

void SqlitePreferences::release_writes() {
    // Holds nest: with `held_` at 2 the first release only counts down and the second commits. A
    // release at 0 does nothing.
    if (held_ > 0 && --held_ == 0) commit();
}

void SqlitePreferences::commit() {
    // Taking the keys out first means a failure names only this commit's keys, not older ones
    // still pending. With no new keys there is no retry either.
    const std::vector<std::string> keys = std::exchange(held_keys_, {});
    if (keys.empty()) return;
    int code = SQLITE_OK, sys = 0;
    std::string why;
    if (flush(code, sys, why)) return;
    if (db_ && is_damage(code)) {
        // The store broke under us; memory holds every value, so it starts again from there.
        std::string aside;
        std::string rebuild_why;
        if (rebuild(cache_, &aside, rebuild_why)) {
            // The rebuild was given the whole cache, which includes every pending value.
            pending_.clear();
            tell({kDamaged, "everything was saved again"},
                 file_ + ": " + why + "; the damaged file was kept as " + aside);
            return;
        }
        // Serves as the reason if the failed rebuild left no open store; with one still open,
        // reason_for gives the same words.
        offline_reason_ = "the save file is damaged";
        why += "; " + rebuild_why;
    }
    const std::string reason = db_ ? reason_for(code, sys) : offline_reason_;
    for (const std::string& key : keys) {
        log_.warning("preferences: could not save \"" + key + "\" (" + why + ")");
        unsaved_.keys.push_back(key);
    }
    unsaved_.why = reason;
    tell({kCantSave, reason}, file_ + ": " + why);
}

// Writes all pending keys in one transaction, so either all of them land or none. They are cleared
// only after COMMIT succeeds, which is what makes a later retry possible.
bool SqlitePreferences::flush(int& code, int& sys, std::string& why) {
    if (pending_.empty()) return true;
    if (!db_) {
        code = SQLITE_CANTOPEN;
        why = offline_reason_.empty() ? "no store is open" : offline_reason_;
        return false;
    }
    sqlite3* db = db_.get();
    // Takes down what went wrong before anything else can overwrite it.
    auto failed = [&](int rc) {
        code = sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
        sys = sqlite3_system_errno(db);
        why = sqlite3_errmsg(db);
        return false;
    };
    const bool done = [&] {
        // IMMEDIATE takes the write lock up front, so another writer shows up here and not halfway
        // through the rows.
        if (int rc = sqlite::exec(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return failed(rc);
        Statement up(db, kUpsert);
        if (!up.prepared()) return failed(up.code());
        for (const std::string& key : pending_) {
            bind_row(up, key, cache_[key]);
            if (up.step() != SQLITE_DONE) return failed(up.code());
        }
        // With synchronous=FULL the commit is on disk when it returns.
        if (int rc = sqlite::exec(db, "COMMIT"); rc != SQLITE_OK) return failed(rc);
        return true;
    }();
    if (!done) {
        // Runs after `failed` has saved the error, since it would replace it. If BEGIN itself
        // failed there is nothing to roll back, and the result is ignored.
        sqlite::exec(db, "ROLLBACK");
        return false;
    }
    pending_.clear();
    copy_due_ = true;
    return true;
}

bool SqlitePreferences::keep_last_good_copy() {
    commit();  // the copy has everything written so far, held or not
    // `copy_due_` is set by a successful flush, so an unchanged store is not copied again.
    if (!db_ || !copy_due_) return true;
    const std::string copy = last_good_copy_of(file_);
    const std::string fresh = copy + ".new";
    // The copy is built under a separate name, cleared of leftovers first, and replaces the old
    // one only after it checks out. A failure on the way leaves the previous good copy in place.
    remove_store_files(fresh);
    std::string why;
    const bool made = copy_checked(db_.get(), fresh, why);
    const int err = made ? rename_path(fresh, copy) : 0;
    if (!made || err) {
        if (err) why = std::strerror(err);
        log_.warning("preferences: could not keep a last good copy in " + copy + " (" + why + ")");
        remove_store_files(fresh);
        return false;
    }
    sync_dir(parent_path(copy));
    // Reached only on success; after a failure the flag stays set and the next call tries again.
    copy_due_ = false;
    return true;
}

}  // namespace bankshot::engine
