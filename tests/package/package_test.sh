#!/usr/bin/env bash
# Builds the Debian package from this build, unpacks it into a scratch root
# and plays the unpacked game there, away from the checkout: the package has
# to carry everything the game reads, and the desktop files have to pass the
# freedesktop validators.
#   package_test.sh BUILD_DIR SCRIPTS_DIR
set -uo pipefail
build=$(cd "$1" && pwd) || exit 1
scripts=$(cd "$2" && pwd) || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in cpack dpkg-deb desktop-file-validate appstreamcli readelf; do
    command -v "$tool" >/dev/null || { echo "FAIL: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cwd" "$work/home"

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

# The libraries come from dpkg-shlibdeps, which writes versions.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in 'libc6 (>=' 'libsdl2-2.0-0 (>=' 'libbox2d' 'zlib1g' 'libsqlite3-0 (>='; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# The texts' glyphs come with the game: no font library or font package.
[[ $depends != *freetype* && $depends != *fonts-* && $depends != *fontconfig* ]] ||
    fail "Depends names a font library or font: $depends"

dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }
usr=$work/root/usr

# The libc6 the package asks for is one whose loader takes every image it
# ships: the newest glibc version any of them needs (GLIBC_ABI_DT_RELR, packed
# relocations, came with 2.36).
glibc_need=$(find "$usr" -type f \( -name bankshot -o -name '*.so' \) -exec readelf -V --wide {} + |
    sed -n 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p; s/.*Name: GLIBC_ABI_DT_RELR .*/2.36/p' | sort -V | tail -1)
libc_asked=$(grep -o 'libc6 (>= [0-9.]*)' <<<"$depends" | sed 's/.*>= \([0-9.]*\))/\1/' | sort -V | tail -1)
[ -n "$glibc_need" ] || fail "no glibc version need was read from the images under $usr"
[[ $(printf '%s\n%s\n' "$glibc_need" "$libc_asked" | sort -V | tail -1) == "$libc_asked" ]] ||
    fail "the images need glibc $glibc_need, the package asks for libc6 >= ${libc_asked:-nothing}: $depends"

game() (
    # Away from the checkout, with nothing pointing at it.
    cd "$work/cwd" && env -u BANKSHOT_CONTENT -u XDG_DATA_HOME HOME="$work/home" "$@"
)

out=$(game "$usr/bin/bankshot" --check-content 2>&1) || fail "--check-content: $out"
[[ $out == "content ok: "*" in $usr/share/bankshot" ]] || fail "--check-content read elsewhere: $out"

out=$(game "$usr/bin/bankshot" --headless --scene 5 --data-dir "$work/data" \
      --script "$scripts/level1_straight_down.txt" 2>&1) || fail "headless script: $out"
grep -q '"scene":3,"name":"WinScreen"' <<<"$out" || fail "the shot did not win level 1: $out"
[ -s "$work/data/prefs.sqlite3" ] || fail "no preferences were written in $work/data"

# A moved copy finds its own content; the environment overrides it, and
# --content overrides both.
mv "$work/root" "$work/moved"
usr=$work/moved/usr
out=$(game "$usr/bin/bankshot" --check-content 2>&1) || fail "moved --check-content: $out"
[[ $out == *" in $usr/share/bankshot" ]] || fail "the moved copy read elsewhere: $out"
out=$(cd "$work/cwd" && BANKSHOT_CONTENT="$work/nowhere" "$usr/bin/bankshot" --check-content 2>&1)
[ $? -eq 2 ] && [[ $out == *"$work/nowhere"* ]] || fail "BANKSHOT_CONTENT was not used: $out"
out=$(cd "$work/cwd" && BANKSHOT_CONTENT="$work/nowhere" "$usr/bin/bankshot" --check-content \
      --content "$usr/share/bankshot" 2>&1) || fail "--content did not win over BANKSHOT_CONTENT: $out"

# The program links none of the window's libraries; the moved copy finds its
# window module under its own lib/ and draws with it.
needed=$(readelf -d "$usr/bin/bankshot" | grep NEEDED)
[[ $needed != *SDL* && $needed != *fontconfig* ]] || fail "the program links the window's libraries: $needed"
# SQLite is the system's, so its fixes reach players with the distribution's.
[[ $needed == *libsqlite3.so* ]] || fail "the program does not load the system's SQLite: $needed"
modules=$(cd "$work/moved" && find . -name 'bankshot-window.so')
[[ $modules == ./usr/lib/*/bankshot-window.so ]] || fail "the window module is not under usr/lib: $modules"
module_needed=$(readelf -d "$work/moved/$modules" | grep NEEDED)
[[ $module_needed == *SDL2* ]] || fail "readelf found no libraries the window module links: $module_needed"
[[ $module_needed != *freetype* && $module_needed != *fontconfig* ]] ||
    fail "the window module links a font library: $module_needed"
[[ $module_needed == *libz.so* ]] || fail "the window module does not link zlib: $module_needed"
[ -s "$usr/share/bankshot/glyphs.bin" ] || fail "no glyph file beside the content in $usr/share/bankshot"
out=$(game "$usr/bin/bankshot" --screenshot "$work/shot.png" --scene 5 --data-dir "$work/data" 2>&1) ||
    fail "the moved copy drew no screenshot: $out"
[ -s "$work/shot.png" ] || fail "no screenshot at $work/shot.png: $out"
[[ $out != *"no text"* ]] || fail "the moved copy drew no texts: $out"

desktop=("$usr"/share/applications/*.desktop)
desktop-file-validate "${desktop[0]}" || fail "desktop-file-validate ${desktop[0]}"
appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
# The tree check also ties the metainfo to its desktop entry.
appstreamcli validate-tree --no-net "$work/moved" >/dev/null || fail "appstreamcli validate-tree"

icon=$(sed -n 's/^Icon=//p' "${desktop[0]}")
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${desktop[0]}")
[ -x "$usr/bin/$exec_name" ] || fail "Exec=$exec_name is not in usr/bin"
for size in 16 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon $png"
        continue
    fi
    # A PNG: the signature, then IHDR with width and height.
    header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
    [ "$header" = "$want" ] || fail "$png is not a ${size}x${size} PNG"
done

# The man page names every option that --help lists, and reads cleanly.
man=("$usr"/share/man/man6/bankshot.6*)
page=$(if [[ ${man[0]} == *.gz ]]; then gzip -dc "${man[0]}"; else cat "${man[0]}"; fi)
for option in $(game "$usr/bin/bankshot" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the man page does not describe $option"
done
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z -Tutf8 <<<"$page" 2>&1)
    [ -z "$warnings" ] || fail "groff: $warnings"
fi

version=$(game "$usr/bin/bankshot" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$usr"/share/metainfo/*.metainfo.xml ||
    fail "the metainfo has no release $version"

[ $failures -eq 0 ] && echo "package ok: $(basename "$deb")"
exit $((failures > 0))
