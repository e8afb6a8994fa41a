// What a desktop player expects of the window: the keys play, the window
// carries the game's icon, and its size, place and full screen are kept
// from one run to the next.
#include <nlohmann/json.hpp>

#include <sstream>

#include "window/xvfb_support.hpp"

namespace bankshot::testing {
namespace {

// Runs the game in a real window on a virtual X display and checks it from outside. Each test
// hands a shell script to run_under_xvfb, which opens the window, acts on it with xdotool or xprop
// and ends the program; the test then reads the files left in its temporary directory. Scripts
// that start the game twice share one data directory, which is how window.json carries over from
// the first run to the second.
class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so machines without these tools
        // report a skip and not a failure.
        if (!have_tool("Xvfb") || !have_tool("xdotool") || !have_tool("xprop"))
            GTEST_SKIP() << "needs Xvfb, xdotool and xprop";
    }
    nlohmann::json kept() const {
        // The last argument turns parse exceptions off: damaged or empty text gives a discarded
        // value, which fails the comparison in the test.
        return nlohmann::json::parse(slurp(dir_ / "data" / "window.json"), nullptr, false);
    }
    TempDir dir_;
};

TEST_F(DesktopWindow, EnterLaunchesStraightUpAndWinsLevelOne) {
    // Four seconds leave time for the shot to play out. The wait after the kill makes sure that
    // the program has ended before its analytics are read.
    run_under_xvfb(dir_, "open_window --scene 5\n"
                         "xdotool key --window \"$wid\" Return\n"
                         "sleep 4\nkill $pid\nwait $pid\n");
    const std::string analytics = slurp(dir_ / "data" / "analytics.jsonl");
    // The quotes are part of the search, so an event for level 10 or 11 does not pass for level 1.
    EXPECT_NE(analytics.find("\"Level_Completed1\""), std::string::npos) << analytics;
}

TEST_F(DesktopWindow, TheWindowCarriesTheGameIcon) {
    run_under_xvfb(dir_, "open_window --scene 1\n"
                         "xprop -id \"$wid\" _NET_WM_ICON WM_NAME | head -n 2 >\"$DIR/props.txt\"\n"
                         "kill $pid\nwait $pid\n");
    const std::string props = slurp(dir_ / "props.txt");
    EXPECT_NE(props.find("Icon (64 x 64)"), std::string::npos) << props;
}

TEST_F(DesktopWindow, SizeAndPlaceAreKeptBetweenRuns) {
    // The second run is given no size or place, so the geometry it reports must come from what the
    // first run kept. The half second lets the window take in the change before the program ends.
    run_under_xvfb(dir_, "open_window --scene 1\n"
                         "xdotool windowsize \"$wid\" 450 800 windowmove \"$wid\" 120 60\n"
                         "sleep 0.5\nkill $pid\nwait $pid\n"
                         "open_window --scene 1\n"
                         "xdotool getwindowgeometry --shell \"$wid\" >\"$DIR/geometry.txt\"\n"
                         "kill $pid\nwait $pid\n");
    const std::string geometry = slurp(dir_ / "geometry.txt");
    for (const char* line : {"X=120", "Y=60", "WIDTH=450", "HEIGHT=800"})
        EXPECT_NE(geometry.find(line), std::string::npos) << line << "\n" << geometry;
    // Compares the whole object after the second run, so a missing or additional key fails as
    // well.
    EXPECT_EQ(kept(), (nlohmann::json{{"x", 120}, {"y", 60}, {"width", 450}, {"height", 800}, {"fullscreen", false}}));
}

// With no window manager on the virtual display, full screen shows in the
// state the window keeps rather than on screen.
TEST_F(DesktopWindow, F11GoesFullScreenAndTheNextRunStartsThere) {
    // The file is copied between the runs because the second run changes it again.
    run_under_xvfb(dir_, "open_window --scene 1\n"
                         "xdotool key --window \"$wid\" F11\n"
                         "sleep 0.5\nkill $pid\nwait $pid\n"
                         "cp \"$DATA/window.json\" \"$DIR/after_f11.json\"\n"
                         "open_window --scene 1\n"
                         "xdotool key --window \"$wid\" F11\n"
                         "sleep 0.5\nkill $pid\nwait $pid\n");
    const auto full = nlohmann::json::parse(slurp(dir_ / "after_f11.json"), nullptr, false);
    // The fallback is the opposite of the expected value, so a missing key cannot pass as a right
    // answer. The check on the second run does the same with true.
    EXPECT_EQ(full.value("fullscreen", false), true) << full;
    EXPECT_EQ(full.value("width", 0), 540) << "the windowed size is kept for coming back";
    EXPECT_EQ(kept().value("fullscreen", true), false) << "F11 in the second run, which began full screen, left it";
}

// F11 there and back again with no window manager: the window comes back
// to its own size, which is what is kept, not the display's.
TEST_F(DesktopWindow, F11ThereAndBackKeepsTheWindowedSize) {
    run_under_xvfb(dir_, "open_window --scene 1\n"
                         "xdotool key --window \"$wid\" F11\nsleep 0.5\n"
                         "xdotool key --window \"$wid\" F11\nsleep 0.5\n"
                         "kill $pid\nwait $pid\n"
                         "cp \"$DATA/window.json\" \"$DIR/after.json\"\n"
                         "open_window --scene 1\n"
                         "xdotool getwindowgeometry --shell \"$wid\" >\"$DIR/geometry.txt\"\n"
                         "kill $pid\nwait $pid\n");
    const auto after = nlohmann::json::parse(slurp(dir_ / "after.json"), nullptr, false);
    EXPECT_EQ(after.value("width", 0), 540) << after;
    EXPECT_EQ(after.value("height", 0), 960) << after;
    EXPECT_EQ(after.value("fullscreen", true), false) << after;
    const std::string geometry = slurp(dir_ / "geometry.txt");
    EXPECT_NE(geometry.find("WIDTH=540"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=960"), std::string::npos) << geometry;
}

// A window manager puts its frame round the window where the window was
// asked to go: run after run, the game must ask for the same place, not
// for one a frame lower each time.
TEST_F(DesktopWindow, UnderAWindowManagerThePlaceKeptStaysPut) {
    if (!have_tool("openbox") && !have_tool("twm")) GTEST_SKIP() << "needs openbox or twm (scripts/setup.sh installs both)";
    // One that says how wide its frame is, and one that does not.
    for (const char* wm : {"openbox", "twm"}) {
        SCOPED_TRACE(wm);
        if (!have_tool(wm)) continue;
        TempDir dir;
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "window.json") << R"({"x": 100, "y": 40, "width": 450, "height": 800})";
        run_under_xvfb(dir, "for run in 1 2 3; do\n"
                            "  open_window --scene 1\n"
                            "  xdotool getwindowgeometry \"$wid\" | grep Position >>\"$DIR/places.txt\"\n"
                            "  kill $pid\n  wait $pid\n"
                            "  cat \"$DATA/window.json\" >>\"$DIR/kept.txt\"\n"
                            "done\n",
                       "1280x1024x24", wm);
        const std::string places = slurp(dir / "places.txt"), kept = slurp(dir / "kept.txt");
        std::istringstream lines(kept);
        int runs = 0;
        for (std::string line; std::getline(lines, line); ++runs) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            EXPECT_EQ(j.value("x", -1), 100) << kept;
            EXPECT_EQ(j.value("y", -1), 40) << kept;
            EXPECT_EQ(j.value("width", -1), 450) << kept;
        }
        EXPECT_EQ(runs, 3) << kept;
        std::istringstream shown(places);
        std::string first, line;
        std::getline(shown, first);
        while (std::getline(shown, line)) EXPECT_EQ(line, first) << "the window showed in the same place\n" << places;
    }
}

// A game that will not start where it would open its window says why in a
// box as well as on standard error (a player who started it from a menu
// sees no terminal), and a second launch brings the running game back.
TEST_F(DesktopWindow, ARefusalToStartIsShownInABoxAndASecondLaunchBringsTheGameBack) {
    if (!have_tool("openbox") || !have_tool("xwininfo")) GTEST_SKIP() << "needs openbox and xwininfo";
    run_under_xvfb(dir_,
                   // Launches the game, answers its box if one shows, keeps its exit code.
                   "refused() {\n"
                   "  \"$BIN\" --scene 1 \"$@\" >/dev/null 2>\"$DIR/$case.err\" & p=$!\n"
                   // Found by its title through xwininfo: xdotool cannot read SDL's title there.
                   "  box=; for i in $(seq 100); do\n"
                   "    box=$(xwininfo -root -tree | grep '\"Bankshot cannot start\"' | awk '{print $1}' | head -n 1)\n"
                   "    [ -n \"$box\" ] && break; kill -0 $p 2>/dev/null || break; sleep 0.1\n"
                   "  done\n"
                   "  [ -n \"$box\" ] && echo box >\"$DIR/$case.box\"\n"
                   "  [ -n \"$box\" ] && [ -n \"$wid\" ] && for i in $(seq 40); do\n"
                   "    xwininfo -id \"$wid\" | grep -q IsViewable && break; sleep 0.1\n"
                   "  done\n"
                   "  [ -n \"$wid\" ] && xwininfo -id \"$wid\" | grep 'Map State' >\"$DIR/$case.state\"\n"
                   "  [ -n \"$box\" ] && xdotool windowactivate --sync \"$box\" key Return\n"
                   "  wait $p; echo $? >\"$DIR/$case.rc\"\n"
                   "}\n"
                   "mkdir -p \"$DIR/d1/bankshot.lock\"; case=lock; refused --data-dir \"$DIR/d1\"\n"
                   "touch \"$DIR/file\"; case=nodir; refused --data-dir \"$DIR/file/data\"\n"
                   "open_window --scene 1\n"
                   "xdotool windowminimize \"$wid\"\n"
                   "for i in $(seq 80); do xwininfo -id \"$wid\" | grep -q IsUnMapped && break; sleep 0.05; done\n"
                   "xwininfo -id \"$wid\" | grep 'Map State' >\"$DIR/minimised.state\"\n"
                   "case=second; refused --data-dir \"$DATA\"\n"
                   "kill $pid\nwait $pid\n",
                   "1280x1024x24", "openbox");
    for (const char* c : {"lock", "nodir", "second"}) {
        const std::string err = slurp(dir_ / (std::string(c) + ".err"));
        SCOPED_TRACE(std::string(c) + ": " + err);
        EXPECT_TRUE(fs::exists(dir_ / (std::string(c) + ".box"))) << "a box said it";
        EXPECT_EQ(slurp(dir_ / (std::string(c) + ".rc")), "2\n");
        EXPECT_NE(err.find("bankshot: "), std::string::npos) << "standard error said it too";
    }
    EXPECT_NE(slurp(dir_ / "lock.err").find("cannot lock the data directory"), std::string::npos);
    EXPECT_NE(slurp(dir_ / "nodir.err").find("cannot write to the data directory"), std::string::npos);
    const std::string second = slurp(dir_ / "second.err");
    EXPECT_NE(second.find("the game is already running"), std::string::npos) << second;
    EXPECT_NE(second.find("its window is brought to the front"), std::string::npos) << second;
    EXPECT_NE(slurp(dir_ / "minimised.state").find("IsUnMapped"), std::string::npos) << slurp(dir_ / "minimised.state");
    EXPECT_NE(slurp(dir_ / "second.state").find("IsViewable"), std::string::npos) << "the running game came back";
}

TEST_F(DesktopWindow, ADamagedOrOffScreenPlaceIsNotUsed) {
    fs::create_directories(dir_ / "data");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the game starts.
    std::ofstream(dir_ / "data" / "window.json") << R"({"x": 90000, "y": 90000, "width": 450, "height": 800})";
    run_under_xvfb(dir_, "open_window --scene 1\n"
                         "xdotool getwindowgeometry --shell \"$wid\" >\"$DIR/geometry.txt\"\n"
                         "kill $pid\nwait $pid\n"
                         "echo 'not json' >\"$DATA/window.json\"\n"
                         "open_window --scene 1\n"
                         "xdotool getwindowgeometry --shell \"$wid\" >\"$DIR/geometry2.txt\"\n"
                         "kill $pid\nwait $pid\n");
    const std::string off = slurp(dir_ / "geometry.txt");
    // Size and place are judged apart: the width of 450 is used although the position is refused.
    EXPECT_NE(off.find("WIDTH=450"), std::string::npos) << "the size is still the player's\n" << off;
    EXPECT_EQ(off.find("X=90000"), std::string::npos) << "but not a place out of sight\n" << off;
    // With a file that is not JSON, the window opens at its usual width of 540.
    EXPECT_NE(slurp(dir_ / "geometry2.txt").find("WIDTH=540"), std::string::npos) << slurp(dir_ / "geometry2.txt");
}

// What stands in window.json's place need not be the game's: a pipe must
// not hold the start up, an endless device must not exhaust it, and a size
// the display cannot show is cut to one it can.
TEST_F(DesktopWindow, AKeptPlaceThatIsNoSmallFileOrTooLargeStillOpensAWindowOnTheDisplay) {
    const std::string wide = R"({"x": 0, "y": 0, "width": 16384, "height": 16384, "fullscreen": false})";
    run_under_xvfb(dir_, "mkdir -p \"$DATA\"\n"
                         "for case in fifo zero huge big; do\n"
                         "  rm -rf \"$DATA/window.json\"\n"
                         "  case $case in\n"
                         "    fifo) mkfifo \"$DATA/window.json\" ;;\n"
                         "    zero) ln -s /dev/zero \"$DATA/window.json\" ;;\n"
                         "    huge) echo '" + wide + "' >\"$DATA/window.json\" ;;\n"
                         "    big) { echo '{\"width\": 450, \"height\": 800, \"x\": 0, \"y\": 0,'; head -c 100000 /dev/zero | tr '\\0' ' '; echo '}'; } >\"$DATA/window.json\" ;;\n"
                         "  esac\n"
                         "  open_window --scene 1\n"
                         "  xdotool getwindowgeometry --shell \"$wid\" >\"$DIR/$case.txt\"\n"
                         "  kill $pid\n  wait $pid\n"
                         "done\n");
    for (const char* c : {"fifo", "zero", "huge", "big"}) {
        const std::string geometry = slurp(dir_ / (std::string(c) + ".txt"));
        SCOPED_TRACE(std::string(c) + "\n" + geometry);
        const auto number = [&](const std::string& key) {
            const auto at = geometry.find(key + "=");
            return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + key.size() + 1);
        };
        EXPECT_GT(number("WIDTH"), 0);
        EXPECT_LE(number("WIDTH"), 1280);
        EXPECT_LE(number("HEIGHT"), 1024);
        if (std::string(c) != "huge") {
            EXPECT_EQ(number("WIDTH"), 540) << "not read: the size asked for by default";
        }
    }
    ASSERT_TRUE(fs::is_regular_file(dir_ / "data" / "window.json")) << "the exit keeps a file of its own in its place";
    EXPECT_TRUE(kept().is_object());
}

}  // namespace
}  // namespace bankshot::testing
