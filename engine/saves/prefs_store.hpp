// The preferences store as SQLite files on disk: checking, reading and
// salvaging its rows, and moving, copying and removing its files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "saves/prefs_sqlite.hpp"
#include "saves/sqlite_handle.hpp"

namespace bankshot::engine::prefs_store {

using Rows = SqlitePreferences::Rows;
using Entry = SqlitePreferences::Entry;
using LeftOut = SqlitePreferences::LeftOut;

inline constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT)";

inline constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value, "
    "text_value = excluded.text_value";

// --- rows ---

// SQLITE_OK when the store reads as sound, page by page and index by index.
int check_whole(sqlite3* db, std::string& why);
// SQLITE_OK for an empty database or one whose only table is ours with our
// columns; SQLITE_NOTADB for anything else that reads.
int check_layout(sqlite3* db, std::string& why);
// Reads the whole table; SQLITE_DONE when every row was read. Rows the game
// cannot use are left out, with a warning, and counted in `left_out`.
int read_rows(sqlite3* db, Rows& rows, EngineLog& log, std::string& why, LeftOut* left_out = nullptr);
// Every row a damaged store still gives up; how many of them the game can use.
std::size_t salvage_rows(sqlite3* db, Rows& rows, EngineLog& log);
// Reads a whole store that must check out sound (the last good copy).
bool read_store(const std::string& file, Rows& rows, EngineLog& log, std::string& why);
// Binds one row to a statement prepared from kUpsert, after a reset.
void bind_row(sqlite::Statement& upsert, const std::string& key, const Entry& entry);

// --- files ---

bool is_damage(int rc);
// Why a write or an open failed, as a player would put it.
std::string reason_for(int rc, int sys_errno);
// Why nothing can be opened at `file`, before SQLite tries.
std::optional<std::string> unusable_path(const std::string& file);
// Why SQLite cannot use the side files of the store at `file` (its -wal,
// -shm or -journal is a folder, a FIFO, ...). `only_folders` says whether
// every such thing is a folder, which SQLite refuses at once; a FIFO can
// block it for good.
std::optional<std::string> unusable_side_file(const std::string& file, bool& only_folders);
// Removes a store and its side files.
void remove_store_files(const std::string& p);
// A rename is durable once the directory that holds it is.
void sync_dir(const std::string& dir);
// Moves a store and its side files to a name of their own; empty when it could not.
std::optional<std::string> move_aside(const std::string& file, std::string& why);
// Copies the open store `src` to `dst` as one checked file with no journal.
bool copy_checked(sqlite3* src, const std::string& dst, std::string& why);

}  // namespace bankshot::engine::prefs_store
