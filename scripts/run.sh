#!/usr/bin/env bash
# Sets up what is missing, builds the release build and starts the game.
# Arguments go to the game: ./scripts/run.sh --headless --script my.txt
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target bankshot
exec build/release/bankshot "$@"
