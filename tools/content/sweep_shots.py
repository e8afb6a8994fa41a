#!/usr/bin/env python3
"""Designer's aid: fires one ball at each launch angle in a level and prints
what became of it, so a layout can be tuned until its shots are not hair-thin.

    python3 tools/content/sweep_shots.py LEVEL [DELAYS] [STEP]

DELAYS is a comma list of seconds to wait before the shot (for moving parts),
STEP the angle step in degrees. Each character of a row is one angle, from 20
to 160 degrees (90 is straight up): W scored, L lost on the ground, B burnt,
S still in flight after the wait, ? nothing happened (no launch).
Needs the headless program in build/content (or BANKSHOT_BIN).
"""

import json
import math
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = os.environ.get("BANKSHOT_BIN", os.path.join(ROOT, "build", "content", "bankshot"))


def shoot(level, angle, delay, flight=3.5):
    # The launcher fires against the drag, so drag away from the wanted direction.
    dx = -300 * math.cos(math.radians(angle))
    dy = -300 * math.sin(math.radians(angle))
    script = []
    if delay > 0:
        script.append("wait %.3f" % delay)
    script += ["drag %.3f %.3f 0.05" % (dx, dy), "wait %.2f" % flight,
               "count LosePanel", "count ballbrefab(Clone)", "events", "sounds"]
    with tempfile.TemporaryDirectory(prefix="sweep") as data:
        run = subprocess.run([BIN, "--headless", "--script", "-", "--scene", str(level + 4), "--data-dir", data,
                              "--ads", "primary=nofill,secondary=nofill"],
                             input="\n".join(script) + "\n", capture_output=True, text=True)
    out = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    events = [e for o in out if "events" in o for e in o["events"]]
    sounds = [s for o in out if "sounds" in o for s in o["sounds"]]
    counts = [o["count"] for o in out if "count" in o]
    if "goal" in sounds or any(e.startswith("Level_Completed") for e in events):
        return "W"
    if "lava" in sounds:
        return "B"
    if counts and counts[0]:
        return "L"
    if len(counts) > 1 and counts[1]:
        return "S"
    return "?"


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    level = int(argv[1])
    delays = [float(x) for x in argv[2].split(",")] if len(argv) > 2 else [0.0]
    step = float(argv[3]) if len(argv) > 3 else 2.0
    angles = [20 + i * step for i in range(int(140 / step) + 1)]
    with ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        for delay in delays:
            row = "".join(pool.map(lambda a: shoot(level, a, delay), angles))
            widest = max(len(part) for part in "".join(c if c == "W" else " " for c in row).split() or [""])
            print("level %-2d delay %4.1f  %s  widest %.0f deg" % (level, delay, row, widest * step))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
