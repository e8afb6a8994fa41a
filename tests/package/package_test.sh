#!/usr/bin/env bash
# Builds the Debian package as Debian does (dpkg-buildpackage, from a copy of
# the source), holds it up against lintian, unpacks it into a scratch root
# and plays the unpacked game there, away from the checkout: the package has
# to carry everything the game reads, and the desktop files have to pass the
# freedesktop validators.
#   package_test.sh SOURCE_DIR SCRIPTS_DIR
set -uo pipefail
source=$(cd "$1" && pwd) || exit 1
scripts=$(cd "$2" && pwd) || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in dpkg-buildpackage dh lintian dpkg-deb desktop-file-validate appstreamcli readelf; do
    command -v "$tool" >/dev/null || { echo "FAIL: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cwd" "$work/home" "$work/src/bankshot"

# The package is built beside the copy, as dpkg-buildpackage writes it to the
# parent directory; build/ and .cache/ are the checkout's own, not source.
tar -C "$source" --exclude=./build --exclude=./.git --exclude=./.cache --exclude='./obj-*' -cf - . | tar -C "$work/src/bankshot" -xf - ||
    { echo "FAIL: copying the source" >&2; exit 1; }
if ! (cd "$work/src/bankshot" && DEB_BUILD_OPTIONS="parallel=${BANKSHOT_PACKAGE_JOBS:-6}" \
        dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
    tail -60 "$work/build.log" >&2
    echo "FAIL: dpkg-buildpackage -us -uc -b" >&2
    exit 1
fi
debs=("$work"/src/bankshot_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single bankshot .deb in ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
changes=("$work"/src/bankshot_*.changes)

# No error and no warning. The pedantic and informational tags are printed
# for the reader; what they say and why they stay is in the README.
lintian_out=$(lintian --pedantic --display-info --fail-on error,warning "${changes[0]}" 2>&1)
lintian_status=$?
echo "lintian --pedantic: ${lintian_out:-nothing to say}"
[ $lintian_status -eq 0 ] || fail "lintian found errors or warnings"

# The libraries come from dpkg-shlibdeps, which writes versions, and each is
# named once.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in 'libc6 (>=' 'libsdl2-2.0-0 (>=' 'libbox2d' 'zlib1g (>=' 'libsqlite3-0 (>='; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
twice=$(tr ',' '\n' <<<"$depends" | awk '{print $1}' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once: $depends"
# The texts' glyphs come with the game: no font library or font package.
[[ $depends != *freetype* && $depends != *fonts-* && $depends != *fontconfig* ]] ||
    fail "Depends names a font library or font: $depends"

# No maintainer script calls ldconfig: the package has no public library.
dpkg-deb -e "$deb" "$work/control" || { echo "FAIL: dpkg-deb -e" >&2; exit 1; }
! grep -rq ldconfig "$work/control" || fail "the package's control files call ldconfig: $(ls "$work/control")"

dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }
usr=$work/root/usr

# The libc6 the package asks for is one whose loader takes every image it
# ships: the newest glibc version any of them needs (GLIBC_ABI_DT_RELR, packed
# relocations, would need 2.36, which dpkg-shlibdeps does not see).
images=("$usr/games/bankshot" "$usr"/lib/*/bankshot/*.so)
glibc_need=$(readelf -V --wide "${images[@]}" |
    sed -n 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p; s/.*Name: GLIBC_ABI_DT_RELR .*/2.36/p' | sort -V | tail -1)
libc_asked=$(grep -o 'libc6 (>= [0-9.]*)' <<<"$depends" | sed 's/.*>= \([0-9.]*\))/\1/' | sort -V | tail -1)
[ -n "$glibc_need" ] || fail "no glibc version need was read from the images under $usr"
[[ $(printf '%s\n%s\n' "$glibc_need" "$libc_asked" | sort -V | tail -1) == "$libc_asked" ]] ||
    fail "the images need glibc $glibc_need, the package asks for libc6 >= ${libc_asked:-nothing}: $depends"

# Hardened as dpkg-buildflags has it: position-independent, relocations
# read-only and bound at start, the stack protector and fortified calls.
for image in "${images[@]}"; do
    name=${image#"$usr"/}
    readelf -h "$image" | grep -q 'Type: *DYN' || fail "$name is not position-independent"
    readelf -lW "$image" | grep -q GNU_RELRO || fail "$name has no read-only relocations (relro)"
    readelf -dW "$image" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "$name does not bind at start (bindnow)"
    symbols=$(readelf --dyn-syms -W "$image")
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
    grep -Eq ' __[a-z]+_chk' <<<"$symbols" || fail "$name calls no fortified function"
done

# The copyright file covers the game and the font its glyphs come from, with
# the font's licence; the changelog is the version the program says.
copyright=$usr/share/doc/bankshot/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^Files: usr/share/bankshot/glyphs.bin' "$copyright" || fail "the copyright file does not cover glyphs.bin"
grep -q 'only if the fonts$' "$copyright" && grep -q '^License: bitstream-vera$' "$copyright" ||
    fail "the copyright file lacks the DejaVu fonts' licence"
changelog_version=$(gzip -dc "$usr/share/doc/bankshot/changelog.gz" | sed -n '1s/^bankshot (\([^)]*\)).*/\1/p')

game() (
    # Away from the checkout, with nothing pointing at it.
    cd "$work/cwd" && env -u BANKSHOT_CONTENT -u XDG_DATA_HOME HOME="$work/home" "$@"
)

out=$(game "$usr/games/bankshot" --check-content 2>&1) || fail "--check-content: $out"
[[ $out == "content ok: "*" in $usr/share/bankshot" ]] || fail "--check-content read elsewhere: $out"

out=$(game "$usr/games/bankshot" --headless --scene 5 --data-dir "$work/data" \
      --script "$scripts/level1_straight_down.txt" 2>&1) || fail "headless script: $out"
grep -q '"scene":3,"name":"WinScreen"' <<<"$out" || fail "the shot did not win level 1: $out"
[ -s "$work/data/prefs.sqlite3" ] || fail "no preferences were written in $work/data"

# A moved copy finds its own content; the environment overrides it, and
# --content overrides both.
mv "$work/root" "$work/moved"
usr=$work/moved/usr
out=$(game "$usr/games/bankshot" --check-content 2>&1) || fail "moved --check-content: $out"
[[ $out == *" in $usr/share/bankshot" ]] || fail "the moved copy read elsewhere: $out"
out=$(cd "$work/cwd" && BANKSHOT_CONTENT="$work/nowhere" "$usr/games/bankshot" --check-content 2>&1)
[ $? -eq 2 ] && [[ $out == *"$work/nowhere"* ]] || fail "BANKSHOT_CONTENT was not used: $out"
out=$(cd "$work/cwd" && BANKSHOT_CONTENT="$work/nowhere" "$usr/games/bankshot" --check-content \
      --content "$usr/share/bankshot" 2>&1) || fail "--content did not win over BANKSHOT_CONTENT: $out"

# The program links none of the window's libraries; the moved copy finds its
# window module under its own lib/ and draws with it.
needed=$(readelf -d "$usr/games/bankshot" | grep NEEDED)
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
out=$(game "$usr/games/bankshot" --screenshot "$work/shot.png" --scene 5 --data-dir "$work/data" 2>&1) ||
    fail "the moved copy drew no screenshot: $out"
[ -s "$work/shot.png" ] || fail "no screenshot at $work/shot.png: $out"
[[ $out != *"no text"* ]] || fail "the moved copy drew no texts: $out"

desktop=("$usr"/share/applications/*.desktop)
desktop-file-validate "${desktop[0]}" || fail "desktop-file-validate ${desktop[0]}"
appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
# The tree check also ties the metainfo to its desktop entry.
appstreamcli validate-tree --no-net "$work/moved" >/dev/null || fail "appstreamcli validate-tree"

icon=$(sed -n 's/^Icon=//p' "${desktop[0]}")
exec_path=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${desktop[0]}")
[[ $exec_path == /usr/games/bankshot ]] || fail "the menu entry does not start /usr/games/bankshot: Exec=$exec_path"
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
for option in $(game "$usr/games/bankshot" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the man page does not describe $option"
done
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z -Tutf8 <<<"$page" 2>&1)
    [ -z "$warnings" ] || fail "groff: $warnings"
fi

version=$(game "$usr/games/bankshot" --version | awk '{print $2}')
[ "$changelog_version" = "$version" ] || fail "the changelog is of ${changelog_version:-no version}, the program $version"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not of version $version"
grep -q "<release version=\"$version\"" "$usr"/share/metainfo/*.metainfo.xml ||
    fail "the metainfo has no release $version"

[ $failures -eq 0 ] && echo "package ok: $(basename "$deb")"
exit $((failures > 0))
