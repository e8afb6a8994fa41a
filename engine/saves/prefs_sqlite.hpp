// Preferences on SQLite: one row per key with its type, reads from memory,
// every write committed durably before the call returns, or, while writes
// are held (a frame), before the hold ends: the game goes on only after it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/saved_preferences.hpp"
#include "saves/sqlite_handle.hpp"

namespace bankshot::engine {

class EngineLog;
class TextOut;

// Something about saving that the player must hear, in a player's words:
// "Progress can't be saved" and "the disk is full".
struct SaveNotice {
    std::string headline;
    std::string reason;
    std::string text() const { return headline + ": " + reason; }
};

class SqlitePreferences : public SavedPreferences {
public:
    // Rows a store holds that the game cannot use (a value out of range, an
    // unknown type), left out of what is read.
    struct LeftOut {
        std::size_t rows = 0;
        std::set<std::string> keys;
    };

    // Opens (or creates) the store at `file` after checking it whole, index
    // included. A damaged store is moved aside and every row that can still
    // be read, filled in from the last good copy, goes into a fresh store; so
    // does a store none of whose rows the game can use. A row the game cannot
    // use takes the copy's value, saved again. A path that cannot hold a store,
    // or side files SQLite cannot use, keep progress in memory. Whatever the
    // player must know is written to `tell` (once per kind of trouble) and
    // queued for the screen. An empty path keeps everything in memory (tests).
    SqlitePreferences(const std::string& file, EngineLog& log, TextOut* tell = nullptr);
    // Retries writes that failed and refreshes the last good copy.
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    std::int32_t get_int(const std::string& key) const override;
    void set_int(const std::string& key, std::int32_t value) override;
    std::string get_string(const std::string& key) const override;
    void set_string(const std::string& key, const std::string& value) override;

    const Rows& entries() const override { return cache_; }

    // Notices for the screen since the last call, oldest first.
    std::vector<SaveNotice> take_notices();
    Unsaved take_unsaved() override;
    // Keys whose latest value is only in memory.
    bool all_saved() const { return pending_.empty(); }

    // While held, writes wait in memory and the end of the outermost hold
    // commits them all in one transaction: a frame that writes five keys
    // waits for the disk once, not five times. Nothing the game has shown
    // or a driver has answered comes before that commit.
    void hold_writes() { ++held_; }
    void release_writes();
    class Hold {
    public:
        explicit Hold(SqlitePreferences& prefs) : prefs_(&prefs) { prefs.hold_writes(); }
        ~Hold() { release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Commits now, before the end of the scope (e.g. before a frame is shown).
        void release() {
            if (prefs_) std::exchange(prefs_, nullptr)->release_writes();
        }

    private:
        SqlitePreferences* prefs_;
    };

    // Copies the store, checked, to the last good copy when anything was
    // saved since the last copy. False when a copy was due and failed.
    bool keep_last_good_copy();
    static std::string last_good_copy_of(const std::string& file);

private:
    static constexpr const char* kCantSave = "Progress can't be saved";
    static constexpr const char* kDamaged = "Your saved progress was damaged";
    static constexpr const char* kMissing = "Your saved progress was missing";

    enum class Opened { Ok, Damaged, Unusable };
    void open();
    Opened attempt(Rows& rows, std::string& why, int& code, LeftOut* left_out = nullptr);
    void recover(const std::string& why);
    // A side file SQLite cannot use stands beside the store: nothing is saved
    // this run, and the store is read only where that cannot hang.
    void open_beside(const std::string& reason, bool store_readable);
    // Keys the store holds no usable value for, from the last good copy.
    void take_from_copy(const std::set<std::string>& keys, bool save);
    // Leftovers of copies and repairs that a kill interrupted.
    void clean_after_kill();
    bool rebuild(const Rows& rows, std::string* aside, std::string& why);
    // Progress the player keeps seeing while nothing can be saved.
    void read_copy_for_this_run();
    void go_offline(const std::string& reason, const std::string& detail);
    void write(const std::string& key, const Entry& entry);
    void commit();
    bool flush(int& code, int& sys, std::string& why);
    void tell(const SaveNotice& notice, const std::string& detail);

    std::string file_;
    EngineLog& log_;
    TextOut* tell_;
    sqlite::Db db_;
    bool in_memory_ = false;      // tests: nothing to save
    std::string offline_reason_;  // why there is no store, when there is none
    Rows cache_;
    std::set<std::string> pending_;  // keys whose value is not on disk yet
    std::vector<std::string> held_keys_;  // written while held, oldest first
    int held_ = 0;
    bool copy_due_ = false;
    std::vector<SaveNotice> notices_;
    std::set<std::string> told_;
    Unsaved unsaved_;
};

}  // namespace bankshot::engine
