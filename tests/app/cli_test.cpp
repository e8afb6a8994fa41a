// The program's command line: options, exit codes, the content check and
// what a script run prints and leaves in the data directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <tuple>

#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

// Names are searched for one at a time as plain substrings, so this proves that each option is
// present but not its row, value or order. TheReadmeAndTheManPageListTheOptionsOfTheHelp compares
// those.
TEST(CommandLine, HelpListsEveryOptionAndVersionPrintsTheName) {
    const RunResult help = run_bankshot({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* option : {"--headless", "--script", "--scene", "--data-dir", "--content", "--seed", "--verbose",
                               "--check-content", "--ads", "--window", "--fullscreen", "--screenshot", "--after",
                               "--record", "--watch", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Both defaults of --window: the window's and the headless screen's.
    EXPECT_NE(help.out.find("window size (default 540x960); headless, the screen size\n"
                            "                        (default 1080x1920)"),
              std::string::npos)
        << help.out;

    const RunResult version = run_bankshot({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // "bankshot " and a version of the form 1.2.3.
    ASSERT_EQ(version.out.rfind("bankshot ", 0), 0u) << version.out;
    // "bankshot " is nine characters and the assertion above has proved that the output begins
    // with it, so the substr cannot throw and what is left is the number and its newline.
    const std::string number = version.out.substr(9);
    int dots = 0;
    // The loop stops one short of the end because the last character is the newline checked below.
    // For "1.2.3\n" it visits five characters and counts two dots. Writing i + 1 < size() also
    // keeps an empty string from wrapping around, as size() - 1 would, and the cast is needed
    // because isdigit is undefined for a negative char.
    for (std::size_t i = 0; i + 1 < number.size(); ++i) {
        if (number[i] == '.') ++dots;
        else EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(number[i]))) << version.out;
    }
    EXPECT_EQ(dots, 2) << version.out;
    EXPECT_EQ(number.back(), '\n');
}

// One bad command line and a piece of the message it must print. The message is matched as a
// substring, so a case may give just the part that matters to it.
struct UsageCase {
    std::vector<std::string> args;
    const char* in_message;
};

// The body is empty because the fixture only ties the parameter type to the suite. Each case
// builds its own state inside the test.
class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Runs one bad command line in a fresh directory. A usage mistake must give code 2, a reason on
// standard error and nothing on standard output, so that a reader of the output never takes the
// message for a reply.
TEST_P(UsageErrors, ExitWithCodeTwoAndSayWhy) {
    TempDir dir;
    // A plain file for the cases that use it as if it were a directory. The stream is a temporary,
    // so it is closed and the byte written at the end of this statement, before the program runs.
    std::ofstream(dir / "a-file") << "x";
    std::vector<std::string> args;
    // Taken by copy because the parameter is const and the "@" is rewritten in place. Only a
    // leading "@" counts: "@/x.png" becomes the directory followed by "/x.png", and "@" alone
    // becomes the directory itself.
    for (auto a : GetParam().args) {
        // "@" stands for the temporary directory.
        if (a.rfind("@", 0) == 0) a = (dir.path().string() + a.substr(1));
        args.push_back(a);
    }
    // Keeps the run's data inside the temporary directory. A case that tests --data-dir must keep
    // its own value alone, since giving an option twice can be a mistake of its own, as the
    // message table below shows for --scene.
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end()) {
        args.push_back("--data-dir");
        args.push_back((dir / "data").string());
    }
    const RunResult r = run_bankshot(args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().in_message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// The numeric cases sit just outside their ranges: 2147483648 is one more than the largest 32-bit
// int and 18446744073709551616 one more than the largest 64-bit unsigned value, so a parser that
// wraps or clamps would let them through. The name of 300 letters is longer than the 255 bytes
// that common file systems allow for one path component, which brings out the system's "File name
// too long".
INSTANTIATE_TEST_SUITE_P(
    Options, UsageErrors,
    ::testing::Values(UsageCase{{"--window", "540"}, "--window"},
                      UsageCase{{"--window", "10x10"}, "--window"},
                      UsageCase{{"--seed", "abc"}, "--seed"},
                      UsageCase{{"--scene", "-1"}, "--scene must be a build index, a whole number from 0 to 2147483647, not \"-1\""},
                      UsageCase{{"--scene", "2147483648"}, "--scene must be a build index"},
                      UsageCase{{"--seed", "18446744073709551616"}, "--seed must be a whole number from 0 to 18446744073709551615"},
                      UsageCase{{"--seed", "-1"}, "--seed must be a whole number"},
                      UsageCase{{"--headless", "--data-dir", ""}, "--data-dir needs DIR, not an empty value"},
                      UsageCase{{"--after", "2"}, "--screenshot"},
                      UsageCase{{"--headless", "--screenshot", "@/x.png"}, "--headless"},
                      UsageCase{{"--ads", "primary=maybe"}, "fill or nofill"},
                      UsageCase{{"--no-such-option"}, "--no-such-option"},
                      UsageCase{{"--headless", "--watch"}, "--watch"},
                      UsageCase{{"--headless", "--script", "@/missing.txt"}, "missing.txt"},
                      UsageCase{{"--headless", "--script", "@"}, "directory"},
                      UsageCase{{"--headless", "--content", "@/nowhere"}, "content"},
                      UsageCase{{"--headless", "--record", "@/r.txt"}, "--record"},
                      // The reason is the system's own, as a player's shell would say it.
                      UsageCase{{"--headless", "--data-dir", "@/a-file/sub"}, "/a-file/sub: Not a directory"},
                      UsageCase{{"--headless", "--data-dir", "@/a-file"}, "/a-file: Not a directory"},
                      UsageCase{{"--headless", "--data-dir", "@/" + std::string(300, 'd') + "/sub"},
                                "/sub: File name too long"}));

// A data directory the player may not write: where it cannot be made, and
// where it is but cannot take a file. Root may write anywhere, so a root
// run plays the player as nobody.
TEST(CommandLine, ADataDirectoryThePlayerMayNotWriteIsRefusedWithTheReason) {
    // Handed to run_bankshot as its last argument. It stays empty for an ordinary user, whom the
    // directory modes set below already stop.
    std::string as_player;
    if (::geteuid() == 0) {
        // Permission bits do not hold root back, so without setpriv a root run could not see the
        // refusal at all. The test is then skipped, not failed.
        if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv to drop root with";
        // The supplementary groups are cleared as well, because changing only the user and group
        // ids would leave root's other groups in force for the permission checks.
        as_player = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    TempDir dir;
    // Mode 0711: other users may pass through the temporary directory but not list it. Without the
    // execute bits the nobody user would be stopped here and would never get as far as "locked".
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(dir / "locked");
    // Mode 0555: everybody may read and enter, nobody may write. The owner's write bit is off too,
    // so the refusal also comes when the test runs as the ordinary user who owns the directory.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
    for (const std::string name : {"locked/sub", "locked"}) {
        const std::string data = (dir / name).string();
        // The content directory is given explicitly and is a good one, so the data directory is
        // the only thing left to refuse.
        const RunResult r = run_bankshot({"--headless", "--content", BANKSHOT_CONTENT_DIR, "--data-dir", data}, "",
                                         as_player);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        // The whole of standard error is compared, so a second message or a different path
        // spelling fails the test as well.
        EXPECT_EQ(r.err, "bankshot: cannot write to the data directory " + data + ": Permission denied\n");
    }
}

// The options as the help lists them: name, value (or ""), short letter.
using OptionList = std::vector<std::tuple<std::string, std::string, std::string>>;

// Reads one tuple from each help line that starts an option; wrapped description lines are
// indented further than two spaces and do not match. A row "  --seed N  ..." gives {"seed", "N",
// ""} and "  -h, --help  ..." gives {"help", "", "h"}.
OptionList options_in_help(const std::string& help) {
    OptionList out;
    // Groups are letter, name and value in the order of the text, while the tuple wants name,
    // value, letter, hence m[2], m[3], m[1] below. A value must follow after exactly one space and
    // begin with a capital; a description set off by two or more spaces is therefore not taken for
    // one. A group that took no part converts to an empty string.
    const std::regex row(R"(^  (?:-([a-z]), )?--([a-z-]+)(?: ([A-Z]\S*))? )");
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        if (std::smatch m; std::regex_search(line, m, row)) out.emplace_back(m[2], m[3], m[1]);
    return out;
}

// The options the man page's OPTIONS section describes, each the first line
// after a .TP: ".B \-\-name", ".BI \-\-name " VALUE"" or ".BR \-h ", " \-\-help".
OptionList options_in_man_page(const std::string& page) {
    OptionList out;
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote. The line `.BI \-\-seed " N"` gives the name "seed" and the value "N";
    // `.BR \-h ", " \-\-help` gives the letter "h" and the name "help".
    const std::regex entry(R"re(^\.B[IR]? (?:\\-([a-z]) ", " )?\\-\\-([a-z\\-]+)(?: " ([A-Z]\S*)")?$)re");
    std::istringstream in(page);
    bool in_options = false, after_tp = false;
    for (std::string line; std::getline(in, line);) {
        // Each section heading sets the flag anew, so the next .SH after OPTIONS clears it and .TP
        // entries of other sections are not read as options.
        if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
        if (in_options && after_tp) {
            // An entry that the pattern cannot read is added as a tuple of its own instead of
            // being skipped. The comparison with the help then fails and shows the offending line.
            // In a readable name each `\-` is turned back into "-", so `data\-dir` equals the
            // help's "data-dir".
            std::smatch m;
            if (std::regex_match(line, m, entry))
                out.emplace_back(std::regex_replace(m[2].str(), std::regex(R"(\\-)"), "-"), m[3], m[1]);
            else out.emplace_back("unreadable entry: " + line, "", "");
        }
        // Set last, so that the test above sees whether the previous line was .TP. Moving it up
        // would make the .TP line itself count as an entry.
        after_tp = line == ".TP";
    }
    return out;
}

// The README's option list and the man page come from the same table as the
// help: the README shows the help as it is, the man page describes the same
// options, in the same order, with the same values.
TEST(CommandLine, TheReadmeAndTheManPageListTheOptionsOfTheHelp) {
    const RunResult r = run_bankshot({"--help"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // What the help prints before this line is not part of the README's copy, so the comparison
    // starts here.
    const auto usage_line = r.out.find("bankshot [options]\n");
    ASSERT_NE(usage_line, std::string::npos) << r.out;
    const std::string listed = r.out.substr(usage_line);

    const std::string readme = slurp(fs::path(BANKSHOT_SOURCE_DIR) / "README.md");
    const auto heading = readme.find("## The command line\n\n```\n");
    ASSERT_NE(heading, std::string::npos);
    // The searched heading already includes the opening fence, so this find lands on that fence,
    // and the 4 steps over its three backticks and newline. The next "```" closes the block, and
    // the text between must equal the help byte for byte.
    const auto first = readme.find("```\n", heading) + 4;
    EXPECT_EQ(readme.substr(first, readme.find("```", first) - first), listed)
        << "paste the help from its \"bankshot [options]\" line into the README";

    const OptionList help = options_in_help(listed);
    // Guards the comparison below: if the pattern stopped matching, both lists could be empty and
    // would compare equal.
    ASSERT_GE(help.size(), 15u) << listed;
    EXPECT_EQ(options_in_man_page(slurp(fs::path(BANKSHOT_SOURCE_DIR) / "dist" / "bankshot.6.in")), help);
}

// The command line's own messages, word for word, and which one wins when
// there are several mistakes. The content directory is missing, so a line
// that passes ends at that message.
struct MessageCase {
    // Lets a table row leave out the last part; standard output must then be empty. In the
    // initialiser list the name outside the parentheses is the member and the one inside is the
    // parameter, whose contents are moved out.
    MessageCase(std::vector<std::string> args, int exit_code, std::string err, std::string out = "")
        : args(std::move(args)), exit_code(exit_code), err(std::move(err)), out(std::move(out)) {}
    std::vector<std::string> args;
    int exit_code;
    // Compared in full, unlike UsageCase's in_message, so the final newline counts too.
    std::string err;
    std::string out;  // "help" for the help text
};

// The exact two lines a usage mistake prints. Changing the program's closing hint means changing
// it here once, not in each row.
std::string usage(const std::string& why) { return "bankshot: " + why + "\nRun 'bankshot --help' for the options.\n"; }
// Stands for a command line that was accepted: the run gets past the options and fails on the
// content directory. It also exits with 2, so in the table only the message tells it from a usage
// mistake.
const std::string kNoContent = "bankshot: no content directory at /nowhere (see --content)\n";
const std::string kVersion = std::string("bankshot ") + BANKSHOT_VERSION_FOR_TESTS + "\n";

class CommandLineMessages : public ::testing::TestWithParam<MessageCase> {};

// Runs one row with the content directory pointed at a path that does not exist. No row can start
// the game: each ends at a mistake, at the help or version, or at kNoContent.
TEST_P(CommandLineMessages, AreWordForWord) {
    const MessageCase& c = GetParam();
    const RunResult r = run_bankshot(c.args, "", "BANKSHOT_CONTENT=/nowhere");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, c.err);
    // For the help only the opening words are compared; the rest is left to the tests that read it
    // in full.
    if (c.out == "help") EXPECT_EQ(r.out.rfind("Bankshot: drag to aim", 0), 0u) << r.out;
    else EXPECT_EQ(r.out, c.out);
}

// Several rows hold two mistakes to fix which is told. An empty --data-dir comes before the script
// s.txt, and a bad --after before its missing --screenshot. "--after 0x10" gets as far as the
// --screenshot complaint, so hexadecimal counts as a number. "--data-dir=--headless" is accepted
// because a value joined by "=" is taken as it stands, while the same word set apart is refused as
// an option.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineMessages,
    ::testing::Values(
        MessageCase{{"--foo"}, 2, usage("unknown option --foo")},
        MessageCase{{"--foo=1"}, 2, usage("unknown option --foo")},
        MessageCase{{"-x"}, 2, usage("unknown option -x")},
        // A name may be shortened while it names one option alone.
        MessageCase{{"--scr", "x"}, 2, usage("--scr could be --script or --screenshot")},
        MessageCase{{"--check", "--verb"}, 2, kNoContent},
        MessageCase{{"x", "--verbose"}, 2, usage("unexpected argument \"x\"")},
        MessageCase{{"--", "--scene", "4"}, 2, usage("unexpected argument \"--scene\"")},
        MessageCase{{"--"}, 2, kNoContent},
        // A value missing, empty, or left out before the next option.
        MessageCase{{"--scene"}, 2, usage("--scene needs N")},
        MessageCase{{"--after="}, 2, usage("--after needs SECONDS, not an empty value")},
        MessageCase{{"--data-dir=", "--headless", "--script", "s.txt"}, 2,
                    usage("--data-dir needs DIR, not an empty value")},
        MessageCase{{"--data-dir", "--headless"}, 2, usage("--data-dir needs DIR, not the option --headless")},
        MessageCase{{"--scene", "--headless"}, 2, usage("--scene needs N, not the option --headless")},
        MessageCase{{"--data-dir=--headless", "--headless"}, 2, kNoContent},
        MessageCase{{"--scene=3", "--scene", "4"}, 2, usage("--scene is given more than once")},
        MessageCase{{"--watch=off"}, 2, usage("--watch takes no value")},
        MessageCase{{"--help=yes"}, 2, usage("--help takes no value")},
        MessageCase{{"--after", "abc"}, 2, usage("--after must be a number of seconds from 0 to 86400, not \"abc\"")},
        MessageCase{{"--after", "nan", "--screenshot", "x.png"}, 2,
                    usage("--after must be a number of seconds from 0 to 86400, not \"nan\"")},
        MessageCase{{"--after", "0x10"}, 2, usage("--after needs --screenshot FILE")},
        MessageCase{{"--watch", "--check-content"}, 2,
                    usage("--watch reloads the scene in the window: it cannot go with --headless, --screenshot or "
                          "--check-content")},
        // A word that is no option is a mistake even beside --help; help and
        // the version come before the values are read.
        MessageCase{{"--foo", "-h"}, 2, usage("unknown option --foo")},
        MessageCase{{"-h", "--after", "abc"}, 0, "", "help"},
        MessageCase{{"--after", "abc", "--version"}, 0, "", kVersion}));

TEST(CheckContent, TheShippedContentPasses) {
    const RunResult r = run_bankshot({"--check-content"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The check reports on standard output, its mistakes as well as this line, which is why the
    // tests below search r.out and not r.err.
    EXPECT_NE(r.out.find("content ok"), std::string::npos) << r.out;
}

TEST(CheckContent, FailsForEveryScreenAndLevelTheGameLoadsThatIsMissing) {
    TempDir copy;
    // The scenes are removed from a copy so that the shipped content, which other tests use, stays
    // whole.
    fs::copy(BANKSHOT_CONTENT_DIR, copy.path(), fs::copy_options::recursive);
    fs::remove(copy / "scenes" / "04_Store.json");
    // A level's build index is its number plus 4: level 1 is scene 5 and level 4 is scene 8. The
    // error must therefore name both numbers.
    fs::remove(copy / "scenes" / "08_Level_4.json");
    const RunResult r = run_bankshot({"--check-content", "--content", copy.path().string()});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // A mistake of the folder as a whole has no JSON pointer to show.
    EXPECT_NE(r.out.find("scenes/: the game loads scene 4 (the store) and there is no scene with that build index\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("the game loads scene 8 (level 4)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 mistakes"), std::string::npos) << r.out;

    // A folder with no scenes at all is no content to play.
    TempDir empty;
    // The scenes directory exists but is empty, so the folder is accepted as content and then
    // checked. That gives exit code 1, where a content directory that does not exist gives 2.
    fs::create_directories(empty / "scenes");
    const RunResult none = run_bankshot({"--check-content", "--content", empty.path().string()});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.out.find("scene 0 (the logo screen)"), std::string::npos) << none.out;
}

// A level's number follows from its build index and its balls are the
// scene's: a copy whose goal says otherwise is a mistake where it is written,
// never a win saved under another level.
TEST(CheckContent, ALevelWhosePartsDisagreeAboutWhichLevelItIsFails) {
    struct Case {
        const char* goal_with;
        const char* where;
    };
    for (const Case& c : {Case{R"("level": 9, "size": [1.5, 0.5])",
                               "scenes/08_Level_4.json:7:61: /objects/1/with/level: part goal has no parameter \"level\""},
                          Case{R"("balls": 2, "size": [1.5, 0.5])",
                               "scenes/08_Level_4.json:7:61: /objects/1/with/balls: parameter \"balls\" is the scene's, "
                               "given once in its \"params\" (scenes/08_Level_4.json:4:23)"}}) {
        // A new copy for each row, because the edit below looks for the original text and the
        // mistakes must not add up.
        TempDir copy;
        fs::copy(BANKSHOT_CONTENT_DIR, copy.path(), fs::copy_options::recursive);
        const fs::path level = copy / "scenes" / "08_Level_4.json";
        std::string text = slurp(level);
        const std::string goal = R"("with": {"size": [1.5, 0.5]})";
        const auto at = text.find(goal);
        // Stops when the shipped level no longer has this exact text. Going on would call replace
        // with npos, which throws and hides the real cause.
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, goal.size(), std::string(R"("with": {)") + c.goal_with + "}");
        // Opening the file for output empties it first, and the temporary stream is closed at the
        // end of the statement, so the program started next reads the complete edited level.
        std::ofstream(level) << text;
        const RunResult r = run_bankshot({"--check-content", "--content", copy.path().string()});
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find(c.where), std::string::npos) << c.where << "\n" << r.out;
    }
}

// A wrong value for a part is told once, where the level writes it, with
// the rule the part gives its parameter; not at each use inside the part.
TEST(CheckContent, AWrongPartValueIsToldOnceWhereTheLevelWritesIt) {
    TempDir copy;
    fs::copy(BANKSHOT_CONTENT_DIR, copy.path(), fs::copy_options::recursive);
    const fs::path level = copy / "scenes" / "08_Level_4.json";
    std::string text = slurp(level);
    const std::string size = R"("size": [1.3, 0.3])";
    const auto at = text.find(size);
    ASSERT_NE(at, std::string::npos) << text;
    // Only the height is changed, to a value below the 0.01 minimum. The valid width stays, so
    // there is a single mistake to report.
    text.replace(at, size.size(), R"("size": [1.3, -0.3])");
    std::ofstream(level) << text;
    const RunResult r = run_bankshot({"--check-content", "--content", copy.path().string()});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // The expected text stops after "moving_brick.json:", which pins the part that gives the rule
    // but lets the rule move to another line of it.
    EXPECT_NE(r.out.find("scenes/08_Level_4.json:10:24: /objects/2/with/size: part moving_brick's \"size\" is a size "
                         "[width, height], each between 0.01 and 1000, not [1.3,-0.3] (parts/moving_brick.json:"),
              std::string::npos)
        << r.out;
    // The leading newline ties the count to the start of a line, so "11 mistakes" could not match.
    // A count of 1 shows that the value is not reported again where the part uses it.
    EXPECT_NE(r.out.find("\n1 mistake in"), std::string::npos) << r.out;
}

TEST(CheckContent, ABrokenCopyListsEveryMistakeWithFileLineColumnAndPointer) {
    const RunResult r = run_bankshot({"--check-content", "--content", app_fixture("broken").string()});
    EXPECT_EQ(r.exit_code, 1);
    // Each text is file, line, column and JSON pointer up to the colon before the explanation, so
    // the wording of the explanation may change freely.
    for (const char* where : {"templates/ballbrefab.json:4:83: /sprite/colour: ",
                              "scenes/05_Level_1.json:16:24: /objects/4/behaviours/0/fields/Ballamount: ",
                              "scenes/05_Level_1.json:16:47: /objects/4/behaviours/0/fields/ballprefab: ",
                              "scenes/05_Level_1.json:27:63: /objects/5/behaviours/0/fields/numberofballsremaining: "})
        EXPECT_NE(r.out.find(where), std::string::npos) << where << "\n" << r.out;
    // A broken scene never starts: the game run refuses it too.
    TempDir data;
    // Empty output shows that the scene was refused before the script's first command could reply.
    const RunResult play = run_script(app_fixture("broken"), 5, "scene\n", data.path());
    EXPECT_EQ(play.exit_code, 1);
    EXPECT_TRUE(play.out.empty());
    EXPECT_NE(play.err.find("/fields/ballprefab"), std::string::npos) << play.err;

    // Only the scene played is read: beside a sound scene the game starts,
    // and loading the broken one is an error in the same words.
    TempDir beside;
    // The copy is put into an existing directory, so its contents land directly in it and scenes/
    // is where --content expects it. The fixture itself is left without the sound scene.
    fs::copy(app_fixture("broken"), beside.path(), fs::copy_options::recursive);
    std::ofstream(beside / "scenes" / "00_Good.json") << R"({"name": "Good", "index": 0, "objects": [{"name": "A"}]})";
    // A failure while the script runs is a JSON reply on standard output, while the refused start
    // above went to standard error. Both carry the same file, line, column and pointer.
    const RunResult good = run_script(beside.path(), 0, "scene\nload 5\n", data.path());
    EXPECT_EQ(good.exit_code, 1);
    const auto lines = good.lines();
    // An assertion, not an expectation, because the lines below index the vector.
    ASSERT_EQ(lines.size(), 2u) << good.out << good.err;
    EXPECT_EQ(lines[0]["scene"], 0);
    ASSERT_TRUE(lines[1].contains("error"));
    EXPECT_NE(lines[1]["error"].get<std::string>().find(
                  "scenes/05_Level_1.json:16:47: /objects/4/behaviours/0/fields/ballprefab: "),
              std::string::npos)
        << lines[1];
}

TEST(Program, AMissingStartSceneIsAReadableError) {
    TempDir data;
    // Exit code 1 with nothing on standard output: the start scene is looked up before the script
    // runs, so its "scene" command gets no reply.
    const RunResult r = run_script(app_fixture("launch"), 40, "scene\n", data.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("no scene 40"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST(Script, CommandsPrintOneCompactJsonLineEachAndTheDataDirKeepsTheRun) {
    TempDir data;
    const RunResult r = run_script_file("driver_basics.txt", app_fixture("launch"), 5, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // What each reply holds, the script expects; here, how it is written:
    // whole numbers without a fraction, keys in the documented order.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), R"({"scene":5,"name":"Level 1","timescale":1})");

    // Both loads started the level again: three starts in the analytics file.
    std::ifstream analytics(data / "analytics.jsonl");
    int starts = 0;
    for (std::string line; std::getline(analytics, line);) {
        const auto e = json::parse(line);
        EXPECT_TRUE(e.contains("game_time") && e.contains("wall_time")) << line;
        // The comparison is a bool and adds 0 or 1. The total is one for the start of the run and
        // one for each of the two loads.
        starts += e["name"] == "Level_Started3";
    }
    EXPECT_EQ(starts, 3);
    EXPECT_NE(slurp(data / "bankshot.log").find("analytics: Level_Started3"), std::string::npos);

    // A second run reads what the first one saved.
    const RunResult again = run_script(app_fixture("launch"), 5, "prefs get Motto\n", data.path());
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.lines().at(0)["string"], " aim # low, then  ");
}

TEST(Program, WithNoDisplayTheDemoPlaysFromTheLogoToTheWinScreen) {
    TempDir data;
    // Neither --headless nor --script is given. With the display variables unset the program must
    // fall back by itself and say so on standard error.
    const RunResult r = run_bankshot({"--data-dir", data.path().string()}, "",
                                     "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("headless"), std::string::npos) << r.err;
    std::vector<int> scenes;
    json events;
    for (auto& l : r.lines()) {
        if (l.contains("scene")) scenes.push_back(l["scene"].get<int>());
        // A later events reply replaces an earlier one, so what is compared is the last list
        // printed. The scene numbers are collected in order, which gives the path through the
        // game.
        if (l.contains("events")) events = l["events"];
    }
    EXPECT_EQ(scenes, (std::vector<int>{1, 2, 5, 3}));
    EXPECT_EQ(events, json::parse(R"(["Logo_Screen", "Start_Screen", "Play", "Level_Number1",
                                      "Level_Started1", "Level_Completed1"])"));
}

TEST(Program, TheSameSeedRepeatsAHeadlessRunExactly) {
    // Each run gets its own data directory, since preferences saved by one run would otherwise be
    // read by the next and the seed would not be the only difference.
    auto run = [](const char* seed) {
        TempDir data;
        return run_bankshot({"--headless", "--script", app_script("bonus_round_seeded.txt").string(), "--scene",
                             "55", "--seed", seed, "--data-dir", data.path().string(), "--verbose"});
    };
    const RunResult a = run("7"), b = run("7"), c = run("8");
    ASSERT_EQ(a.exit_code, 0) << a.out << a.err;
    ASSERT_EQ(c.exit_code, 0) << c.out << c.err;
    EXPECT_EQ(a.out, b.out);
    // The picks of hurdles are in the log; another seed picks otherwise.
    auto picks = [](const RunResult& r) {
        // The log is in the second reply of the script. at() throws if that reply did not come,
        // which fails the test instead of reading past the end.
        std::vector<std::string> out;
        const auto lines = r.lines();
        for (auto& line : lines.at(1)["log"])
            if (line.get<std::string>().rfind("Pref num", 0) == 0) out.push_back(line);
        return out;
    };
    // Without a minimum the comparison with the other seed could rest on one or two picks that
    // happen to agree.
    EXPECT_GE(picks(a).size(), 3u);
    EXPECT_NE(picks(a), picks(c));
    // --verbose echoes the same log to standard error.
    EXPECT_NE(a.err.find(picks(a).front()), std::string::npos) << a.err;
}

// Width and height from a PNG's header chunk.
std::pair<int, int> png_size(const std::string& bytes) {
    // A PNG has an 8-byte signature, then a 4-byte chunk length, the name IHDR at 12, the width at
    // 16 and the height at 20, so 24 bytes must be there before anything is read. Other data gives
    // {0, 0}, which matches no expected size.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG numbers are big-endian. A height of 640 is stored as 00 00 02 80: v becomes 2, then 2 *
    // 256 + 128 = 640. Without the cast to unsigned char, 0x80 could be negative where char is
    // signed and would set all the upper bits of v.
    auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(Program, AScreenshotRendersOffScreenAfterTheScript) {
    TempDir data;
    const fs::path shot = data / "shot.png";
    std::ofstream(data / "script.txt") << "scene\n";
    // The data directory is a subdirectory of its own, apart from the picture and the script.
    // Without --scene the run starts at scene 0, as the reply below confirms, and the picture must
    // take its size from --window.
    const RunResult r = run_bankshot({"--screenshot", shot.string(), "--after", "0.5", "--window", "360x640",
                                      "--script", (data / "script.txt").string(), "--data-dir",
                                      (data / "d").string()},
                                     "", "env -u DISPLAY -u WAYLAND_DISPLAY");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.lines().at(0)["scene"], 0);
    EXPECT_EQ(png_size(slurp(shot)), std::make_pair(360, 640));
}

TEST(Script, QuittingTheGameEndsTheRunCleanly) {
    TempDir data;
    const RunResult r = run_bankshot({"--headless", "--script", app_script("quit_from_start.txt").string(),
                                      "--scene", "1", "--data-dir", data.path().string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.lines().size(), 3u) << "nothing runs after the quit:\n" << r.out;
    std::ifstream analytics(data / "analytics.jsonl");
    // Ends up holding the last line of the file, so Exit must be the final event written and not
    // merely one of them. If the file had no lines, json::parse would throw on the empty string
    // and the test would fail.
    std::string line, last;
    while (std::getline(analytics, line)) last = line;
    EXPECT_EQ(json::parse(last)["name"], "Exit");
}

// The parameter is the text of one script command that must be refused.
class BadCommands : public ::testing::TestWithParam<const char*> {};

TEST_P(BadCommands, PrintAnErrorNamingTheirLineAndExitOne) {
    TempDir data;
    const RunResult r =
        run_script(app_fixture("launch"), 5, std::string("frames 1\n\n") + GetParam() + "\nscene\n", data.path());
    EXPECT_EQ(r.exit_code, 1) << GetParam();
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 2u) << GetParam() << "\n" << r.out;
    ASSERT_TRUE(lines[1].contains("error")) << r.out;
    EXPECT_FALSE(lines[1]["error"].get<std::string>().empty());
    EXPECT_EQ(lines[1]["line"], 3) << r.out;
}

// The rows cover wrong counts and types of arguments, names that do not exist, unknown commands
// and values past a limit: 2147483648 is one more than a 32-bit int holds, and 1.5 is not whole.
INSTANTIATE_TEST_SUITE_P(Table, BadCommands,
                         ::testing::Values("frames -1", "frames two", "wait soon", "wait 1 2", "tap 10",
                                           "drag 0 -100 forever", "pointer sideways 1 2", "press Nope.op",
                                           "press Goal.Levelcompleted", "load 99", "load-name Level 99",
                                           "object NoSuchThing", "prefs set-int COINS 2147483648",
                                           "prefs set-int COINS 1.5", "prefs forget COINS", "ads primary=maybe",
                                           "ad finish", "ad dance", "jump", "expect scene", "end", "repeat",
                                           "repeat -1", "repeat 1000001", "repeat twice", "call",
                                           "call no-such-fragment.txt"));

TEST(Script, AnOverlongLineIsRefusedWithoutReadingItWhole) {
    TempDir data;
    // The "#" and 65535 letters make exactly 65536 bytes, the longest line allowed. It is a
    // comment, so it passes without a reply.
    const std::string limit_comment = "#" + std::string(64 * 1024 - 1, 'x');  // just fits
    const RunResult r = run_script(app_fixture("launch"), 5,
                                   "frames 1\n" + limit_comment + "\nscene\n" + std::string(70000, 'y') + "\nscene\n",
                                   data.path());
    EXPECT_EQ(r.exit_code, 1);
    const auto l = r.lines();
    ASSERT_EQ(l.size(), 3u) << r.out;
    EXPECT_EQ(l[1]["scene"], 5);
    EXPECT_EQ(l[2], json::parse(R"({"error": "line 4 is longer than 65536 bytes", "line": 4})"));

    // A stream with no newline at all ends at once, not when memory runs out.
    const RunResult zero = run_bankshot(headless_args("/dev/zero", app_fixture("launch"), 5, data.path()));
    EXPECT_EQ(zero.exit_code, 1);
    EXPECT_EQ(zero.out, "{\"error\":\"line 1 is longer than 65536 bytes\",\"line\":1}\n");
}

// `expect` looks at the last reply of any other command, says {"ok": true}
// when its field holds the value and otherwise ends the run, naming the line,
// the field, what was wanted and what came.
TEST(Script, ExpectChecksAFieldOfTheLastReply) {
    TempDir data;
    // An expect does not replace the reply it looks at, so several in a row test the same one. The
    // three after "prefs dump" all look at that dump.
    const std::string passing =
        "scene\n"
        "expect scene 5\n"
        "expect name \"Level 1\"   # a comment after the value\n"
        "expect timescale 1.0\n"  // the same number as 1
        "prefs set-int A 1\n"
        "prefs set-string B.c two\n"
        "prefs dump\n"
        "expect prefs {\"B.c\": \"two\", \"A\": 1}\n"  // members in any order
        "expect /prefs/B.c \"two\"\n"                  // a JSON pointer for a key with a point
        "expect . {\"prefs\": {\"A\": 1, \"B.c\": \"two\"}}\n"  // the whole reply
        "wait 0.05\n"
        "object Count\n"
        "expect position.0 0\n"
        "expect text \"10\"\n";
    const RunResult ok = run_script(app_fixture("launch"), 5, passing, data.path());
    ASSERT_EQ(ok.exit_code, 0) << ok.out << ok.err;
    const auto l = ok.lines();
    ASSERT_EQ(l.size(), 14u) << ok.out;
    // The other indexes are the replies of the commands themselves: 0 scene, 4 and 5 the two prefs
    // sets, 6 the dump, 10 wait and 11 object.
    for (const std::size_t i : {1, 2, 3, 7, 8, 9, 12, 13}) EXPECT_EQ(l[i], json::parse(R"({"ok": true})")) << i;
    EXPECT_EQ(l[11]["text"], "10");

    // The complete error object is compared, so an extra member fails as well.
    struct Case {
        const char* last_lines;  // after "scene" on line 1
        json error;
    };
    // The number 5 and the string "5" are different values. A field the reply lacks gives an error
    // without "got", and an expect that cannot be parsed gives only "error" and "line".
    const Case cases[] = {
        {"expect scene 6", {{"error", "expect scene: wanted 6, got 5"}, {"line", 2}, {"field", "scene"},
                            {"wanted", 6}, {"got", 5}}},
        {"expect name \"Level 2\"",
         {{"error", "expect name: wanted \"Level 2\", got \"Level 1\""}, {"line", 2}, {"field", "name"},
          {"wanted", "Level 2"}, {"got", "Level 1"}}},
        {"expect scene \"5\"",
         {{"error", "expect scene: wanted \"5\", got 5"}, {"line", 2}, {"field", "scene"}, {"wanted", "5"},
          {"got", 5}}},
        {"expect count 1", {{"error", "expect count: wanted 1, but the reply has no count"}, {"line", 2},
                            {"field", "count"}, {"wanted", 1}}},
        {"expect scene 5\nexpect timescale 0",
         {{"error", "expect timescale: wanted 0, got 1"}, {"line", 3}, {"field", "timescale"}, {"wanted", 0},
          {"got", 1}}},
        {"object Count\nexpect position.2 0",
         {{"error", "expect position.2: wanted 0, but the reply has no position.2"}, {"line", 3},
          {"field", "position.2"}, {"wanted", 0}}},
        {"expect scene five", {{"error", "VALUE must be JSON (a string in double quotes), not five"}, {"line", 2}}},
        {"expect /scene~2 5", {{"error", "FIELD \"/scene~2\" is not a JSON pointer"}, {"line", 2}}},
    };
    for (const Case& c : cases) {
        // A further "scene" follows the failing line. The error being the last reply shows that
        // the run ended there.
        const RunResult r = run_script(app_fixture("launch"), 5, std::string("scene\n") + c.last_lines + "\nscene\n",
                                       data.path());
        EXPECT_EQ(r.exit_code, 1) << c.last_lines;
        const auto lines = r.lines();
        ASSERT_FALSE(lines.empty()) << c.last_lines;
        EXPECT_EQ(lines.back(), c.error) << c.last_lines;
    }

    // Here expect is the first command, so there is no earlier reply to test and the error has
    // neither field nor value.
    const RunResult first = run_script(app_fixture("launch"), 5, "expect scene 5\n", data.path());
    EXPECT_EQ(first.exit_code, 1);
    EXPECT_EQ(first.out, "{\"error\":\"expect has no reply to look at: no command has replied yet\",\"line\":1}\n");
}

TEST(Script, RepeatPlaysItsLinesNTimesAndNests) {
    TempDir data;
    // The lines with repeat and end print nothing. The body of "repeat 0" must be skipped without
    // being run, or its unknown command would end the script.
    const std::string script =
        "repeat 3\n"
        "  frames 2\n"
        "  repeat 2   # nested\n"
        "    frames 1\n"
        "  end\n"
        "end\n"
        "repeat 0\n"
        "  bogus-command\n"
        "end\n"
        "repeat 2\n"
        "  prefs set-string Motto end\n"  // not the end of the repeat
        "end\n"
        "scene\n";
    const RunResult r = run_script(app_fixture("launch"), 5, script, data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<json> want;
    // Each outer pass gives one reply for "frames 2" and two for the nested "frames 1", nine in
    // all. Two prefs replies and the scene follow, which makes twelve.
    for (int i = 0; i < 3; ++i) {
        want.push_back(json::parse(R"({"ok": true, "frames": 2})"));
        want.push_back(json::parse(R"({"ok": true, "frames": 1})"));
        want.push_back(json::parse(R"({"ok": true, "frames": 1})"));
    }
    want.push_back(json::parse(R"({"ok": true})"));
    want.push_back(json::parse(R"({"ok": true})"));
    want.push_back(json::parse(R"({"scene": 5, "name": "Level 1", "timescale": 1})"));
    EXPECT_EQ(r.lines(), want);

    // The number of replies before the error shows how far the script ran, which the error alone
    // would not.
    struct Case {
        const char* script;
        std::size_t replies;  // before the error
        json error;
    };
    const Case cases[] = {
        // A failing line of a repeat is named by its own line, on the pass it fails.
        {"repeat 2\nframes 1\nexpect frames 1\nscene\nexpect scene 6\nend\nscene\n", 3,
         {{"error", "expect scene: wanted 6, got 5"}, {"line", 5}, {"field", "scene"}, {"wanted", 6}, {"got", 5}}},
        {"frames 1\nrepeat 2\nframes 1\n", 1, {{"error", "repeat has no end"}, {"line", 2}}},
        {"repeat 1\nrepeat 2\nframes 1\nend\n", 0, {{"error", "repeat has no end"}, {"line", 1}}},
        {"repeat 1\nframes 1\nend\nend\n", 1, {{"error", "end with no repeat open"}, {"line", 4}}},
    };
    for (const Case& c : cases) {
        const RunResult bad = run_script(app_fixture("launch"), 5, c.script, data.path());
        EXPECT_EQ(bad.exit_code, 1) << c.script;
        const auto lines = bad.lines();
        ASSERT_EQ(lines.size(), c.replies + 1) << c.script << "\n" << bad.out;
        EXPECT_EQ(lines.back(), c.error) << c.script;
    }
}

TEST(Script, CallPlaysAFragmentFoundBesideTheFileThatCallsIt) {
    TempDir data, dir;
    fs::create_directories(dir / "parts");
    // Paths are resolved from the calling file: main.txt names parts/aim.txt, while aim.txt in
    // parts/ names just count.txt.
    std::ofstream(dir / "main.txt") << "call parts/aim.txt\nexpect count 1   # the fragment's last reply\nscene\n";
    std::ofstream(dir / "parts" / "aim.txt") << "# holds a press\npointer down 540 1200\nframes 1\ncall count.txt\n";
    std::ofstream(dir / "parts" / "count.txt") << "count Player\n";
    const RunResult r = run_bankshot(headless_args((dir / "main.txt").string(), app_fixture("launch"), 5, data.path()));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto l = r.lines();
    // Replies to pointer, frames, count, expect and scene. The call lines print none, and the
    // expect in main.txt sees the count reply that came from two files down.
    ASSERT_EQ(l.size(), 5u) << r.out;
    EXPECT_EQ(l[2], json::parse(R"({"count": 1})"));
    EXPECT_EQ(l[3], json::parse(R"({"ok": true})"));

    // An error in a fragment names the fragment and its line.
    std::ofstream(dir / "parts" / "count.txt") << "count Player\n\nexpect count 2\n";
    const RunResult bad = run_bankshot(headless_args((dir / "main.txt").string(), app_fixture("launch"), 5, data.path()));
    EXPECT_EQ(bad.exit_code, 1);
    const json want = {{"error", "expect count: wanted 2, got 1"}, {"line", 3},
                       {"file", (dir / "parts" / "count.txt").string()}, {"field", "count"}, {"wanted", 2},
                       {"got", 1}};
    EXPECT_EQ(bad.lines().back(), want) << bad.out;

    // A repeat ends in the file that began it; a fragment that calls itself stops.
    std::ofstream(dir / "parts" / "count.txt") << "repeat 2\ncount Player\n";
    const RunResult open = run_bankshot(headless_args((dir / "main.txt").string(), app_fixture("launch"), 5, data.path()));
    EXPECT_EQ(open.exit_code, 1);
    EXPECT_EQ(open.lines().back()["line"], 1) << open.out;
    EXPECT_EQ(open.lines().back()["file"], (dir / "parts" / "count.txt").string()) << open.out;
    std::ofstream(dir / "parts" / "count.txt") << "frames 1\ncall count.txt\n";
    const RunResult loop = run_bankshot(headless_args((dir / "main.txt").string(), app_fixture("launch"), 5, data.path()));
    EXPECT_EQ(loop.exit_code, 1);
    EXPECT_EQ(loop.lines().back()["error"], "calls nest more than 16 deep") << loop.out;
    // The 2 are the pointer and frames replies of aim.txt, which is the first call deep. count.txt
    // then runs at depths 2 to 16, giving 15 frames replies, and its next call would be the 17th
    // level and gives the error: 15 + 1 = 16.
    EXPECT_EQ(loop.lines().size(), 2u + 16u) << loop.out;
}


}  // namespace
}  // namespace bankshot::testing
