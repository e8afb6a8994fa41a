/*
 * Runs the preference store, the log, analytics, the headless sound record, the random source and
 * the ad settings parser, and checks what they return or leave on disk. Tests that need files make
 * their own temporary folder, and several end a block to destroy the writer before reading its
 * files back or opening them again. Analytics is built on a log, so one send reaches two unread
 * queues and, where paths are given, two files. The queue tests rely on drain handing over what
 * waits and leaving nothing behind.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/headless/headless_backend.hpp"
#include "engine/ad_settings.hpp"
#include "engine/analytics.hpp"
#include "engine/log.hpp"
#include "saves/prefs_sqlite.hpp"
#include "services/random.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::engine {
namespace {

namespace fs = std::filesystem;
using bankshot::testing::TempDir;

// A file that cannot be opened gives an empty list, just as an empty file does, so callers check
// the count or the contents. A last line without a newline still counts.
std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Looks through the unread lines without taking them, so it can be asked repeatedly, but a warning
// that was already drained is no longer seen.
bool has_warning(const EngineLog& log, const std::string& part) {
    for (auto& l : log.unread())
        if (l.warning && l.text.find(part) != std::string::npos) return true;
    return false;
}

// ---- preferences ----

TEST(Preferences, MissingKeysReadAsZeroAndEmpty) {
    EngineLog log;
    SqlitePreferences prefs({}, log);
    EXPECT_EQ(prefs.get_int("COINS"), 0);
    EXPECT_EQ(prefs.get_string("SOUND"), "");
    // Checked after the two reads, so it also shows that asking for a missing key does not create
    // it.
    EXPECT_TRUE(prefs.entries().empty());
}

TEST(Preferences, ValuesSurviveReopeningAndTypesReplaceEachOther) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite";
    // Quotes, a semicolon, a comment mark, a newline and a two-byte UTF-8 character: pasted into
    // SQL text these would change the statement, so they must travel as a bound value and come
    // back byte for byte.
    const std::string awkward = "it's \"quoted\"; DROP TABLE prefs; --\n\xc3\xa9";
    {
        EngineLog log;
        SqlitePreferences prefs(file, log);
        prefs.set_int("COINS", 50);
        prefs.set_int("COINS", 75);  // overwrite, not a second row
        // The lowest 32-bit value shows that neither the sign nor the width is lost on the way to
        // disk and back.
        prefs.set_int("min", std::numeric_limits<std::int32_t>::min());
        prefs.set_string("SOUND", "false");
        prefs.set_string("awkward'key;", awkward);
        prefs.set_string("swap", "text");
        prefs.set_int("swap", 3);  // an int replaces a string of the same key
        // A key holds one type at a time: after the int write the old "text" must be gone, and the
        // 3 is not turned into a string either.
        EXPECT_EQ(prefs.get_string("swap"), "");
        EXPECT_EQ(prefs.get_int("SOUND"), 0);  // a string key reads 0 as an int
        EXPECT_FALSE(has_warning(log, "preferences"));
    }
    // The first store was destroyed at the end of the block, so everything read from here on can
    // only come from the file.
    EngineLog log;
    SqlitePreferences prefs(file, log);
    EXPECT_EQ(prefs.get_int("COINS"), 75);
    EXPECT_EQ(prefs.get_int("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(prefs.get_string("SOUND"), "false");
    EXPECT_EQ(prefs.get_string("awkward'key;"), awkward);
    EXPECT_EQ(prefs.get_int("swap"), 3);
    EXPECT_EQ(prefs.get_string("swap"), "");
    // Seven writes leave five keys: COINS and swap were each written twice, and min, SOUND and the
    // awkward key once.
    EXPECT_EQ(prefs.entries().size(), 5u);
    EXPECT_FALSE(has_warning(log, "preferences"));
}

TEST(Preferences, WriteIsOnDiskBeforeTheCallReturns) {
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite";
    EngineLog log;
    SqlitePreferences prefs(file, log);
    prefs.set_int("Level3finished", 1);

    // A second connection, as another process would see it, while the store is still open.
    sqlite3* db = nullptr;
    // Opened read-only, so this connection cannot create the file or the table itself; both must
    // already be there.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, int_value FROM prefs WHERE key = 'Level3finished'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    // A row is visible to another connection only once its write is committed, so a write still
    // pending in the store would fail here.
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "int");
    EXPECT_EQ(sqlite3_column_int(st, 1), 1);
    // The column text belongs to the statement, so it is compared before this call. The statement
    // must also be finalized before its pointer is reused, and before the close, which refuses
    // while statements are open.
    sqlite3_finalize(st);
    // In write-ahead mode a reader can work while another connection holds the file open for
    // writing.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// ---- log and analytics ----

TEST(Log, FileGetsEveryLineWithWarningsMarkedAndDrainEmptiesTheBuffer) {
    TempDir dir;
    EngineLog log(dir / "bankshot.log");
    log.info("Level loaded");
    log.warning("no ad loaded");
    auto lines = log.drain();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].warning);
    EXPECT_TRUE(lines[1].warning);
    EXPECT_EQ(lines[1].text, "no ad loaded");
    EXPECT_TRUE(log.drain().empty());
    log.info("after");
    EXPECT_EQ(log.drain().size(), 1u);
    // The drain took lines from memory only, so the file still has all three. The log is still
    // open here, so they must have been written out already. The "warning: " mark is added in the
    // file; the queued text above has none.
    EXPECT_EQ(read_lines(dir / "bankshot.log"),
              (std::vector<std::string>{"Level loaded", "warning: no ad loaded", "after"}));
}

TEST(Analytics, EveryEventIsOneJsonLineAndALogLine) {
    TempDir dir;
    EngineLog log;
    double clock = 1.5;
    // The clock is captured by reference and asked at each send, so changing the variable between
    // sends gives the second event 2.25. The variable has to outlive the analytics object.
    FileAnalytics analytics(dir / "analytics.jsonl", log, [&] { return clock; });
    analytics.send("Level_Started7");
    clock = 2.25;
    analytics.send("Level_Completed7");

    const auto lines = read_lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    const auto first = nlohmann::json::parse(lines[0]);
    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(first["name"], "Level_Started7");
    EXPECT_DOUBLE_EQ(first["game_time"].get<double>(), 1.5);
    EXPECT_EQ(second["name"], "Level_Completed7");
    EXPECT_DOUBLE_EQ(second["game_time"].get<double>(), 2.25);
    // Wall time is the real clock, seconds since the epoch.
    EXPECT_GT(first["wall_time"].get<double>(), 1.6e9);
    // Equal times are allowed, because two sends in a row can fall on the same clock reading.
    EXPECT_GE(second["wall_time"].get<double>(), first["wall_time"].get<double>());

    // The queued log line carries the "analytics: " prefix, while the event queue below holds the
    // bare name.
    auto logged = log.drain();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].text, "analytics: Level_Started7");
    auto events = analytics.drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "Level_Completed7");
    EXPECT_TRUE(analytics.drain().empty());
}

TEST(Analytics, AppendsToAnExistingFile) {
    TempDir dir;
    EngineLog log;
    { FileAnalytics a(dir / "analytics.jsonl", log, [] { return 0.0; }); a.send("Logo_Screen"); }
    { FileAnalytics a(dir / "analytics.jsonl", log, [] { return 0.0; }); a.send("Start_Screen"); }
    // Each writer was destroyed before the next opened the same path; a second one that truncated
    // the file would leave one line.
    EXPECT_EQ(read_lines(dir / "analytics.jsonl").size(), 2u);
}

// ---- random ----

// Nobody drains a windowed session: only the newest lines and events wait
// for a reader, the older ones are dropped and counted.
TEST(Log, KeepsOnlyTheNewestUnreadLinesAndEvents) {
    // Taken from the log's queue but also used for the events below, so the test needs both queues
    // to have the same capacity.
    constexpr std::size_t kKept = UnreadQueue<LogLine>::kDefaultCapacity;
    EngineLog log;
    FileAnalytics analytics({}, log, nullptr);
    // Fifty more than fit: e0 to e49 are pushed out, leaving e50 at the front and e(kKept + 49) at
    // the back.
    for (std::size_t i = 0; i < kKept + 50; ++i) analytics.send(std::string("e").append(std::to_string(i)));
    // Each event also wrote its log line.
    EXPECT_EQ(log.unread().size(), kKept);
    EXPECT_EQ(log.dropped(), 50u);
    const auto lines = log.drain();
    ASSERT_EQ(lines.size(), kKept);
    EXPECT_EQ(lines.front().text, "analytics: e50");
    EXPECT_EQ(lines.back().text, "analytics: e" + std::to_string(kKept + 49));
    EXPECT_TRUE(log.drain().empty());

    const auto events = analytics.drain();
    ASSERT_EQ(events.size(), kKept);
    EXPECT_EQ(events.front().name, "e50");
    EXPECT_EQ(analytics.dropped(), 50u);
    analytics.send("after");
    EXPECT_EQ(analytics.drain().size(), 1u);
}

// A window with no script to read them: every load's lines and events go
// to the files only, rather than piling up to the cap in memory.
TEST(Log, ASessionWithNoReaderKeepsNothingUnreadButStillWritesTheFiles) {
    TempDir dir;
    EngineLog log(dir / "bankshot.log");
    FileAnalytics analytics(dir / "analytics.jsonl", log, nullptr);
    analytics.send("before");
    // Called with one event already waiting, so the checks below show that this also discards what
    // was kept so far, not just what comes later.
    log.stop_keeping_unread();
    analytics.stop_keeping_unread();
    EXPECT_TRUE(log.unread().empty());
    EXPECT_TRUE(analytics.unread().empty());
    for (int i = 0; i < 100; ++i) analytics.send(std::string("e").append(std::to_string(i)));
    EXPECT_TRUE(log.drain().empty());
    EXPECT_TRUE(analytics.drain().empty());
    // The 101 lines are "before" and the hundred sends after the queues were switched off.
    EXPECT_EQ(read_lines(dir / "analytics.jsonl").size(), 101u);
    EXPECT_EQ(read_lines(dir / "bankshot.log").size(), 101u);
}

// A headless soak plays sounds for hours: what the driver has read is let go,
// and with no reader only the newest wait.
TEST(HeadlessSounds, KeepOnlyWhatHasNotBeenReadAndTheNewestWhenNobodyReads) {
    headless::HeadlessBackend backend;
    for (int win = 0; win < 5000; ++win) {
        backend.play_sound("win1", 1.0f, false);
        backend.play_sound("coin", 0.5f, false);
        // Reads once every ten rounds: two sounds a round make the 20 expected below. The last
        // round, 4999, also ends in 9, so the loop finishes with nothing waiting.
        if (win % 10 != 9) continue;
        const auto read = backend.drain_sounds();
        ASSERT_EQ(read.size(), 20u);
        EXPECT_EQ(read.back().name, "coin");
        EXPECT_EQ(read.back().volume, 0.5f);
        ASSERT_TRUE(backend.sounds().empty()) << "after " << win + 1 << " wins";
    }
    backend.play_sound("after", 1.0f, true);
    ASSERT_EQ(backend.sounds().size(), 1u);
    EXPECT_TRUE(backend.sounds().front().loop);
    // Empties the record so that the overflow count below starts from zero.
    backend.drain_sounds();

    constexpr std::size_t kKept = UnreadQueue<headless::PlayedSound>::kDefaultCapacity;
    // Thirty more than fit, so s0 to s29 are dropped and s30 becomes the oldest one kept.
    for (std::size_t i = 0; i < kKept + 30; ++i) backend.play_sound(std::string("s").append(std::to_string(i)), 1.0f, false);
    EXPECT_EQ(backend.sounds().size(), kKept);
    const auto newest = backend.drain_sounds();
    ASSERT_EQ(newest.size(), kKept);
    EXPECT_EQ(newest.front().name, "s30");
    EXPECT_EQ(newest.back().name, std::string("s").append(std::to_string(kKept + 29)));
}

TEST(Log, TheLogAndTheAnalyticsFileRotateAtTheirSizeKeepingOnePreviousFile) {
    TempDir dir;
    constexpr std::uintmax_t kLimit = 200;
    {
        EngineLog log(dir / "bankshot.log", false, kLimit);
        FileAnalytics analytics(dir / "analytics.jsonl", log, nullptr, kLimit);
        // In the log these lines take 18 or 19 bytes with their newline, about 750 in all, so a
        // 200-byte limit is passed several times. That is what makes the check for a missing ".2"
        // file meaningful.
        for (int i = 0; i < 40; ++i) analytics.send("event" + std::to_string(i));
    }
    for (const char* name : {"bankshot.log", "analytics.jsonl"}) {
        SCOPED_TRACE(name);
        const fs::path current = dir / name;
        const fs::path previous = dir / (std::string(name) + ".1");
        ASSERT_TRUE(fs::exists(previous));
        EXPECT_LE(fs::file_size(current), kLimit);
        EXPECT_LE(fs::file_size(previous), kLimit);
        EXPECT_FALSE(fs::exists(dir / (std::string(name) + ".2")));
        // The newest line closes the current file; the previous file ends just before its first line.
        const auto now = read_lines(current);
        const auto before = read_lines(previous);
        ASSERT_FALSE(now.empty());
        ASSERT_FALSE(before.empty());
        EXPECT_NE(now.back().find("event39"), std::string::npos) << now.back();
        // Finds the event's number in either format: stoi stops at the first character that is not
        // a digit, so the rest of a JSON line does no harm.
        const auto number = [](const std::string& line) {
            const auto at = line.find("event");
            return std::stoi(line.substr(at + 5));
        };
        // If the previous file ends with event N, the current one must begin with N + 1: no line
        // is lost or written twice at the change of files.
        EXPECT_EQ(number(before.back()) + 1, number(now.front()));
    }
    // A run that starts on a nearly full file counts what is already there.
    const auto before = fs::file_size(dir / "bankshot.log");
    {
        // The new line has 37 characters and only ten bytes are left, so it must start a fresh
        // file. A size count that began at zero would append it to the old lines instead.
        EngineLog log(dir / "bankshot.log", false, before + 10);
        log.info("a line longer than the ten bytes left");
    }
    EXPECT_EQ(read_lines(dir / "bankshot.log"), (std::vector<std::string>{"a line longer than the ten bytes left"}));
}

TEST(Random, SameSeedRepeatsAndRangesHoldTheirEnds) {
    SeededRandom a(42), b(42);
    bool saw_min = false, saw_top = false;
    for (int i = 0; i < 2000; ++i) {
        // The top end is excluded, so the five possible values are -2 to 2. Both generators must
        // be asked once per round to stay in step.
        const int x = a.range_int(-2, 3);
        EXPECT_EQ(x, b.range_int(-2, 3));
        EXPECT_GE(x, -2);
        EXPECT_LT(x, 3);
        saw_min |= x == -2;
        saw_top |= x == 2;
    }
    EXPECT_TRUE(saw_min && saw_top);
    // An empty range, or one whose top lies below its bottom, gives the lower bound.
    EXPECT_EQ(a.range_int(5, 5), 5);
    EXPECT_EQ(a.range_int(5, 1), 5);
    EXPECT_EQ(a.range_float(2.0f, 2.0f), 2.0f);
    for (int i = 0; i < 1000; ++i) {
        const float f = a.range_float(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        // Unlike the int range, the float range may return its top end.
        EXPECT_LE(f, 1.0f);
    }
}

// ---- ad settings ----

struct AdCase {
    const char* text;
    // When false, the three expected values after it are not looked at; when true, error_part is
    // not.
    bool ok;
    bool primary;
    bool secondary;
    double delay;
    const char* error_part;
};

class AdSettingsParse : public ::testing::TestWithParam<AdCase> {};

TEST_P(AdSettingsParse, Table) {
    const AdCase& c = GetParam();
    // The base values differ from each other so that a setting left out of the text can be
    // recognised: "delay=0" must keep primary on and secondary off while the delay drops from 2.0
    // to 0.
    AdSettings base;
    base.primary_fill = true;
    base.secondary_fill = false;
    base.load_delay = 2.0;
    std::string error;
    auto parsed = AdSettings::parse(c.text, base, &error);
    // Stops the test on a mismatch, since the checks below read through the parsed value.
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text << " -> " << error;
    if (c.ok) {
        EXPECT_EQ(parsed->primary_fill, c.primary) << c.text;
        EXPECT_EQ(parsed->secondary_fill, c.secondary) << c.text;
        EXPECT_DOUBLE_EQ(parsed->load_delay, c.delay) << c.text;
    } else {
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << " -> " << error;
    }
}

// The rows include spaces around a comma, settings in either order, a number with trailing
// letters, and a key without a value. Each refused row names a piece of the message it must
// produce.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdSettingsParse,
    ::testing::Values(AdCase{"primary=nofill,secondary=fill,delay=0.5", true, false, true, 0.5, ""},
                      AdCase{"delay=0", true, true, false, 0.0, ""},               // others kept from base
                      AdCase{"secondary=fill , primary=fill", true, true, true, 2.0, ""},
                      AdCase{"primary=maybe", false, false, false, 0, "fill or nofill"},
                      AdCase{"delay=-1", false, false, false, 0, "delay"},
                      AdCase{"delay=1s", false, false, false, 0, "delay"},
                      AdCase{"colour=red", false, false, false, 0, "unknown setting \"colour\""},
                      AdCase{"primary", false, false, false, 0, "key=value"},
                      AdCase{"", false, false, false, 0, "empty"}));

}  // namespace
}  // namespace bankshot::engine
