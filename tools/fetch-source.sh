#!/usr/bin/env bash
# Unpacks a Debian source package into DEST/<package>-<version>/ and prints that folder; with
# --enable only makes sure the configured Debian sources have deb-src entries.
#   tools/fetch-source.sh box2d build/deps/src
# Run by CMake at configure time (Box2D is built from its source with the project's flags).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT=(apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)

has_sources() { [ -n "$(apt-get source --print-uris -qq box2d 2>/dev/null)" ]; }

enable_sources() {
  has_sources && return
  echo "fetch-source: adding deb-src entries for the configured Debian sources" >&2
  local list=/etc/apt/sources.list.d/flarewisp-deb-src.sources
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$list" ] && continue
    sed -n 's/^Types: deb$/Types: deb-src/; p' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$tmp.list"
    [ -s "$tmp.list" ] && $SUDO cp "$tmp.list" /etc/apt/sources.list.d/flarewisp-deb-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && $SUDO cp "$tmp" "$list"
  rm -f "$tmp"
  $SUDO "${APT[@]}" update -qq >&2
}

if [ "${1:-}" = "--enable" ]; then
  enable_sources
  exit 0
fi
package=${1:?package name}
dest=${2:?destination folder}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
found=$(find "$dest" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
if [ -z "$found" ]; then
  command -v dpkg-source >/dev/null 2>&1 || $SUDO "${APT[@]}" install -y -qq --no-install-recommends dpkg-dev >&2
  enable_sources
  # One fetch at a time per folder: several build trees may configure at once.
  (
    flock 9
    found=$(find "$dest" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
    fetch() {
      (cd "$dest" && apt-get source -qq "$1" >/dev/null 2>&1)
    }
    # When the newest version's files cannot be fetched (a security update not on every mirror),
    # the other versions the sources list, newest first.
    older() {
      local version
      for version in $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V); do
        fetch "$package=$version" && return 0
      done
      return 1
    }
    [ -n "$found" ] || fetch "$package" || older || {
      echo "fetch-source: apt-get source $package failed" >&2
      exit 1
    }
  ) 9>"$dest/.$package.lock"
  found=$(find "$dest" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
fi
[ -n "$found" ] || { echo "fetch-source: no $package source in $dest" >&2; exit 1; }
echo "$found"
