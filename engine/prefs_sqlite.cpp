#include "engine/prefs_sqlite.hpp"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/log.hpp"

namespace bankshot::engine {

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT)";

constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value, "
    "text_value = excluded.text_value";

// Why a store could not be opened: unusable files are moved aside, anything
// else (locked, no permission) is left where it is.
enum class OpenResult { Ok, NotAStore, OtherError };

std::string sqlite_message(sqlite3* db, int rc) {
    std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return m;
}

bool is_corruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Runs a statement without results; returns the SQLite code.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// An empty database, or one whose only table is ours with our columns.
bool layout_usable(sqlite3* db, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite_message(db, rc);
        return false;
    }
    bool ours = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (name == "prefs") {
            ours = true;
        } else {
            why = "it holds a table \"" + name + "\" that is not ours";
            sqlite3_finalize(st);
            return false;
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        why = sqlite_message(db, rc);
        return false;
    }
    if (!ours) return true;

    const char* expected[] = {"key", "type", "int_value", "text_value"};
    rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite_message(db, rc);
        return false;
    }
    std::size_t n = 0;
    bool match = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (n >= 4 || name != expected[n]) match = false;
        ++n;
    }
    sqlite3_finalize(st);
    if (!match || n != 4) {
        why = "its prefs table has other columns";
        return false;
    }
    return true;
}

}  // namespace

SqlitePreferences::SqlitePreferences(const std::filesystem::path& file, EngineLog& log) : log_(log) {
    open(file);
}

SqlitePreferences::~SqlitePreferences() {
    if (db_) sqlite3_close_v2(db_);
}

void SqlitePreferences::open(const std::filesystem::path& file) {
    const bool in_memory = file.empty();
    const std::string target = in_memory ? std::string(":memory:") : file.string();
    if (!in_memory && file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }

    // Tries to open the store and read it all into memory.
    auto attempt = [&](std::string& why) -> OpenResult {
        cache_.clear();
        int rc = sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite_message(db_, rc);
            return is_corruption(rc) ? OpenResult::NotAStore : OpenResult::OtherError;
        }
        sqlite3_busy_timeout(db_, 250);
        // The journal mode is the first thing that reads the file header.
        if (!in_memory) {
            rc = exec(db_, "PRAGMA journal_mode=WAL");
            if (rc != SQLITE_OK) {
                why = sqlite_message(db_, rc);
                return is_corruption(rc) ? OpenResult::NotAStore : OpenResult::OtherError;
            }
        }
        rc = exec(db_, "PRAGMA synchronous=FULL");
        if (rc != SQLITE_OK) {
            why = sqlite_message(db_, rc);
            return is_corruption(rc) ? OpenResult::NotAStore : OpenResult::OtherError;
        }
        // Also reads the whole schema, which finds a damaged file.
        if (!layout_usable(db_, why)) return OpenResult::NotAStore;
        rc = exec(db_, kCreate);
        if (rc != SQLITE_OK) {
            why = sqlite_message(db_, rc);
            return is_corruption(rc) ? OpenResult::NotAStore : OpenResult::OtherError;
        }
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT key, type, int_value, text_value FROM prefs", -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite_message(db_, rc);
            return is_corruption(rc) ? OpenResult::NotAStore : OpenResult::OtherError;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (!k || !t) continue;
            Entry e;
            const std::string type = t;
            if (type == "int") {
                e.is_int = true;
                e.i = static_cast<std::int32_t>(sqlite3_column_int64(st, 2));
            } else if (type == "string") {
                e.is_int = false;
                const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                if (s) e.s.assign(s, static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
            } else {
                log_.warning("preferences: key \"" + std::string(k) + "\" has an unknown type \"" + type +
                             "\"; ignored");
                continue;
            }
            cache_[std::string(k, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)))] = std::move(e);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            why = sqlite_message(db_, rc);
            cache_.clear();
            return is_corruption(rc) ? OpenResult::NotAStore : OpenResult::OtherError;
        }
        return OpenResult::Ok;
    };

    auto close = [&] {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    };

    std::string why;
    OpenResult result = attempt(why);
    if (result == OpenResult::Ok) return;
    close();

    if (result == OpenResult::NotAStore && !in_memory) {
        // Keep the old file for whoever wants to look at it; never overwrite it.
        std::filesystem::path aside = file;
        aside += ".corrupt-" + timestamp();
        for (int n = 1; std::filesystem::exists(aside); ++n) {
            aside = file;
            aside += ".corrupt-" + timestamp() + "-" + std::to_string(n);
        }
        std::error_code ec;
        std::filesystem::rename(file, aside, ec);
        if (ec) {
            log_.warning("preferences: " + file.string() + " is not a readable store (" + why +
                         ") and could not be moved aside (" + ec.message() + "); keeping preferences in memory");
        } else {
            // Journal files of the old store belong with it, not with the fresh one.
            for (const char* suffix : {"-wal", "-shm", "-journal"}) {
                std::filesystem::path side = file;
                side += suffix;
                if (std::filesystem::exists(side, ec)) {
                    std::filesystem::path side_aside = aside;
                    side_aside += suffix;
                    std::filesystem::rename(side, side_aside, ec);
                }
            }
            log_.warning("preferences: " + file.string() + " is not a readable store (" + why + "); moved to " +
                         aside.string() + " and started a fresh store");
            why.clear();
            result = attempt(why);
            if (result == OpenResult::Ok) return;
            close();
        }
    }
    if (!why.empty()) {
        log_.warning("preferences: cannot open " + target + " (" + why + "); keeping preferences in memory");
    }
    cache_.clear();
    // Still a store: writes land in memory and reads keep working for this run.
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        exec(db_, kCreate) != SQLITE_OK) {
        close();
    }
}

std::int32_t SqlitePreferences::get_int(const std::string& key) const {
    auto it = cache_.find(key);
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
    // Reads come from memory, so the value counts at once even if the disk fails.
    cache_[key] = entry;
    if (!db_) {
        log_.warning("preferences: no store open; \"" + key + "\" kept in memory only");
        return;
    }
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, kUpsert, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, entry.is_int ? "int" : "string", -1, SQLITE_STATIC);
        if (entry.is_int) {
            sqlite3_bind_int64(st, 3, entry.i);
            sqlite3_bind_null(st, 4);
        } else {
            sqlite3_bind_null(st, 3);
            sqlite3_bind_text(st, 4, entry.s.data(), static_cast<int>(entry.s.size()), SQLITE_TRANSIENT);
        }
        // Outside a transaction each statement commits by itself; with
        // synchronous=FULL the commit is on disk when step returns.
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        log_.warning("preferences: could not save \"" + key + "\" (" + sqlite_message(db_, rc) + ")");
    }
    sqlite3_finalize(st);
}

}  // namespace bankshot::engine
