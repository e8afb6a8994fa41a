// Runs the real program in real windows on a virtual X display: a shell
// script drives it the way a person would, with xdotool.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_support.hpp"

namespace bankshot::testing {

inline bool have_tool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The script sees $BIN (the program), $DATA (a data directory) and $DIR
// (scratch space), and the shell function `open_window ARGS...`, which
// starts the program on $DATA and waits for its window and for its scene's
// first log line (every screen used here writes one when it starts): $pid
// and $wid are set after it; `drag_down`, a mouse drag down the middle of the
// window that launches level 1's ball; and `wait_for_event PATTERN TICKS`,
// which waits up to TICKS quarter seconds for an analytics event matching
// the extended regular expression PATTERN. Returns the script's exit code,
// having reported a failure.
// `wm`, when given, is a window manager started on the display first.
inline int run_under_xvfb(const TempDir& dir, const std::string& body, const std::string& screen = "1280x1024x24",
                          const std::string& wm = "") {
    const fs::path script = dir / "play.sh";
    std::ofstream s(script);
    // Xvfb picks its own free display and says which: tests running at the
    // same time never share one (xvfb-run -a can race into that).
    s << "Xvfb -displayfd 3 -screen 0 " << screen << " -nolisten tcp 3>\"$DIR/display\" 2>\"$DIR/xvfb.txt\" &\n"
         "xvfb=$!\n"
         "trap 'kill $xvfb' EXIT\n"
         "for i in $(seq 100); do [ -s \"$DIR/display\" ] && break; sleep 0.05; done\n"
         "[ -s \"$DIR/display\" ] || { echo 'no X server' >&2; cat \"$DIR/xvfb.txt\" >&2; exit 4; }\n"
         "export DISPLAY=:$(cat \"$DIR/display\")\n"
      << (wm.empty() ? "" : wm + " >\"$DIR/wm.txt\" 2>&1 &\nwm=$!\ntrap 'kill $wm $xvfb' EXIT\nsleep 1\n") <<
         "open_window() {\n"
         "  logged=$(cat \"$DATA/bankshot.log\" 2>/dev/null | wc -c)\n"
         "  \"$BIN\" --data-dir \"$DATA\" \"$@\" >>\"$DIR/out.txt\" 2>&1 & pid=$!\n"
         "  wid=$(timeout 20 xdotool search --sync --onlyvisible --all --pid $pid --name '^Bankshot$' | head -n 1)\n"
         "  if [ -z \"$wid\" ]; then echo 'no window' >&2; kill $pid; exit 3; fi\n"
         "  echo found >\"$DIR/window.txt\"\n"
         // A loaded machine can take seconds from the window to the first
         // frame; input sent before it would meet a game still loading.
         "  for i in $(seq 200); do\n"
         "    [ \"$(cat \"$DATA/bankshot.log\" 2>/dev/null | wc -c)\" -gt \"$logged\" ] && break; sleep 0.05\n"
         "  done\n"
         "  sleep 0.5\n"
         "}\n"
         "drag_down() {\n"
         "  xdotool mousemove --window \"$wid\" 270 400 mousedown 1\n"
         "  for y in 430 460 490 520 550 580 610 640; do\n"
         "    xdotool mousemove --window \"$wid\" 270 $y; sleep 0.03\n"
         "  done\n"
         "  xdotool mouseup 1\n"
         "}\n"
         // A loaded machine (or a sanitizer build) can run the game slower
         // than the clock: wait for the event rather than for a fixed time.
         "wait_for_event() {\n"
         "  i=0; while [ $i -lt \"$2\" ]; do\n"
         "    grep -qE \"$1\" \"$DATA/analytics.jsonl\" 2>/dev/null && break\n"
         "    sleep 0.25; i=$((i+1))\n"
         "  done\n"
         "}\n"
      << body;
    s.close();
    fs::create_directories(dir / "data");
    const std::string command = "BIN='" + std::string(BANKSHOT_BINARY) + "' DATA='" + (dir / "data").string() +
                                "' DIR='" + dir.path().string() + "' timeout 90 sh '" + script.string() + "' >'" + (dir / "run.txt").string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    EXPECT_TRUE(fs::exists(dir / "window.txt")) << "the window never showed\n"
                                                << slurp(dir / "run.txt") << slurp(dir / "out.txt");
    EXPECT_EQ(rc, 0) << slurp(dir / "run.txt") << slurp(dir / "out.txt");
    return rc;
}

}  // namespace bankshot::testing
