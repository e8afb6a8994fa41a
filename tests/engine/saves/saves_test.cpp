// Saved progress under damage: what the player keeps, what they are told,
// and what the next launch finds.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/log.hpp"
#include "saves/prefs_sqlite.hpp"
#include "support/harness.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::engine {
namespace {

namespace fs = std::filesystem;
using bankshot::testing::TempDir;
using nlohmann::json;

// Only lines marked as warnings count, so the same words in an ordinary log line do not satisfy a
// test.
bool has_warning(const EngineLog& log, const std::string& part) {
    for (const auto& l : log.unread())
        if (l.warning && l.text.find(part) != std::string::npos) return true;
    return false;
}

// Changes the file through a connection of its own, past the checks and the memory of
// SqlitePreferences, as another program would. The ASSERT leaves only this helper when it fails;
// the calling test goes on.
void sql(const fs::path& file, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Progress in two steps with a launch between: the last good copy holds the
// first (120 coins), the store the second (150 coins, level 2 finished).
void make_progress(const fs::path& file) {
    const fs::path copy = SqlitePreferences::last_good_copy_of(file);
    const fs::path older = file.parent_path() / "older-copy";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("Level1finished", 1);
        prefs.set_int("COINS", 120);
        prefs.set_string("SOUND", "false");
        // Enough rows for several pages, so that damage can spare some.
        for (int i = 0; i < 40; ++i) prefs.set_string("note" + std::to_string(i), std::string(400, char('a' + i % 26)));
    }
    ASSERT_TRUE(fs::exists(copy)) << "closing the store keeps a copy";
    // The copy with 120 coins is set aside because closing the store a second time makes a new
    // copy, which would hold 150 as well.
    fs::copy_file(copy, older);
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 150);
        prefs.set_int("Level2finished", 1);
    }
    // With the older copy back in place, the wallet alone tells a test where a value came from:
    // 150 from the store, 120 from the copy.
    fs::copy_file(older, copy, fs::copy_options::overwrite_existing);
    fs::remove(older);
}

// Opening for both reading and writing keeps the file's length and the bytes outside the range;
// opening for output alone would empty it. The "random" bytes come from a fixed seed, so each run
// does the same damage.
void overwrite(const fs::path& file, std::uintmax_t offset, std::uintmax_t size, bool random) {
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(static_cast<std::streamoff>(offset));
    unsigned x = 12345;
    for (std::uintmax_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps by definition, which this generator relies on. The byte is
        // taken from bit 16 upwards because the lowest bits of such a sequence repeat after a few
        // steps.
        x = x * 1103515245u + 12345u;
        io.put(random ? static_cast<char>(x >> 16) : '\0');
    }
}

// Asks SQLite for the first page of a table or index. Pages count from 1, so 0 means that no such
// name was found; callers that overwrite the page also rule out page 1, where the schema lives.
int page_of(const fs::path& file, const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'").c_str(), -1, &st,
                       nullptr);
    const int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}

// Conditions that the damage function does not set up by itself. The test takes away write
// permission for ReadOnly, while the change of user and the small disk are made inside the child
// process.
enum class Limit { None, ReadOnly, DiskFull };

// One kind of damage and what two launches must then show. The damage is a plain function pointer,
// so the lambdas in the table can't capture anything; it may be null when the limit alone makes
// the trouble.
struct StoreCase {
    const char* label;
    void (*damage)(const fs::path& file);
    const char* told;         // in the notice on screen and on standard error
    int coins;                // the wallet the player finds
    bool write_saved;         // a write made in that run reaches the disk
    int coins_next_launch;    // the wallet one launch later, after that run paid 999
    Limit limit = Limit::None;
};

// The stream is a temporary, so the text is flushed and the file closed before the function
// returns. The id maps below depend on that: they have to be in force before the mount that
// follows.
void write_text(const char* file, const std::string& text) {
    std::ofstream(file) << text;
}

// A disk of `bytes` at `dir`, seen by this process alone. False where the
// system allows no private mounts.
bool mount_small_disk(const fs::path& dir, std::size_t bytes) {
    // The ids are read before unshare, since in a new user namespace without a map the process
    // would see the overflow id instead of its own.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // A user namespace of its own lets an ordinary user mount. The kernel grants one only to a
    // process with a single thread, which the forked child is.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // Without privileges, the kernel accepts a group map only after setgroups has been denied, so
    // this line comes before gid_map. Each map line reads "inside, outside, count": id 0 in here
    // stands for the user who started the test.
    write_text("/proc/self/setgroups", "deny");
    write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    // Marks all mounts as private, so the small disk does not spread to the rest of the system.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    fs::create_directories(dir);
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

// Takes up every byte left on the disk that holds `file`.
void fill_disk(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each block brings the disk's refusal to light at once and ends the loop. The
    // bound of 100000 blocks, about 400 MB, stops it if the disk turns out not to be small.
    for (int i = 0; i < 100000 && out.write(block.data(), block.size()) && out.flush(); ++i) {
    }
}

// Two launches of the game on the store, in a child process so that the
// read-only user and the small disk stay there. What they saw, as JSON.
json play_in_child(const fs::path& dir, fs::path file, Limit limit) {
    // The child does all the work and sends a single JSON text through the pipe; the parent reads
    // it, checks how the child ended and returns what it parsed. An object with "skip" means there
    // is nothing to compare.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        json out;
        // The folder and file are handed over first, because the new user has to own the file to
        // give it write permission back later. The group changes before the user: after setuid the
        // process would no longer have the right to do it.
        if (limit == Limit::ReadOnly && ::geteuid() == 0) {
            // The superuser may write anything: play as nobody instead.
            for (const fs::path& p : {file.parent_path(), file}) (void)!::chown(p.c_str(), 65534, 65534);
            (void)!::setgid(65534);
            (void)!::setuid(65534);
        }
        if (limit == Limit::DiskFull) {
            const fs::path disk = dir / "disk";
            // 1 << 20 bytes is one mebibyte: room for the store and its copy, yet quickly filled.
            if (!mount_small_disk(disk, 1 << 20)) {
                out["skip"] = "no private mounts here to make a small disk";
            } else {
                // The last good copy moves along with the store under its own name, so that the
                // launch on the small disk finds both side by side.
                for (const fs::path& f : {file, fs::path(SqlitePreferences::last_good_copy_of(file))})
                    fs::copy_file(f, disk / f.filename());
                file = disk / file.filename();
            }
        }
        if (!out.contains("skip")) {
            EngineLog log;
            engine::StringOut told;
            {
                SqlitePreferences prefs(file, log, &told);
                out["coins"] = prefs.get_int("COINS");
                // The disk is filled only after the store has been opened and read, so it is the
                // write of 999 that meets the lack of space and not the opening.
                if (limit == Limit::DiskFull) fill_disk(file.parent_path() / "filler");
                prefs.set_int("COINS", 999);
                // An empty list of keys means that the write reached the disk; otherwise "why"
                // holds the reason that the notice must repeat.
                const auto unsaved = prefs.take_unsaved();
                out["saved"] = unsaved.keys.empty();
                out["why"] = unsaved.why;
                prefs.set_int("COINS", 999);  // once more: nothing new to tell
                std::string notices;
                // Each notice ends in a newline, so the test can count notices by counting line
                // ends.
                for (const auto& n : prefs.take_notices()) notices += n.text() + "\n";
                out["notices"] = notices;
            }
            // Read after the store's scope has ended, so anything said while closing is included.
            out["told"] = told.str();
            std::error_code ec;
            // Only the full-disk case makes a filler; the error code keeps its absence in the
            // other cases from throwing.
            fs::remove(file.parent_path() / "filler", ec);  // the disk has room again
            // The obstacle is taken away before the second launch, so the wallet found there shows
            // what the first run saved and not what the second is allowed to do.
            if (limit == Limit::ReadOnly && ::geteuid() != 0) fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
            engine::StringOut told_next;
            SqlitePreferences next(file, log, &told_next);
            out["next_coins"] = next.get_int("COINS");
            out["next_notices"] = next.take_notices().size();
            out["next_told"] = told_next.str();
        }
        const std::string text = out.dump();
        (void)!::write(pipe_fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buf[4096];
    // The loop ends when the child's exit closes the last writing end, which is why the parent
    // closed its own above. Reading comes before waitpid: a report larger than the pipe's buffer
    // would otherwise leave both processes waiting for each other.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run on the store crashed";
    // With exceptions switched off, text that is cut short gives a discarded value, so a crashed
    // child leads to a readable failure below.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        ADD_FAILURE() << "no report from the run: " << text;
        // The failure is already recorded; the "skip" entry only keeps the test from reading keys
        // that are not in the report.
        return json::object({{"skip", "no report"}});
    }
    return j;
}

class DamagedStore : public ::testing::TestWithParam<StoreCase> {};

// Damages a store whose history is known, plays two launches in a child process and compares the
// report with the case: wallet, notice, whether the write was saved, and what the next launch
// finds.
TEST_P(DamagedStore, ThePlayerKeepsWhatCanBeReadAndIsToldOnce) {
    const StoreCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    make_progress(file);
    if (c.damage) c.damage(file);
    // Permission is taken away only now, after the progress has been written and the damage done,
    // since both need to write to the file.
    if (c.limit == Limit::ReadOnly) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);

    const json seen = play_in_child(dir.path(), file, c.limit);
    if (seen.contains("skip")) GTEST_SKIP() << seen["skip"].get<std::string>();
    const std::string notices = seen["notices"], told = seen["told"], why = seen["why"];
    EXPECT_EQ(seen["coins"], c.coins);
    EXPECT_NE(notices.find(c.told), std::string::npos) << "on screen: " << notices;
    EXPECT_NE(told.find(c.told), std::string::npos) << "on stderr: " << told;
    // The child writes the same coins twice, so a single line end also proves that the second
    // write did not repeat the notice.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 1) << "told once: " << notices;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << "told once: " << told;
    EXPECT_EQ(seen["saved"], c.write_saved) << why;
    // The reason given by take_unsaved has to appear word for word in the notice, so that the two
    // can't drift apart.
    if (!c.write_saved) {
        EXPECT_NE(notices.find(why), std::string::npos) << why;
    }
    EXPECT_EQ(seen["next_coins"], c.coins_next_launch);
    if (c.write_saved) {
        // This holds only where the write succeeded: a store that could not be saved may have
        // something to tell at the next launch too.
        EXPECT_EQ(seen["next_notices"], 0) << "the repaired store is sound";
        EXPECT_EQ(seen["next_told"], "");
    }
    // Whatever was damaged is kept for whoever wants to look at it.
    if (std::string(c.told).find("damaged") != std::string::npos) {
        bool kept = false;
        // Finding the prefix at position 0 means "starts with"; whatever follows "corrupt-" in the
        // name is left open.
        for (auto& e : fs::directory_iterator(dir.path()))
            kept |= e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0;
        EXPECT_TRUE(kept);
    }
}

// The expected wallet names the source: 150 comes from the store itself, 120 from the last good
// copy, and 0 means that neither could be read. A next launch with 999 proves the repaired store
// took the write; where nothing could be saved, it finds the first launch's wallet again.
INSTANTIATE_TEST_SUITE_P(
    Stores, DamagedStore,
    ::testing::Values(
        StoreCase{"truncated",
                  [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) * 3 / 4); },
                  "damaged: what could be read was kept", 150, true, 999},
        StoreCase{"zero_filled", [](const fs::path& f) { overwrite(f, 0, fs::file_size(f), false); },
                  "damaged: it was restored from the last good copy", 120, true, 999},
        StoreCase{"random_bytes", [](const fs::path& f) { overwrite(f, 0, fs::file_size(f), true); },
                  "damaged: it was restored from the last good copy", 120, true, 999},
        StoreCase{"damaged_index",
                  [](const fs::path& f) {
                      // SQLite makes this index by itself for the text primary key. Only the index
                      // is damaged and the table's own pages stay whole, so no row may be lost and
                      // the wallet is still 150.
                      const int page = page_of(f, "sqlite_autoindex_prefs_1");
                      ASSERT_GT(page, 1);
                      // Page n starts at (n - 1) * 4096. For page 3 that is 8192, so bytes 8200 to
                      // 12199 are overwritten. The first eight bytes, the header of a leaf page,
                      // stay, so the page still looks like an index.
                      overwrite(f, std::uintmax_t(page - 1) * 4096 + 8, 4000, true);
                  },
                  "damaged: everything that could still be read was kept", 150, true, 999},
        StoreCase{"foreign_schema",
                  [](const fs::path& f) {
                      fs::remove(f);
                      // This is a sound SQLite file without the table prefs, so a check of the
                      // file's structure alone would not find anything wrong with it.
                      sql(f, "CREATE TABLE scores (who TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 1)");
                  },
                  "damaged: it was restored from the last good copy", 120, true, 999},
        StoreCase{"every_row_unusable",
                  [](const fs::path& f) { sql(f, "UPDATE prefs SET type = 'int', int_value = 99999999999"); },
                  "damaged: it was restored from the last good copy", 120, true, 999},
        StoreCase{"missing", [](const fs::path& f) { fs::remove(f); },
                  "missing: it was restored from the last good copy", 120, true, 999},
        StoreCase{"no_copy_either",
                  [](const fs::path& f) {
                      fs::remove(SqlitePreferences::last_good_copy_of(f));
                      // With the copy removed as well, there is no source left: the wallet starts
                      // at 0, but the new store must accept writes.
                      overwrite(f, 0, fs::file_size(f), true);
                  },
                  "damaged: nothing in it could be read, so a new save was started", 0, true, 999},
        StoreCase{"directory",
                  [](const fs::path& f) {
                      fs::remove(f);
                      fs::create_directory(f);
                  },
                  "Progress can't be saved: there is a folder where the save file should be", 120, false, 120},
        StoreCase{"fifo",
                  [](const fs::path& f) {
                      fs::remove(f);
                      // Opening a FIFO just for reading waits until someone opens the other end,
                      // so a store that tried it would hang here instead of giving its notice.
                      ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
                  },
                  "Progress can't be saved: there is something other than a file", 120, false, 120},
        StoreCase{"dangling_symlink",
                  [](const fs::path& f) {
                      fs::remove(f);
                      // The folder "gone" does not exist either, so the file can't come into being
                      // through the link.
                      fs::create_symlink(f.parent_path() / "gone" / "prefs.sqlite3", f);
                  },
                  "Progress can't be saved: the save file is a link to a file that does not exist", 120, false,
                  120},
        // SQLite still reads the store past a folder in the way of its shared memory.
        StoreCase{"folder_for_its_shared_memory",
                  [](const fs::path& f) { fs::create_directory(f.string() + "-shm"); },
                  "Progress can't be saved: there is a folder where the save's working file prefs.sqlite3-shm "
                  "should be",
                  150, false, 150},
        // A FIFO where SQLite looks for a journal would stop the game for good.
        StoreCase{"fifo_for_its_journal",
                  [](const fs::path& f) { ASSERT_EQ(::mkfifo((f.string() + "-journal").c_str(), 0600), 0); },
                  "Progress can't be saved: there is something other than a file where the save's working file "
                  "prefs.sqlite3-journal should be",
                  120, false, 120},
        StoreCase{"read_only", nullptr, "Progress can't be saved: the save file is read-only", 150, false, 150,
                  Limit::ReadOnly},
        StoreCase{"disk_full", nullptr, "Progress can't be saved: the disk is full", 150, false, 150,
                  Limit::DiskFull}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DamagedStore, APathTooLongForTheStoreIsSaidPlainly) {
    TempDir dir;
    // Each folder name stays below the usual limit of 255 bytes, so it is the length of the whole
    // path, more than 515 characters, that causes the refusal.
    const fs::path file = dir / std::string(250, 'a') / std::string(250, 'b') / "prefs.sqlite3";
    EngineLog log;
    engine::StringOut told;
    SqlitePreferences prefs(file, log, &told);
    prefs.set_int("COINS", 5);
    EXPECT_EQ(prefs.get_int("COINS"), 5) << "the run goes on in memory";
    const auto unsaved = prefs.take_unsaved();
    EXPECT_EQ(unsaved.keys, std::vector<std::string>{"COINS"});
    EXPECT_EQ(unsaved.why, "the save folder's path is too long");
    EXPECT_NE(told.str().find("Progress can't be saved: the save folder's path is too long"), std::string::npos);
}

TEST(StoredValues, AnIntegerOutsideThirtyTwoBitsOrNotAnIntegerReadsAsZeroWithAWarning) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 1);
    }
    // The rows go in past set_int, which takes an int and could not store them. 99999999999 is far
    // above the range, -2147483649 is one below its lowest value and 2147483647 is exactly the
    // highest; SQLite keeps 'lots' as text even in an integer column. The last good copy has none
    // of these keys, so no older value can step in.
    sql(file,
        "INSERT INTO prefs VALUES ('big', 'int', 99999999999, NULL);"
        "INSERT INTO prefs VALUES ('low', 'int', -2147483649, NULL);"
        "INSERT INTO prefs VALUES ('words', 'int', 'lots', NULL);"
        "INSERT INTO prefs VALUES ('edge', 'int', 2147483647, NULL);");
    EngineLog log;
    SqlitePreferences prefs(file, log);
    EXPECT_EQ(prefs.get_int("big"), 0);
    EXPECT_EQ(prefs.get_int("low"), 0);
    EXPECT_EQ(prefs.get_int("words"), 0);
    EXPECT_EQ(prefs.get_int("edge"), 2147483647);
    EXPECT_EQ(prefs.get_int("COINS"), 1);
    int warnings = 0;
    // Three of the four added rows are out of bounds; "edge" must not be warned about.
    for (const auto& l : log.unread()) warnings += l.warning && l.text.find("not a 32-bit whole number") != std::string::npos;
    EXPECT_EQ(warnings, 3);
}

TEST(StoredValues, AnUnusableRowTakesTheLastGoodCopysValueAndIsSavedAgain) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 120);
        prefs.set_string("SOUND", "false");
        prefs.set_int("Level1finished", 1);
    }
    // Breaks one value of each type and adds a key that the copy does not have, while
    // Level1finished stays whole. The x'00ff' is a blob where text belongs.
    sql(file,
        "UPDATE prefs SET int_value = 99999999999 WHERE key = 'COINS';"
        "UPDATE prefs SET text_value = x'00ff' WHERE key = 'SOUND';"
        "INSERT INTO prefs VALUES ('BOMBS', 'int', 'lots', NULL);");
    {
        EngineLog log;
        engine::StringOut told;
        SqlitePreferences prefs(file, log, &told);
        EXPECT_EQ(prefs.get_int("COINS"), 120);
        EXPECT_EQ(prefs.get_string("SOUND"), "false");
        EXPECT_EQ(prefs.get_int("BOMBS"), 0) << "the copy has none";
        EXPECT_EQ(prefs.get_int("Level1finished"), 1);
        EXPECT_TRUE(has_warning(log, "\"COINS\" is taken from the last good copy: 120"));
        EXPECT_TRUE(has_warning(log, "\"SOUND\" is taken from the last good copy: \"false\""));
        // Values taken from the copy are already written back when the constructor returns,
        // without waiting for the next change. The player is not told, only the log is.
        EXPECT_TRUE(prefs.all_saved());
        EXPECT_EQ(told.str(), "");
    }
    // The store itself holds the values again, not only this run's memory.
    fs::remove(SqlitePreferences::last_good_copy_of(file));
    EngineLog log;
    SqlitePreferences prefs(file, log);
    EXPECT_EQ(prefs.get_int("COINS"), 120);
    EXPECT_EQ(prefs.get_string("SOUND"), "false");
}

// A kill while the last good copy was being made, or between moving a damaged
// store aside and giving the repaired one its name.
TEST(StoredValues, WhatAKillLeftHalfDoneIsClearedOrFinishedAtTheNextStart) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    const std::string copy_in_making = SqlitePreferences::last_good_copy_of(file) + ".new";
    const std::string repaired = file.string() + ".new";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 120);
    }
    write_text(copy_in_making.c_str(), "half a copy");
    write_text((copy_in_making + "-journal").c_str(), "its journal");
    // This text is no database and the real store is in place, so the leftover is cleared away.
    // Further down the store itself lies under this name and nothing under its own, so there it
    // has to be taken over.
    write_text(repaired.c_str(), "half a repair");
    {
        EngineLog log;
        engine::StringOut told;
        SqlitePreferences prefs(file, log, &told);
        EXPECT_EQ(prefs.get_int("COINS"), 120);
        EXPECT_EQ(told.str(), "") << "nothing the player must hear";
    }
    for (const std::string& left : {copy_in_making, copy_in_making + "-journal", repaired})
        EXPECT_FALSE(fs::exists(left)) << left;

    // The repaired store was written whole; the damaged one is already aside.
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 150);
    }
    // Produces the state between the two renames: a whole store under the ".new" name and none
    // under the real one.
    fs::rename(file, repaired);
    engine::StringOut told;
    {
        EngineLog log;
        SqlitePreferences prefs(file, log, &told);
        EXPECT_EQ(prefs.get_int("COINS"), 150) << "not the last good copy's 120";
        EXPECT_TRUE(prefs.all_saved());
    }
    // The wording matters: it separates finishing the repair from restoring the last good copy,
    // which has a notice of its own.
    EXPECT_NE(told.str().find("Your saved progress was damaged: the repair that was under way when the game "
                              "stopped was finished"),
              std::string::npos)
        << told.str();
    EXPECT_FALSE(fs::exists(repaired));
}

TEST(StoredValues, AWriteThatFailedIsSavedWithTheNextOneThatSucceeds) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 1);
        // Another program holds the write lock for a moment.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        // An exclusive transaction holds the write lock until the ROLLBACK, so the next set_int
        // can't commit and its value stays in memory only.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        prefs.set_int("COINS", 2);
        const auto unsaved = prefs.take_unsaved();
        EXPECT_EQ(unsaved.keys, std::vector<std::string>{"COINS"});
        EXPECT_EQ(unsaved.why, "another program is using the save file");
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // Writes a different key on purpose: the commit has to bring the pending COINS along
        // without COINS being set again.
        prefs.set_int("Level1finished", 1);
        EXPECT_TRUE(prefs.take_unsaved().keys.empty());
        EXPECT_TRUE(prefs.all_saved());
    }
    EngineLog log;
    SqlitePreferences prefs(file, log);
    EXPECT_EQ(prefs.get_int("COINS"), 2);
    EXPECT_EQ(prefs.get_int("Level1finished"), 1);
}

// What another program reading the file sees of a key: the integer, or -1 for no row.
int on_disk(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    // A file that can't be opened gives -2, so it is not mistaken for an absent row. The
    // connection is read-only and can't change the rows it looks at.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -2;
    sqlite3_stmt* st = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, "SELECT int_value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
        // SQLITE_TRANSIENT has SQLite make its own copy of the key, so the binding does not depend
        // on the caller's string.
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// A frame holds its writes: a level won writes three keys, and they reach
// the disk together, in one commit, when the hold ends (before the frame is
// shown), rather than as three waits for the disk.
TEST(StoredValues, WritesHeldForAFrameAreOneCommitOnDiskWhenTheHoldEnds) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    const fs::path wal = file.string() + "-wal";
    EngineLog log;
    SqlitePreferences prefs(file, log);
    // The first commit may also bring the log file and its header into being. Getting that done
    // here lets the next write measure a plain commit.
    prefs.set_int("warm", 1);
    auto wal_size = [&] { return fs::exists(wal) ? fs::file_size(wal) : 0; };
    std::uintmax_t before = wal_size();
    prefs.set_int("COINS", 1);
    EXPECT_EQ(on_disk(file, "COINS"), 1) << "a write outside a hold is on disk at once";
    // The write-ahead log grows with each commit, so the growth caused by one key serves as the
    // measure for the held writes below.
    const std::uintmax_t one_commit = wal_size() - before;
    ASSERT_GT(one_commit, 0u);

    before = wal_size();
    {
        SqlitePreferences::Hold frame(prefs);
        // Holds nest. Releasing the inner one must not write anything, because the outer one is
        // still open; the writes after it are held as well.
        SqlitePreferences::Hold inner(prefs);  // a load inside the frame
        prefs.set_int("LevelNumber", 3);
        prefs.set_int("GAMECOINS", 150);
        inner.release();
        prefs.set_int("Level3finished", 1);
        // LevelNumber is set twice within the hold, and only the last value, 4, may reach the
        // disk.
        prefs.set_int("LevelNumber", 4);
        EXPECT_EQ(prefs.get_int("LevelNumber"), 4) << "reads come from memory at once";
        EXPECT_EQ(on_disk(file, "LevelNumber"), -1) << "nothing is on disk until the outermost hold ends";
        EXPECT_FALSE(prefs.all_saved());
        // Released by hand so the result can be checked inside the block. The destructors run
        // afterwards, and the size compared below shows that they did not commit again.
        frame.release();
        EXPECT_TRUE(prefs.all_saved());
        for (const auto& [key, value] : {std::pair{"LevelNumber", 4}, {"GAMECOINS", 150}, {"Level3finished", 1}})
            EXPECT_EQ(on_disk(file, key), value) << key;
    }
    // A commit logs each changed page once, however many of its rows changed. Three separate
    // commits would have made the log grow by about three times as much.
    EXPECT_EQ(wal_size() - before, one_commit) << "three keys, one commit";

    // A held frame that cannot be saved names every key it wrote.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        SqlitePreferences::Hold frame(prefs);
        prefs.set_int("COINS", 2);
        prefs.set_int("SCORE", 9);
        prefs.set_int("COINS", 3);
    }
    // Here the hold ends through its destructor, which tries to commit and fails. COINS was
    // written twice but is named once.
    EXPECT_EQ(prefs.take_unsaved().keys, (std::vector<std::string>{"COINS", "SCORE"}));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The next successful write carries the whole held frame with it, and COINS arrives with its
    // last value, 3.
    prefs.set_int("BOMBS", 1);
    EXPECT_TRUE(prefs.all_saved());
    EXPECT_EQ(on_disk(file, "COINS"), 3);
    EXPECT_EQ(on_disk(file, "SCORE"), 9);
}

TEST(StoredValues, AStoreDamagedWhileTheGameRunsIsSavedAgainFromMemory) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        for (int i = 0; i < 20; ++i) prefs.set_int("Level" + std::to_string(i) + "finished", 1);
    }
    EngineLog log;
    engine::StringOut told;
    SqlitePreferences prefs(file, log, &told);
    // The store is opened while it is still sound, so all twenty values are in memory before the
    // damage is done.
    ASSERT_EQ(prefs.get_int("Level3finished"), 1);
    // Another program writes, so the game's connection reads pages afresh, and
    // then the index page goes bad on the disk.
    sql(file, "PRAGMA user_version = 5");
    const int page = page_of(file, "sqlite_autoindex_prefs_1");
    ASSERT_GT(page, 1);
    overwrite(file, std::uintmax_t(page - 1) * 4096 + 8, 4000, true);

    // COINS is a new key, so SQLite has to add an entry to the index and runs into the damaged
    // page. The write must still succeed, by saving everything again from memory.
    prefs.set_int("COINS", 70);
    EXPECT_TRUE(prefs.take_unsaved().keys.empty()) << told.str();
    EXPECT_NE(told.str().find("Your saved progress was damaged: everything was saved again"), std::string::npos)
        << told.str();

    EngineLog next_log;
    engine::StringOut next_told;
    SqlitePreferences next(file, next_log, &next_told);
    EXPECT_EQ(next.get_int("COINS"), 70);
    // This key was not set during the run with the damage, so finding it shows that all the values
    // were saved again and not just the new one.
    EXPECT_EQ(next.get_int("Level19finished"), 1);
    EXPECT_EQ(next_told.str(), "") << "the store saved again is sound";
}

TEST(StoredValues, TheLastGoodCopyIsOneSoundFileTakenOnlyWhenSomethingChanged) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    const fs::path copy = SqlitePreferences::last_good_copy_of(file);
    EXPECT_EQ(copy.filename(), "prefs.last-good.sqlite3");
    EngineLog log;
    SqlitePreferences prefs(file, log);
    // Having nothing to copy counts as success, so a caller need not tell an empty store from one
    // already copied.
    EXPECT_TRUE(prefs.keep_last_good_copy());
    EXPECT_FALSE(fs::exists(copy)) << "nothing saved yet, nothing to copy";
    prefs.set_int("COINS", 7);
    ASSERT_TRUE(prefs.keep_last_good_copy());
    // The time of the last write stands for the copying itself: a second copy would change it even
    // with the same content.
    const auto first = fs::last_write_time(copy);
    EXPECT_TRUE(prefs.keep_last_good_copy());
    EXPECT_EQ(fs::last_write_time(copy), first) << "unchanged, so not copied again";
    // The copy has to be complete in one file. Rows still waiting in a log beside it would be lost
    // if that file alone were used for a restore.
    for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(copy.string() + side)) << side;

    // Read with SQLite directly, because SqlitePreferences could repair a poor copy while opening
    // it and so hide the trouble.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT int_value FROM prefs WHERE key = 'COINS'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 7);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// ---- salvage, row by row ----

// The table's leaf pages in rowid order, each with the rowids it holds, read
// from the file's bytes as SQLite lays out a table b-tree.
struct Leaf {
    std::uintmax_t offset = 0;  // of the page in the file
    // Runs in step with cells: rowids[i] is the row that starts at cells[i].
    std::vector<std::int64_t> rowids;
    std::vector<std::size_t> cells;  // offset of each cell in the file
};

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Reads SQLite's variable-length integer and moves "at" past it. Each byte gives seven bits,
// highest first, and its top bit says that more follow: 0x82 0x2c is 2 * 128 + 44 = 300. A ninth
// byte gives all eight bits, which makes 64 in all. Reading past the end throws, through at().
std::uint64_t varint(const std::string& b, std::size_t& at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 9; ++i) {
        const auto byte = static_cast<unsigned char>(b.at(at++));
        if (i == 8) return (v << 8) | byte;
        v = (v << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) return v;
    }
    return v;
}

// Reads a number stored highest byte first, as SQLite stores its fixed-size fields: 0x10 0x00
// gives 4096. Up to four bytes fit the result.
unsigned be(const std::string& b, std::size_t at, int bytes) {
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b.at(at + std::size_t(i)));
    return v;
}

// Walks down from a page and adds its leaves from left to right, which is rowid order. The page
// must belong to a sound table, so this has to run before any damage is done.
void leaves_below(const std::string& b, unsigned page_size, unsigned page, std::vector<Leaf>& out) {
    const std::size_t start = std::size_t(page - 1) * page_size;
    // Page 1 starts with the file's header of 100 bytes, so its page header comes later. The cell
    // offsets are still counted from the start of the page, which is why both positions are kept.
    const std::size_t head = start + (page == 1 ? 100 : 0);
    const unsigned kind = static_cast<unsigned char>(b.at(head));
    const unsigned cells = be(b, head + 3, 2);
    if (kind == 0x0d) {  // a leaf: payload size, rowid, payload
        Leaf leaf;
        leaf.offset = start;
        for (unsigned i = 0; i < cells; ++i) {
            // A leaf's header takes eight bytes; after it come two-byte cell offsets in key order,
            // whatever the order of the cells themselves within the page.
            std::size_t at = start + be(b, head + 8 + 2 * i, 2);
            leaf.cells.push_back(at);
            varint(b, at);
            leaf.rowids.push_back(static_cast<std::int64_t>(varint(b, at)));
        }
        out.push_back(leaf);
        return;
    }
    ASSERT_EQ(kind, 0x05u) << "page " << page << " is neither a leaf nor an inner page of a table";
    // An inner page has a header of twelve bytes, and each of its cells begins with the four-byte
    // number of a child page.
    for (unsigned i = 0; i < cells; ++i) leaves_below(b, page_size, be(b, start + be(b, head + 12 + 2 * i, 2), 4), out);
    // The child with the highest rowids is not among the cells but in the header at offset 8.
    // Visiting it last keeps the leaves in order.
    leaves_below(b, page_size, be(b, head + 8, 4), out);
}

std::vector<Leaf> leaves_of_prefs(const fs::path& file) {
    const std::string bytes = read_bytes(file);
    std::vector<Leaf> leaves;
    leaves_below(bytes, be(bytes, 16, 2), unsigned(page_of(file, "prefs")), leaves);
    return leaves;
}

// The lowest int can't be meant as a row number, counted from either end, so 0 and negative
// numbers stay free for real rows.
constexpr int kWholePage = std::numeric_limits<int>::min();

struct SalvageCase {
    const char* label;
    // The run {5000, 40} stands for the rowids 5000 to 5039; a second run leaves a gap after the
    // first.
    std::vector<std::pair<std::int64_t, int>> runs;  // rows: first rowid, how many
    std::vector<int> leaves;  // the damaged ones, counted from the first (from the last when negative)
    int cell = kWholePage;    // or only this row of each (from the last when negative)
};

// GoogleTest finds this by its name and prints the label when a case fails, in place of the raw
// bytes of the struct.
void PrintTo(const SalvageCase& c, std::ostream* os) { *os << c.label; }

class Salvage : public ::testing::TestWithParam<SalvageCase> {};

// Every row on a page that still reads is kept, and only those: the rows on
// either side of the damage, across gaps in the rowids, and the rest of a
// page whose one row is broken.
TEST_P(Salvage, EveryRowThatStillReadsIsKept) {
    const SalvageCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    // The table is built by hand so that the test can choose the rowids. The 300 dots in each row
    // let only about a dozen rows fit on a page, so 70 rows spread over several leaves.
    std::string rows = "BEGIN; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, int_value INTEGER,"
                       " text_value TEXT);";
    // Key and text both follow from the rowid: row 12 is "k12" with "12" and the dots. A kept row
    // can thus be checked from its key alone.
    for (const auto& [first, count] : c.runs)
        for (std::int64_t id = first; id < first + count; ++id)
            rows += "INSERT INTO prefs (rowid, key, type, text_value) VALUES (" + std::to_string(id) + ", 'k" +
                    std::to_string(id) + "', 'string', '" + std::to_string(id) + std::string(300, '.') + "');";
    sql(file, rows + "COMMIT;");
    // The map of pages is made while the file is sound; once damaged, a page no longer tells which
    // rows it held.
    const std::vector<Leaf> leaves = leaves_of_prefs(file);
    ASSERT_GE(leaves.size(), 4u) << "enough pages that damage can spare some";

    std::set<std::int64_t> lost;
    for (int n : c.leaves) {
        // A negative number counts from the end: with six leaves, -1 becomes 6 - 1 = 5, the last
        // one.
        const Leaf& leaf = leaves.at(std::size_t(n < 0 ? int(leaves.size()) + n : n));
        if (c.cell == kWholePage) {
            overwrite(file, leaf.offset, 4096, true);
            lost.insert(leaf.rowids.begin(), leaf.rowids.end());
        } else {
            // Rows are counted in the same way: -1 would be the last cell of the leaf and -2 is
            // the one before it.
            const std::size_t cell = std::size_t(c.cell < 0 ? int(leaf.cells.size()) + c.cell : c.cell);
            std::size_t at = leaf.cells.at(cell);
            const std::string bytes = read_bytes(file);
            varint(bytes, at);  // the payload's size
            varint(bytes, at);  // the rowid
            // The record's header says it is longer than the whole row.
            std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
            io.seekp(static_cast<std::streamoff>(at));
            // These two bytes read as 15 * 128 + 127 = 2047, far more than a row of some 320
            // bytes. The page's header and its other cells stay as they were, so only this row may
            // be lost.
            io.put(char(0x8f)).put(char(0x7f));
            lost.insert(leaf.rowids.at(cell));
        }
    }
    // What must survive is worked out from the map: each row of each leaf, less those the damage
    // took. Comparing whole sets shows a lost row as well as one that should not be there.
    std::set<std::string> expected;
    for (const Leaf& leaf : leaves)
        for (std::int64_t id : leaf.rowids)
            if (!lost.count(id)) expected.insert("k" + std::to_string(id));

    EngineLog log;
    SqlitePreferences prefs(file, log);
    std::set<std::string> kept;
    for (const auto& [key, e] : prefs.entries()) {
        kept.insert(key);
        EXPECT_EQ(e.s, key.substr(1) + std::string(300, '.')) << key;
    }
    EXPECT_EQ(kept, expected);
    bool counted = false;
    // The "; " before the number keeps a longer number from matching: "158 rows" would otherwise
    // pass for "58 rows".
    for (const auto& l : log.unread())
        counted |= l.text.find("; " + std::to_string(expected.size()) + " rows could still be read") != std::string::npos;
    EXPECT_TRUE(counted) << "the warning counts " << expected.size() << " rows";
}

// The places are varied because the damage can lie before, between or after sound rows. Reading
// from one end stops at the first broken page, so damage in two places also asks for the rows in
// between.
INSTANTIATE_TEST_SUITE_P(
    Pages, Salvage,
    ::testing::Values(SalvageCase{"first_leaf", {{1, 70}}, {0}},
                      SalvageCase{"a_middle_leaf", {{1, 70}}, {2}},
                      SalvageCase{"the_last_leaf", {{1, 70}}, {-1}},
                      SalvageCase{"two_leaves_apart", {{1, 90}}, {1, 4}},
                      SalvageCase{"two_leaves_side_by_side", {{1, 90}}, {2, 3}},
                      SalvageCase{"a_middle_and_the_last_leaf", {{1, 90}}, {2, -1}},
                      // The rows past a wide gap are found by the highest rowid.
                      SalvageCase{"a_gap_of_5000_after_the_damage", {{1, 40}, {5000, 40}}, {1}},
                      SalvageCase{"one_row_of_a_leaf", {{1, 70}}, {2}, 3},
                      SalvageCase{"the_first_row_of_a_leaf", {{1, 70}}, {2}, 0},
                      SalvageCase{"the_last_row_of_the_last_leaf", {{1, 70}}, {-1}, -2}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- on screen ----

std::vector<std::string> texts(const DrawList& list) {
    std::vector<std::string> out;
    for (const auto& item : list.items)
        if (item.kind == DrawItem::Kind::Text) out.push_back(item.text);
    return out;
}

// Puts the wrapped lines back together with single spaces, so a sentence can be searched for no
// matter where it was broken.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += (all.empty() ? "" : " ") + l;
    return all;
}

TEST(SaveNotice, ShowsOverTheGameForSomeSecondsOnceAndWrapsToTheScreen) {
    TempDir dir;
    // A folder in the place of the save file makes the store fail to open, which gives the engine
    // a notice to show.
    fs::create_directories(dir / "data" / "prefs.sqlite3");
    bankshot::testing::TestBackend backend;
    EngineOptions options;
    options.content_dir = BANKSHOT_CONTENT_DIR;
    options.data_dir = dir / "data";
    options.screen_width = 540;
    options.screen_height = 960;
    Engine engine(options, backend);
    std::vector<ContentError> errors;
    ASSERT_TRUE(engine.scenes().load_content(errors));
    ASSERT_TRUE(engine.scenes().load(1));
    engine.frame(1.0 / 60);

    DrawList list;
    engine.build_draw_list(list);
    const std::string shown = joined(texts(list));
    EXPECT_NE(shown.find("Progress can't be saved: there is a folder where the save file should be"), std::string::npos)
        << shown;
    // On top of everything, and inside the screen's width.
    const float half_width = list.camera_height * 540.0f / 960.0f / 2.0f;
    // What is drawn last lies on top, so the list is read from its end: first the notice's lines
    // of text, then the box drawn before them. A line's width is reckoned as 0.56 of the text size
    // per character.
    auto it = list.items.rbegin();
    std::size_t notice_lines = 0;
    for (; it != list.items.rend() && it->kind == DrawItem::Kind::Text; ++it, ++notice_lines)
        EXPECT_LE(float(it->text.size()) * it->text_size * 0.56f / 2.0f, half_width) << it->text;
    // At least two lines prove that the sentence was wrapped and did not just happen to fit.
    EXPECT_GE(notice_lines, 2u);
    ASSERT_NE(it, list.items.rend());
    EXPECT_EQ(it->shape, ShapeKind::RoundedRect) << "a box behind the words";
    EXPECT_LE(it->size.x / 2.0f, half_width);

    // 540 frames of 1/60 second make nine seconds, by which time the notice has to be gone.
    for (int i = 0; i < 60 * 9; ++i) engine.frame(1.0 / 60);
    engine.build_draw_list(list);
    EXPECT_EQ(joined(texts(list)).find("Progress can't be saved"), std::string::npos) << "gone after a few seconds";
    engine.prefs().set_int("COINS", 3);  // fails for the same reason: not told again
    engine.frame(1.0 / 60);
    engine.build_draw_list(list);
    EXPECT_EQ(joined(texts(list)).find("Progress can't be saved"), std::string::npos);
}

}  // namespace
}  // namespace bankshot::engine
