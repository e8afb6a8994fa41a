#!/usr/bin/env bash
# Runs the fuzz targets for longer than the test run does, keeping what they
# find in build/fuzz/tests/fuzz/corpus/. Usage: scripts/fuzz.sh [SECONDS] [content|script|glyph]
# (600 seconds each by default, every target). A crash leaves its input as
# crash-* in the current directory and ends the run with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
targets=("${@:2}")
((${#targets[@]})) || targets=(content script glyph)

./scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
for kind in "${targets[@]}"; do
  case "$kind" in
    content) seeds=(tests/fuzz/seeds content/scenes content/templates content/parts) ;;
    script) seeds=(tests/app/scripts) ;;
    glyph) seeds=(build/fuzz/tests/fuzz/seeds/glyph) ;;
    *) echo "fuzz: no target \"$kind\" (content, script or glyph)" >&2; exit 2 ;;
  esac
  corpus="build/fuzz/tests/fuzz/corpus/$kind"
  mkdir -p "$corpus"
  echo "=== fuzz $kind for $seconds s"
  "build/fuzz/tests/fuzz/${kind}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "${seeds[@]}"
done
