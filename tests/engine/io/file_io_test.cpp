// Whole files and text out without streams: every byte back as written, and
// a failure said as one, with errno telling why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_io.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::engine {
namespace {

using bankshot::testing::TempDir;

TEST(FileIo, WholeFilesComeBackByteForByteAndFailuresSayWhy) {
    TempDir dir;
    // Longer than one read, with a NUL and line ends kept as they are.
    std::string bytes(40000, 'x');
    // A NUL this early would cut the text to five bytes if either function took its length as a C
    // string's; comparing the whole std::string shows that.
    bytes[5] = '\0';
    bytes[17000] = '\r';
    bytes.back() = '\n';
    ASSERT_TRUE(write_file(dir / "a.bin", bytes));
    EXPECT_EQ(read_file(dir / "a.bin"), bytes);
    // The second write is shorter on purpose: without emptying the file first, 39995 of the old
    // bytes would still follow "short".
    ASSERT_TRUE(write_file(dir / "a.bin", "short"));
    EXPECT_EQ(read_file(dir / "a.bin"), "short") << "written anew, not over the old bytes";

    // A call that succeeds need not reset errno, so it is cleared first; the ENOENT below can then
    // only come from this read.
    errno = 0;
    EXPECT_FALSE(read_file(dir / "missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(read_file(dir.path())) << "a directory reads as no file";
    errno = 0;
    EXPECT_FALSE(write_file(dir / "no" / "a.bin", "x"));
    EXPECT_EQ(errno, ENOENT);
    // A full disk: the bytes never land, and that must not pass as saved.
    errno = 0;
    // Linux lets /dev/full be opened and fails each write to it with ENOSPC, so the error has to
    // be picked up while writing or flushing, not at the open.
    EXPECT_FALSE(write_file("/dev/full", bytes));
    EXPECT_EQ(errno, ENOSPC);
}

// The second argument of open chooses between adding to the end (true) and emptying the file
// (false). One FileOut is used throughout, so it must also open again after a close.
TEST(FileIo, FileOutAddsToAFileOrStartsItAfresh) {
    TempDir dir;
    FileOut out;
    ASSERT_TRUE(out.open(dir / "log", true));
    out.write("one\n");
    // Flushed as written: a reader sees the line before the file is closed.
    EXPECT_EQ(read_file(dir / "log"), "one\n");
    ASSERT_TRUE(out.close());
    ASSERT_TRUE(out.open(dir / "log", true));
    out.write("two\n");
    EXPECT_EQ(read_file(dir / "log"), "one\ntwo\n");
    // No close comes before this open: the object still holds the log from the append above and
    // has to let go of it itself.
    ASSERT_TRUE(out.open(dir / "log", false));
    out.write("three\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(read_file(dir / "log"), "three\n");

    EXPECT_FALSE(out.open(dir / "no" / "log", true));
    ASSERT_TRUE(out.open("/dev/full", true));
    out.write("lost");
    // The result of the write is not looked at here; close is where a caller learns that bytes
    // were lost.
    EXPECT_FALSE(out.close());
}

TEST(FileIo, WordsSplitAtBlanksAndLineEnds) {
    // Blanks of mixed kinds in a row make one gap, so " \r\n " yields no empty words, and neither
    // do the blanks at either end.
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
    // Digits on one side of the point are enough ("-.5", "5."), but a sign, a point or an exponent
    // without digits is refused. So are a leading plus, blanks on either side, hexadecimal, words
    // such as "inf", and 1e999, which is too large for a double.
    for (const Case& c : {Case{"0", true, 0.0}, Case{"-150", true, -150.0}, Case{"0.2", true, 0.2},
                          Case{"-.5", true, -0.5}, Case{"5.", true, 5.0}, Case{"1.5e3", true, 1500.0},
                          Case{"2E-2", true, 0.02}, Case{"", false, 0}, Case{"-", false, 0}, Case{".", false, 0},
                          Case{"+1", false, 0}, Case{" 1", false, 0}, Case{"1 ", false, 0}, Case{"1e", false, 0},
                          Case{"0x10", false, 0}, Case{"1,5", false, 0}, Case{"inf", false, 0},
                          Case{"nan", false, 0}, Case{"1e999", false, 0}, Case{"2s", false, 0}}) {
        // No accepted case has the value -1, so this start value shows both a success that stored
        // nothing and a failure that stored something.
        double v = -1.0;
        EXPECT_EQ(read_decimal(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, -1.0) << c.text << " leaves the number alone";
    }
}

// The game's paths were std::filesystem paths, and the names it prints and
// the files it finds must stay the same: each helper agrees with the library.
TEST(FileIo, PathsAreJoinedAndTakenApartAsTheLibraryDoes) {
    namespace fs = std::filesystem;
    // The edge cases are where the library's rules surprise: "a/b/" has the parent "a/b" and an
    // empty file name, ".hidden" is all stem and no extension, "x." has the extension ".", and
    // "a/.." normalises to ".".
    const std::vector<std::string> paths = {"",         "a",          "/",          "/a",          "a/b.json",
                                            "a/b/",     "a//b",       "/a/b/c.d.e", ".hidden",     "a/.hidden",
                                            "a/..",     "..",         ".",          "a/./b/../c",  "/usr/bin/../share/x",
                                            "../a/../b", "/../a",     "a/b/.",      "x.",          "dir.d/file"};
    for (const std::string& p : paths) {
        SCOPED_TRACE("path \"" + p + "\"");
        const fs::path f(p);
        EXPECT_EQ(parent_path(p), f.parent_path().string());
        EXPECT_EQ(file_name(p), f.filename().string());
        EXPECT_EQ(file_stem(p), f.stem().string());
        EXPECT_EQ(file_extension(p), f.extension().string());
        EXPECT_EQ(normal_path(p), f.lexically_normal().string());
        // An absolute right side replaces the left one, so "a" with "/abs" is "/abs"; "../up" is
        // appended without being resolved, giving "a/../up".
        for (const char* name : {"n", "n.json", "/abs", "../up"})
            EXPECT_EQ(join_path(p, name), (f / name).string()) << "joined with " << name;
    }
}

TEST(FileIo, DirectoriesAreMadeOrRefusedWithTheLibrarysReason) {
    namespace fs = std::filesystem;
    TempDir dir;
    ASSERT_TRUE(write_file(dir / "file", "x"));
    fs::create_directory(dir / "there");
    const std::string root = dir.path().string() + "/";
    // An error of 0 means the directory is there afterwards, whether made or found. The name of
    // 300 letters passes the usual limit of 255 bytes for one name.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {root + "there", 0},
        {root + "new/a/b", 0},
        {root + "trailing/", 0},
        {root + "there/./dot/../up", 0},
        {root + "file", ENOTDIR},
        {root + "file/below/deeper", ENOTDIR},
        {root + std::string(300, 'n'), ENAMETOOLONG},
        {"", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::error_code library;
        fs::create_directories(c.path, library);
        // Run second on a path the library may already have made: both
        // sides must then also agree that it is there.
        EXPECT_EQ(make_directories(c.path), c.error);
        EXPECT_EQ(library.value(), c.error);
        if (c.error == 0) {
            EXPECT_TRUE(is_directory(c.path));
        }
    }
    EXPECT_EQ(make_directories(root + "fresh/one/two"), 0) << "made here, not by the library";
    EXPECT_TRUE(is_directory(root + "fresh/one/two"));
    EXPECT_FALSE(is_directory(root + "file"));
    EXPECT_TRUE(is_regular_file(root + "file"));
    EXPECT_EQ(file_size(root + "file"), 1u);
    EXPECT_FALSE(file_size(root + "there"));
    EXPECT_TRUE(same_file(root + "there", root + "there/../there"));
    EXPECT_FALSE(same_file(root + "there", root + "file"));
}

TEST(FileIo, DirectoriesListTheirNamesAndFilesMoveOrGo) {
    TempDir dir;
    const std::string root = dir.path().string();
    // Starting at -1 proves that list_directory sets the error to 0 on success instead of leaving
    // it untouched.
    int error = -1;
    EXPECT_TRUE(list_directory(root, error).empty());
    EXPECT_EQ(error, 0) << "an empty directory is no error";
    ASSERT_TRUE(write_file(join_path(root, "b.json"), "{}"));
    ASSERT_EQ(make_directories(join_path(root, "sub")), 0);
    auto names = list_directory(root, error);
    // Directory entries come in no fixed order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.json", "sub"}));
    EXPECT_TRUE(list_directory(join_path(root, "missing"), error).empty());
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(list_directory(join_path(root, "b.json"), error).empty());
    EXPECT_EQ(error, ENOTDIR);

    EXPECT_EQ(rename_path(join_path(root, "b.json"), join_path(root, "c.json")), 0);
    EXPECT_TRUE(path_exists(join_path(root, "c.json")));
    EXPECT_FALSE(path_exists(join_path(root, "b.json")));
    EXPECT_EQ(rename_path(join_path(root, "b.json"), join_path(root, "d.json")), ENOENT);
    EXPECT_EQ(remove_path(join_path(root, "c.json")), 0);
    EXPECT_EQ(remove_path(join_path(root, "c.json")), 0) << "nothing there is nothing to remove";
    ASSERT_TRUE(write_file(join_path(root, "sub/x"), "x"));
    // Removal does not go into folders: one that still holds a file is refused and stays.
    EXPECT_EQ(remove_path(join_path(root, "sub")), ENOTEMPTY);

    EXPECT_EQ(read_link("/proc/self/exe"), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(read_link(root), "") << "no link";
    EXPECT_EQ(absolute_path("/a/b"), "/a/b");
    EXPECT_EQ(absolute_path("rel"), (std::filesystem::current_path() / "rel").string());
}

}  // namespace
}  // namespace bankshot::engine
