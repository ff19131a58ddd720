#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the local service need.
# Idempotent and quiet when everything is already present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libsdl2-dev libsdl2-ttf-dev libpng-dev libjpeg-dev libfontconfig-dev fonts-inter fonts-dejavu-core
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev
  libcpp-httplib-dev libboost-dev libssl-dev openssl libpqxx-dev libpq-dev postgresql
  libfmt-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev xvfb xauth wrk locales curl python3 time
  dpkg-dev desktop-file-utils xdotool evilwm x11-utils sqlite3 sox
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Box2D is built from Debian's source package: deb-src entries must be there.
bash "$(dirname "$0")/fetch-source.sh" --enable
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
