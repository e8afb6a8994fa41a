/*
 * Turns the rows of a preferences database into the in-memory map and binds map entries back into
 * upserts. A normal read runs check_whole, then check_layout, then read_rows, and read_store
 * bundles the three for a file it opens read-only itself. Salvage skips the checks and collects
 * what it can from a database that failed them. Both ways of reading pass each row through
 * take_row, so they agree on what counts as usable.
 */
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/log.hpp"
#include "saves/prefs_store.hpp"

namespace bankshot::engine::prefs_store {

using sqlite::Statement;

namespace {

// The column order is a contract: take_row reads key, type, int_value and text_value as columns 1
// to 4, and salvage_rows reads the rowid as column 0.
constexpr const char* kColumns = "SELECT rowid, key, type, int_value, text_value FROM prefs";

// How far past a broken page a salvage looks for rows, one rowid at a time.
constexpr std::int64_t kSalvageReach = 100000;

// One row of kColumns into `rows`; false when it holds nothing the game
// can use. Such a row is left out, with a warning: the key then reads as its
// default unless the caller finds it elsewhere.
bool take_row(const Statement& st, Rows& rows, EngineLog& log) {
    if (st.type(1) != SQLITE_TEXT) return false;
    const std::string key = st.text(1);
    const std::string type = st.text(2);
    Entry e;
    if (type == "int") {
        // A column declared INTEGER can still hold text in SQLite, so the stored type is tested
        // along with the range. 2147483647 is kept, 2147483648 is left out.
        const std::int64_t v = st.integer(3);
        if (st.type(3) != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            log.warning("preferences: \"" + key + "\" holds " + (st.type(3) == SQLITE_INTEGER ? std::to_string(v) : st.text(3)) +
                        ", which is not a 32-bit whole number; it is left out");
            return false;
        }
        e.i = static_cast<std::int32_t>(v);
    } else if (type == "string") {
        if (st.type(4) != SQLITE_TEXT && st.type(4) != SQLITE_NULL) {
            log.warning("preferences: \"" + key + "\" holds something that is not text; it is left out");
            return false;
        }
        e.is_int = false;
        e.s = st.text(4);
    } else {
        log.warning("preferences: key \"" + key + "\" has an unknown type \"" + type + "\"; it is left out");
        return false;
    }
    // Reached only by a usable row, so a rejected one never disturbs an entry already in the map.
    // If damage yields a key twice, the row read later wins.
    rows[key] = std::move(e);
    return true;
}

}  // namespace

int check_whole(sqlite3* db, std::string& why) {
    Statement check(db, "PRAGMA integrity_check(1)");
    if (check.step() != SQLITE_ROW) {
        why = check.message();
        // Ending without a verdict row counts as damage. Passing SQLITE_DONE on would hide that,
        // since is_damage does not recognise it.
        return check.code() == SQLITE_DONE ? SQLITE_CORRUPT : check.code();
    }
    const std::string verdict = check.text(0);
    if (verdict == "ok") return SQLITE_OK;
    why = "integrity check: " + verdict;
    return SQLITE_CORRUPT;
}

int check_layout(sqlite3* db, std::string& why) {
    bool ours = false;
    {
        Statement st(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
        while (st.step() == SQLITE_ROW) {
            const std::string name = st.text(0);
            if (name != "prefs") {
                why = "it holds a table \"" + name + "\" that is not ours";
                return SQLITE_NOTADB;
            }
            ours = true;
        }
        if (st.code() != SQLITE_DONE) {
            why = st.message();
            return st.code();
        }
    }
    // An empty database passes because attempt creates the table right after this check when the
    // store is writable.
    if (!ours) return SQLITE_OK;
    const char* expected[] = {"key", "type", "int_value", "text_value"};
    Statement st(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    std::size_t n = 0;
    bool match = true;
    while (st.step() == SQLITE_ROW) {
        // The bound is tested first, so a fifth column never indexes past the array. Too few
        // columns, say three that match, are caught by the count after the loop.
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

int read_rows(sqlite3* db, Rows& rows, EngineLog& log, std::string& why, LeftOut* left_out) {
    Statement st(db, kColumns);
    while (st.step() == SQLITE_ROW) {
        // take_row runs first, so usable rows are stored whether or not the caller wants a count
        // of the others.
        if (take_row(st, rows, log) || !left_out) continue;
        ++left_out->rows;
        // A row whose key is not text is counted but has no name to look up in the last good copy.
        if (st.type(1) == SQLITE_TEXT) left_out->keys.insert(st.text(1));
    }
    if (st.code() != SQLITE_DONE) why = st.message();
    return st.code();
}

// Every row a damaged store still gives up: a scan in rowid order, then,
// past the page where the scan broke, each rowid by itself.
std::size_t salvage_rows(sqlite3* db, Rows& rows, EngineLog& log) {
    // Lets SQLite read a file cut short instead of refusing it whole; nothing is written.
    sqlite::exec(db, "PRAGMA writable_schema=ON");
    std::int64_t last = 0;
    std::size_t found = 0;
    {
        Statement scan(db, std::string(kColumns) + " ORDER BY rowid");
        if (!scan.prepared()) return 0;
        while (scan.step() == SQLITE_ROW) {
            // Noted before the row is judged, so the search by rowid resumes after it even if it
            // is unusable.
            last = scan.integer(0);
            found += take_row(scan, rows, log);
        }
        if (scan.code() == SQLITE_DONE) return found;
    }
    // With the scan broken after rowid 40, the search goes to 1040 at least. A readable maximum of
    // 5000 raises that to 5000, while one of 900000 is capped at 100040.
    std::int64_t top = last + 1000;
    {
        Statement max(db, "SELECT max(rowid) FROM prefs");
        if (max.step() == SQLITE_ROW && max.type(0) == SQLITE_INTEGER) top = std::max(top, max.integer(0));
    }
    top = std::min(top, last + kSalvageReach);
    Statement one(db, std::string(kColumns) + " WHERE rowid = ?1");
    for (std::int64_t id = last + 1; one.prepared() && id <= top; ++id) {
        one.reset();
        one.bind(1, id);
        // A gap in the rowids and an unreadable page are treated alike: the id is skipped and the
        // next one tried.
        if (one.step() == SQLITE_ROW) found += take_row(one, rows, log);
    }
    return found;
}

bool read_store(const std::string& file, Rows& rows, EngineLog& log, std::string& why) {
    if (!is_regular_file(file)) {
        why = "there is none";
        return false;
    }
    bool only_folders = false;
    if (auto side = unusable_side_file(file, only_folders)) {
        why = *side;
        return false;
    }
    int code = SQLITE_OK;
    sqlite::Db db = sqlite::open(file, SQLITE_OPEN_READONLY, why, code);
    if (!db || check_whole(db.get(), why) != SQLITE_OK || check_layout(db.get(), why) != SQLITE_OK) return false;
    // Filled separately so that `rows` changes only on full success; recover ignores the result
    // and relies on that.
    Rows read;
    if (read_rows(db.get(), read, log, why) != SQLITE_DONE) return false;
    rows = std::move(read);
    return true;
}

void bind_row(Statement& upsert, const std::string& key, const Entry& entry) {
    upsert.reset();
    upsert.bind(1, key);
    upsert.bind(2, std::string(entry.is_int ? "int" : "string"));
    if (entry.is_int) upsert.bind(3, std::int64_t{entry.i});
    else upsert.bind(4, entry.s);
}

}  // namespace bankshot::engine::prefs_store
