#!/usr/bin/env bash
# The window drives the engine only through its port (engine/backend.hpp),
# whose calls are virtual: the module takes from the program no function of
# the engine's classes. What it may take are the engine's free helpers (the
# file functions, the sounds' reader). Lists each class member the module
# leaves for the program to give, and fails if there is any.
# usage: window_module_imports.sh MODULE
set -euo pipefail

module=$1
if [ ! -f "$module" ]; then
  echo "window_module_imports: $module is missing" >&2
  exit 1
fi
imports=$(nm -C -D --undefined-only "$module" | sed -E 's/^ *U //' | grep -E '^bankshot::' || true)
if [ -z "$imports" ]; then
  echo "window_module_imports: $module takes nothing of the engine's; the test looks at nothing" >&2
  exit 1
fi
# A member is named Class::function; a free helper is namespace::function.
members=$(grep -E '^bankshot::engine::[A-Z][A-Za-z]*::' <<<"$imports" || true)
if [ -n "$members" ]; then
  echo "window_module_imports: $module calls the engine's classes directly, not through EnginePort:" >&2
  echo "$members" >&2
  exit 1
fi
echo "window_module_imports: $module takes $(wc -l <<<"$imports") free helpers of the engine:"
echo "$imports"
