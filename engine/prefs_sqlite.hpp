// Preferences on SQLite: one row per key with its type, reads from memory,
// every write committed durably before the call returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/preferences.hpp"

struct sqlite3;

namespace bankshot::engine {

class EngineLog;

class SqlitePreferences : public Preferences {
public:
    // Opens (or creates) the store at `file`. A file that is not a readable
    // store is renamed aside with a warning and a fresh store is started.
    // An empty path keeps everything in memory (tests).
    SqlitePreferences(const std::filesystem::path& file, EngineLog& log);
    ~SqlitePreferences() override;

    std::int32_t get_int(const std::string& key) const override;
    void set_int(const std::string& key, std::int32_t value) override;
    std::string get_string(const std::string& key) const override;
    void set_string(const std::string& key, const std::string& value) override;

    // Every key with its value, for `prefs dump`.
    struct Entry { bool is_int = true; std::int32_t i = 0; std::string s; };
    const std::map<std::string, Entry>& entries() const { return cache_; }

private:
    void open(const std::filesystem::path& file);
    void write(const std::string& key, const Entry& entry);
    EngineLog& log_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Entry> cache_;
};

}  // namespace bankshot::engine
