// Whole files and text out without streams: every byte back as written, and
// a failure said as one, with errno telling why.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/file_io.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::engine {
namespace {

using bankshot::testing::TempDir;

// Success and failure are told apart by the result itself, and errno is checked right after the
// failing call, before another call can change it.
TEST(FileIo, WholeFilesComeBackByteForByteAndFailuresSayWhy) {
    TempDir dir;
    // Longer than one read, with a NUL and line ends kept as they are.
    std::string bytes(40000, 'x');
    // A NUL this early would cut the text to five bytes if any step treated it as a C string, and
    // the carriage return further down would change under any line-end translation.
    bytes[5] = '\0';
    bytes[17000] = '\r';
    bytes.back() = '\n';
    ASSERT_TRUE(write_file(dir / "a.bin", bytes));
    EXPECT_EQ(read_file(dir / "a.bin"), bytes);
    // The second write is shorter than the first, so a file opened without truncation would still
    // hold 40000 bytes, with only the first five changed.
    ASSERT_TRUE(write_file(dir / "a.bin", "short"));
    EXPECT_EQ(read_file(dir / "a.bin"), "short") << "written anew, not over the old bytes";

    // Successful calls need not reset errno, so it is cleared first: the ENOENT below can then
    // only come from the read.
    errno = 0;
    EXPECT_FALSE(read_file(dir / "missing"));
    EXPECT_EQ(errno, ENOENT);
    // Linux lets a directory be opened for reading and refuses only the read itself, so a check of
    // the open alone would miss this.
    EXPECT_FALSE(read_file(dir.path())) << "a directory reads as no file";
    errno = 0;
    // The parent "no" is absent, and write_file does not make it.
    EXPECT_FALSE(write_file(dir / "no" / "a.bin", "x"));
    EXPECT_EQ(errno, ENOENT);
    // A full disk: the bytes never land, and that must not pass as saved.
    errno = 0;
    // Opening /dev/full succeeds and writes to it fail with ENOSPC. With buffering, that failure
    // may show up only at the flush or close, so those results count too.
    EXPECT_FALSE(write_file("/dev/full", bytes));
    EXPECT_EQ(errno, ENOSPC);
}

TEST(FileIo, FileOutAddsToAFileOrStartsItAfresh) {
    TempDir dir;
    FileOut out;
    // With true, open keeps what the file holds and creates it when missing; with false, it
    // empties the file first.
    ASSERT_TRUE(out.open(dir / "log", true));
    out.write("one\n");
    // Flushed as written: a reader sees the line before the file is closed.
    EXPECT_EQ(read_file(dir / "log"), "one\n");
    ASSERT_TRUE(out.close());
    ASSERT_TRUE(out.open(dir / "log", true));
    out.write("two\n");
    EXPECT_EQ(read_file(dir / "log"), "one\ntwo\n");
    // The log is still open here: open on a FileOut in use must let go of the old file and start
    // on the new one.
    ASSERT_TRUE(out.open(dir / "log", false));
    out.write("three\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(read_file(dir / "log"), "three\n");

    EXPECT_FALSE(out.open(dir / "no" / "log", true));
    // The same object is used again straight after a failed open. Opening the full device works,
    // so the loss can only show later.
    ASSERT_TRUE(out.open("/dev/full", true));
    out.write("lost");
    // The result of write is not looked at, so close has to remember that an earlier write failed.
    EXPECT_FALSE(out.close());
}

TEST(FileIo, WordsSplitAtBlanksAndLineEnds) {
    // Runs of blanks count as one separator, and those at either end yield no empty words.
    EXPECT_EQ(split_words("  replay\tversion=1 \r\n seed=2\v\f"),
              (std::vector<std::string>{"replay", "version=1", "seed=2"}));
    EXPECT_TRUE(split_words(" \t\n").empty());
    EXPECT_EQ(split_words("one"), (std::vector<std::string>{"one"}));
}

TEST(FileIo, DecimalsAreReadWholeOrNotAtAll) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Several refused texts, such as " 1", "+1", "0x10" and "inf", are ones strtod would accept.
    // "1e" and "2s" start with a good number but have text left over, and 1e999 is beyond the
    // range of a double.
    for (const Case& c : {Case{"0", true, 0.0}, Case{"-150", true, -150.0}, Case{"0.2", true, 0.2},
                          Case{"-.5", true, -0.5}, Case{"5.", true, 5.0}, Case{"1.5e3", true, 1500.0},
                          Case{"2E-2", true, 0.02}, Case{"", false, 0}, Case{"-", false, 0}, Case{".", false, 0},
                          Case{"+1", false, 0}, Case{" 1", false, 0}, Case{"1 ", false, 0}, Case{"1e", false, 0},
                          Case{"0x10", false, 0}, Case{"1,5", false, 0}, Case{"inf", false, 0},
                          Case{"nan", false, 0}, Case{"1e999", false, 0}, Case{"2s", false, 0}}) {
        // No case expects -1, so finding it afterwards proves that a refused text wrote nothing.
        double v = -1.0;
        EXPECT_EQ(read_decimal(c.text, v), c.ok) << c.text;
        // Compared exactly, not nearly: "0.2" must give the very double that the literal 0.2
        // gives.
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, -1.0) << c.text << " leaves the number alone";
    }
}

}  // namespace
}  // namespace bankshot::engine
