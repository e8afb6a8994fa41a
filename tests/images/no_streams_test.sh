#!/usr/bin/env bash
# The game's own images use no iostreams, locale, regex or std::filesystem:
# one stream, or one file that includes <iostream>, builds the C++ locale and
# its facets at start-up, and one path made or looked up brings in the
# library's path code; their pages then stay resident while a level plays.
# Lists every symbol of each image (its own and those it takes from
# libstdc++) that names one of them, and fails if there is any.
# usage: no_streams_test.sh IMAGE...
set -euo pipefail

pattern='std::(basic_(i|o|io)?stream<|basic_ios<|(__cxx11::)?basic_(i|o)?(string|f)stream<|(__cxx11::)?basic_(stream|string|file)buf<|(i|o|io)stream\b|ios_base\b|locale\b|ctype<|num_(put|get)<|use_facet|has_facet|c(out|err|in|log)\b|__ostream_insert|getline<|(__cxx11::)?basic_regex|regex_|__detail::_(Scanner|Compiler|Executor)|filesystem::)'

status=0
for image in "$@"; do
  if [ ! -f "$image" ]; then
    echo "no_streams: $image is missing" >&2
    status=1
    continue
  fi
  # The full symbol table where there is one, the dynamic one otherwise.
  symbols=$(nm -C "$image" 2>/dev/null || true)
  [ -n "$symbols" ] || symbols=$(nm -C -D "$image")
  found=$(grep -E "$pattern" <<<"$symbols" | sed -E 's/^[0-9a-f ]+ [A-Za-z] //' | sort -u || true)
  if [ -n "$found" ]; then
    echo "no_streams: $image names $(wc -l <<<"$found") stream, locale, regex or filesystem symbols:" >&2
    head -n 40 <<<"$found" >&2
    status=1
  else
    echo "no_streams: $image: none"
  fi
done
exit $status
