#!/usr/bin/env bash
# Renders the screens a player sees into PNG files, off screen (no display
# needed): the logo, start screen, level select, level 1 while aiming, a ball
# in flight, the loss panel, the win screen, the store, the rate-us dialog and
# the bonus round.
#
#   tools/screenshots.sh [OUT_DIR] [BANKSHOT_BINARY]
set -euo pipefail
out=${1:-screenshots}
bin=${2:-build/release/bankshot}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME SCENE SECONDS SCRIPT: plays SCRIPT from SCENE, then SECONDS of game time in all.
shot() {
  local name=$1 scene=$2 after=$3 script=$4
  printf '%b' "$script" > "$work/$name.txt"
  "$bin" --data-dir "$work/data-$name" --scene "$scene" --script "$work/$name.txt" \
    --screenshot "$out/$name.png" --after "$after" > "$work/$name.out"
  echo "$out/$name.png"
}

# The window is 540 x 960, so pointer positions are in those pixels.
shot logo 0 1.5 ''
shot start 1 1.5 ''
shot level_select 2 1.0 'prefs set-int Level3finished 1\nload 2\n'
shot aiming 5 1.0 'frames 30\npointer down 270 480\nframes 2\npointer move 200 330\nframes 5\n'
shot ball_in_flight 8 1.0 'frames 10\ndrag 40 -150\nframes 25\n'
shot loss_panel 6 4.0 'frames 10\ndrag -150 -40\nframes 200\nad close\nframes 5\n'
shot win_screen 3 1.2 'prefs set-int LevelNumber 1\nprefs set-int GAMECOINS 50\nload 3\n'
shot store 4 1.0 'prefs set-int COINS 620\nload 4\n'
shot rate_us 54 1.0 'frames 10\npress Rateuss.star4rating\n'
shot bonus_round 55 6.5 'frames 200\n'
