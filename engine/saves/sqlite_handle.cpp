#include "saves/sqlite_handle.hpp"

#include <sqlite3.h>

namespace bankshot::engine::sqlite {

namespace {
constexpr int kBusyMs = 250;

// The store holds a few rows and writes them rarely, so SQLite's per-connection
// lookaside slots and the pages it sets aside for its cache ahead of use only
// cost memory (each is touched to link it, so all of it is resident). This must
// run before SQLite initialises, i.e. before the first connection opens.
void configure_once() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)configured;
}
}  // namespace

void CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Db open(const std::string& file, int flags, std::string& why, int& code) {
    configure_once();
    sqlite3* raw = nullptr;
    code = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Db db(raw);  // SQLite hands out a handle even when opening fails
    if (code != SQLITE_OK) {
        why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code);
        return nullptr;
    }
    sqlite3_busy_timeout(raw, kBusyMs);
    return db;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
    code_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr);
}

Statement::~Statement() { sqlite3_finalize(st_); }

std::string Statement::message() const { return sqlite3_errmsg(db_); }

int Statement::step() {
    if (st_) code_ = sqlite3_step(st_);
    return code_;
}

void Statement::reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

void Statement::bind(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); }

int Statement::type(int col) const { return sqlite3_column_type(st_, col); }

std::int64_t Statement::integer(int col) const { return sqlite3_column_int64(st_, col); }

std::string Statement::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
}

}  // namespace bankshot::engine::sqlite
