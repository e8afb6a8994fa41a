#!/usr/bin/env bash
# The browser build: installs what it needs (Debian's emscripten and
# chromium), builds Box2D, SQLite and SDL2 (only its software renderer is
# used) for WebAssembly from Debian's own source packages, then the game
# into build/web/.
#
#   scripts/web.sh          build build/web/ (index.html, .js, .wasm, packed content)
#   scripts/web.sh serve    build, then serve build/web on http://127.0.0.1:8000/
#
# The source packages are fetched with apt through a private configuration
# in build/web-deps/apt: the system's apt sources and lists stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
out=$root/build/web
jobs=${BANKSHOT_WEB_JOBS:-4}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

need=()
command -v emcc >/dev/null || need+=(emscripten)
command -v chromium >/dev/null || need+=(chromium)
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
command -v tclsh >/dev/null || need+=(tcl)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  echo "web: installing ${need[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
# Where node is not Debian's, emscripten finds its modules only this way.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The native build draws the glyph file and the icons with the game's own
# renderer; the browser build packs what it drew.
if [ ! -f build/release/glyphs.bin ] || [ ! -x build/release/dist/draw_icon ]; then
  ./scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$jobs" --target bankshot_glyphs draw_icon
fi

mkdir -p "$deps/apt/lists/partial" "$deps/src" "$deps/build" "$deps/prefix/include" "$deps/prefix/lib"
apt_opts=(-o "Dir::Etc::SourceList=$deps/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache" -o "APT::Sandbox::User=root")
fetch_sources() {
  # The mirror and release the system already uses, as a deb-src entry of our own.
  local uri suite
  uri=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 2>/dev/null | head -n1)
  suite=$(apt-get indextargets --format '$(RELEASE)' 'Created-By: Packages' 2>/dev/null | head -n1)
  uri=${uri:-http://deb.debian.org/debian/}
  suite=${suite:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$deps/apt/sources.list"
  mkdir -p "$deps/apt/cache/archives/partial"
  apt-get "${apt_opts[@]}" update -qq
  (cd "$deps/src" && apt-get "${apt_opts[@]}" source -qq box2d sqlite3 libsdl2 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
}
src_dir() { find "$deps/src" -maxdepth 1 -type d -name "$1-*" | sort | tail -n1; }
if [ -z "$(src_dir box2d)" ] || [ -z "$(src_dir sqlite3)" ] || [ -z "$(src_dir libsdl2)" ]; then
  fetch_sources
fi
box2d_src=$(src_dir box2d)
sqlite_src=$(src_dir sqlite3)
sdl_src=$(src_dir libsdl2)
case "$box2d_src" in *-2.4.1) ;; *) echo "web: expected Box2D 2.4.1, found $box2d_src" >&2; exit 1 ;; esac

if [ ! -f "$deps/prefix/lib/cmake/box2d/box2dConfig.cmake" ]; then
  echo "web: building Box2D for WebAssembly"
  emcmake cmake -S "$box2d_src" -B "$deps/build/box2d" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
    -DBOX2D_USER_SETTINGS=ON -DCMAKE_CXX_FLAGS="-I$root/backend/web/box2d" -DCMAKE_INSTALL_PREFIX="$deps/prefix" >/dev/null
  cmake --build "$deps/build/box2d" -j"$jobs" --target install >/dev/null
fi

if [ ! -f "$deps/prefix/lib/libsqlite3.a" ]; then
  echo "web: building SQLite for WebAssembly"
  mkdir -p "$deps/build/sqlite"
  # The amalgamation is made by the source's own native tools, then compiled for the browser.
  (cd "$deps/build/sqlite" && "$sqlite_src/configure" >/dev/null && make -s sqlite3.c >/dev/null)
  emcc -O2 -c "$deps/build/sqlite/sqlite3.c" -o "$deps/build/sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0
  emar rcs "$deps/prefix/lib/libsqlite3.a" "$deps/build/sqlite/sqlite3.o"
  cp "$deps/build/sqlite/sqlite3.h" "$deps/prefix/include/"
fi

if [ ! -f "$deps/prefix/lib/cmake/SDL2/SDL2Config.cmake" ]; then
  echo "web: building SDL2 for WebAssembly (a few minutes, once)"
  emcmake cmake -S "$sdl_src" -B "$deps/build/sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF \
    -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_OFFSCREEN=ON -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" >/dev/null
  cmake --build "$deps/build/sdl2" -j"$jobs" --target install >/dev/null
fi

# nlohmann/json is headers only: the system's, seen by the browser build
# without the rest of /usr/include.
if [ ! -d "$deps/prefix/include/nlohmann" ]; then
  cp -r /usr/include/nlohmann "$deps/prefix/include/"
  mkdir -p "$deps/prefix/share/cmake"
  cp -r /usr/share/cmake/nlohmann_json "$deps/prefix/share/cmake/"
fi

emcmake cmake -S "$root" -B "$root/build/web-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBANKSHOT_WEB=ON -DBANKSHOT_WITH_SDL=OFF -DBANKSHOT_TESTS=OFF -DBANKSHOT_BENCH=OFF \
  -DCMAKE_FIND_ROOT_PATH="$deps/prefix" \
  -Dbox2d_DIR="$deps/prefix/lib/cmake/box2d" -DSDL2_DIR="$deps/prefix/lib/cmake/SDL2" \
  -Dnlohmann_json_DIR="$deps/prefix/share/cmake/nlohmann_json" \
  -DSQLite3_INCLUDE_DIR="$deps/prefix/include" -DSQLite3_LIBRARY="$deps/prefix/lib/libsqlite3.a" \
  -DBANKSHOT_WEB_GLYPHS="$root/build/release/glyphs.bin" \
  -DBANKSHOT_WEB_OUT="$out" >/dev/null
cmake --build "$root/build/web-build" -j"$jobs" --target bankshot_web_page
# The icons of the manifest, drawn at their sizes by the game's own renderer.
rm -rf "$deps/icons" && build/release/dist/draw_icon "$deps/icons" bankshot 48 192 512 >/dev/null
mkdir -p "$out/icons"
for size in 48 192 512; do cp "$deps/icons/${size}x${size}/apps/bankshot.png" "$out/icons/icon-$size.png"; done
echo "web: built $out"

if [ "${1:-}" = serve ]; then
  echo "web: serving $out on http://127.0.0.1:8000/ (Ctrl+C stops)"
  cd "$out" && exec python3 -m http.server 8000 --bind 127.0.0.1
fi
