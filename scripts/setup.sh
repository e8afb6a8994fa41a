#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Quick and silent when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev
  libsdl2-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # FreeType and the font only build the glyph file; the game needs neither.
  libfreetype-dev fonts-dejavu-core
  xvfb xdotool x11-utils
  # Two window managers, for the window tests: one that tells its frame, one that does not.
  openbox twm
  clang libclang-rt-dev
  # The Debian package: its build, and the checks its test runs.
  dpkg-dev debhelper lintian desktop-file-utils appstream groff-base
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: this script installs Debian packages and needs dpkg/apt-get;" >&2
  echo "setup: install these by other means: ${packages[*]}" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: not root and no sudo; install as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
