// Owning wrappers for SQLite: a connection closed and a statement finalized
// however their scope is left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace bankshot::engine::sqlite {

struct CloseDb {
    void operator()(sqlite3* db) const;
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// Opens `file` with SQLite's open flags and a short busy timeout; null with
// the code and message when it fails.
Db open(const std::string& file, int flags, std::string& why, int& code);
int exec(sqlite3* db, const char* sql);

// One prepared statement.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return st_ != nullptr; }
    // The code of the last prepare or step.
    int code() const { return code_; }
    std::string message() const;
    int step();
    void reset();
    void bind(int i, const std::string& s);
    void bind(int i, std::int64_t v);
    int type(int col) const;
    std::int64_t integer(int col) const;
    std::string text(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    int code_ = 0;
};

}  // namespace bankshot::engine::sqlite
