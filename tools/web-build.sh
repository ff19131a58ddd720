#!/usr/bin/env bash
# Builds the browser version of the game into build/web/: the page, the game's files named by
# their content hashes, later/ (what the first frame does not need), the web app's manifest with
# its icons, and the service worker (tools/web-pack.py).
#
#   1. installs the Debian packages it needs (emscripten, binaryen, chromium, nodejs, npm, ...)
#      and the npm packages its tools need (acorn for emscripten's optimiser, puppeteer-core for
#      the browser tests) under build/web-deps/node;
#   2. builds the third-party C libraries for the web once, from Debian's source packages
#      (emscripten's own ports cannot be downloaded), into build/web-deps/prefix, or takes them
#      from the cache of earlier builds (~/.cache/flarewisp/web-deps, or $FLAREWISP_WEB_CACHE);
#   3. configures build/web-cmake with emcmake, builds the game for size, lays out build/web and
#      precompresses its files.
# The desktop build is not touched. Set FLAREWISP_WEB_JOBS to change the parallelism (default 4);
# FLAREWISP_WEB_NODE_SIM=1 builds build/web-cmake/app/flarewisp-sim.js (the simulator for node) too.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DEPS=$ROOT/build/web-deps
PREFIX=$DEPS/prefix
SRC=$DEPS/src
OUT=$ROOT/build/web
JOBS=${FLAREWISP_WEB_JOBS:-4}
SIZE_FLAGS="-Oz -DNDEBUG"
# The game's own code is optimised for speed: at -Oz even std::clamp stays a call, and the start
# (the scene built, sprites drawn, the first frame composed) runs several times slower. Catching
# exceptions only where the code catches them (engine/web/WebDependencies.cmake) keeps it as
# small as it was at -Oz.
GAME_FLAGS="-O2 -DNDEBUG"
# Debian's emscripten keeps a frozen cache; nothing here may try to fetch a port.
export EM_FROZEN_CACHE=1
export PUPPETEER_SKIP_DOWNLOAD=1
export NODE_PATH=$DEPS/node/node_modules

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
APT=(apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)

log() { echo "web-build: $*"; }

install_packages() {
  local packages=(emscripten binaryen chromium dpkg-dev tcl gcc make cmake ninja-build
                  fonts-inter fonts-dejavu-core nlohmann-json3-dev libfmt-dev brotli gzip zopfli fonttools python3)
  local missing=()
  # A node that came with its own npm (not Debian's) is kept as it is.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO "${APT[@]}" update -qq
    $SUDO "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

install_node_modules() {
  if [ -f "$DEPS/node/node_modules/acorn/package.json" ] && [ -f "$DEPS/node/node_modules/puppeteer-core/package.json" ]; then
    return
  fi
  log "installing npm packages acorn and puppeteer-core"
  mkdir -p "$DEPS/node"
  (cd "$DEPS/node" && [ -f package.json ] || echo '{"private": true}' >package.json)
  (cd "$DEPS/node" && npm install --no-audit --no-fund --loglevel=error acorn@8 puppeteer-core@24 >/dev/null)
}

# Source packages need deb-src lines for the configured Debian sources.
enable_sources() { bash "$ROOT/tools/fetch-source.sh" --enable; }

# When the newest version's files cannot be fetched (a security update not on every mirror), the
# other versions the sources list, newest first.
fetch_older_source() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V); do
    (cd "$SRC" && apt-get source -qq "$package=$version" >/dev/null 2>&1) && return 0
  done
  return 1
}

# Unpacks Debian's source package into $SRC/<dir> (the dir apt-get source makes).
fetch_source() {
  local package=$1
  mkdir -p "$SRC"
  local found
  found=$(find "$SRC" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
  if [ -z "$found" ]; then
    (cd "$SRC" && apt-get source -qq "$package" >/dev/null 2>&1) || fetch_older_source "$package" || {
      echo "web-build: apt-get source $package failed" >&2
      return 1
    }
    found=$(find "$SRC" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
  fi
  echo "$found"
}

# A library's configure checks answered in advance for this emscripten (tools/web-checks/), when
# there is such a file: with none, every check is run.
check_answers() {
  local answers
  answers=$ROOT/tools/web-checks/$1-emscripten-$(EM_FROZEN_CACHE=1 emcc -dumpversion).cmake
  [ -f "$answers" ] && echo "-C$answers"
  return 0
}

cmake_lib() {
  local name=$1 dir=$2; shift 2
  local build=$DEPS/build/$name
  # Built for size: the page downloads every byte of them before its first frame.
  emcmake cmake -S "$dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS_MINSIZEREL="$SIZE_FLAGS" \
    -DCMAKE_CXX_FLAGS_MINSIZEREL="$SIZE_FLAGS" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >"$DEPS/log/$name.log" 2>&1
  cmake --build "$build" -j "$JOBS" >>"$DEPS/log/$name.log" 2>&1
  # Into the library's own folder first (what the cache keeps), then the prefix.
  cmake --install "$build" --prefix "$STAGE" >>"$DEPS/log/$name.log" 2>&1
}

# Built libraries are kept in a cache outside the tree (shared by clones and worktrees), under a
# key of everything that makes them: the recipe (the text of the functions that build it), the
# source package's version, the toolchain, and the keys of the libraries it is built on. A changed
# recipe, source or compiler is a new key, so a stale build is never used. The cached files name
# the prefix by a placeholder (a clone elsewhere has another one).
CACHE=${FLAREWISP_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/flarewisp/web-deps}
declare -A SOURCE_OF=([sdl2]=libsdl2 [zlib]=zlib [freetype_zlib]=freetype [sdl2_ttf]=libsdl2-ttf
  [sdl2_image]=libsdl2-image [sqlite3]=sqlite3)
declare -A BUILT_ON=([sdl2]="" [zlib]="" [freetype_zlib]=zlib [sdl2_ttf]="sdl2 freetype_zlib" [sdl2_image]=sdl2
  [sqlite3]="")
declare -A KEY=() DSC=()
compute_keys() {
  local toolchain name dep
  toolchain=$(EM_FROZEN_CACHE=1 emcc -v 2>&1 | head -n2
    dpkg-query -W -f='${Package} ${Version}\n' emscripten binaryen 'clang-[0-9]*' 'lld-[0-9]*' 'llvm-[0-9]*' 2>/dev/null)
  # What apt-get source would fetch: its description file's name and checksum (a second apart
  # each, so all at once).
  local dscs
  dscs=$(mktemp -d)
  for name in "${!SOURCE_OF[@]}"; do
    (apt-get source --print-uris -qq "${SOURCE_OF[$name]}" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2, $4 }' \
      >"$dscs/$name") &
  done
  wait
  # In order: a library's key takes those of the libraries it is built on.
  for name in zlib sqlite3 sdl2 freetype_zlib sdl2_image sdl2_ttf; do
    DSC[$name]=$(cat "$dscs/$name")
    KEY[$name]=$({
      declare -f "build_$name" cmake_lib fetch_source check_answers
      cat "$ROOT/tools/web-checks/$name-"* 2>/dev/null
      echo "$SIZE_FLAGS" "$toolchain" "${DSC[$name]}"
      for dep in ${BUILT_ON[$name]}; do echo "$dep ${KEY[$dep]}"; done
    } | sha256sum | cut -c1-20)
  done
  rm -rf "$dscs"
}

# Each library is built once per tree (a stamp with its key marks it done) and once per machine
# (the cache).
build_lib() {
  local name=$1
  local key=${KEY[$name]}
  local cached=$CACHE/$name-$key
  [ -f "$DEPS/stamp/$name.$key" ] && return
  STAGE=$DEPS/stage/$name
  rm -rf "$STAGE"
  mkdir -p "$STAGE/lib" "$STAGE/include"
  if [ -f "$cached/done" ]; then
    log "$name for the web from the cache ($cached)"
    cp -a "$cached/files/." "$STAGE/"
    grep -rlI --null @FLAREWISP_WEB_PREFIX@ "$STAGE" | xargs -0 -r sed -i "s|@FLAREWISP_WEB_PREFIX@|$PREFIX|g" || true
  else
    log "building $name for the web (log: build/web-deps/log/$name.log)"
    "build_$name"
    store_lib "$name" "$cached"
  fi
  cp -a "$STAGE/." "$PREFIX/"
  touch "$DEPS/stamp/$name.$key"
}

# Into a temporary folder, then renamed: a reader never sees half an entry, and of two trees
# storing the same key at once the first one wins.
store_lib() {
  local name=$1 cached=$2
  # Only what the key names: not an older source (the newest could not be fetched, or an older
  # one was already unpacked in this tree).
  local dsc=${DSC[$name]%% *}
  [ -n "$dsc" ] && [ -f "$SRC/$dsc" ] || return 0
  mkdir -p "$CACHE" || return 0
  local tmp
  tmp=$(mktemp -d "$CACHE/.$name.XXXXXX") && chmod 755 "$tmp" || return 0
  cp -a "$STAGE" "$tmp/files"
  grep -rlI --null "$PREFIX" "$tmp/files" | xargs -0 -r sed -i "s|$PREFIX|@FLAREWISP_WEB_PREFIX@|g" || true
  touch "$tmp/done"
  mv -T "$tmp" "$cached" 2>/dev/null || rm -rf "$tmp"
}

build_sdl2() {
  local dir
  dir=$(fetch_source libsdl2)
  cmake_lib sdl2 "$dir" $(check_answers sdl2) -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
}

# Run records are zlib streams.
# Its CMake file wants Windows resources that Debian's source leaves out: the library's own files
# are compiled directly.
build_zlib() {
  local dir
  dir=$(fetch_source zlib)
  local build=$DEPS/build/zlib
  mkdir -p "$build"
  # zconf.h as shipped (a CMake configure in the tree renames it).
  if [ -f "$dir/zconf.h" ]; then cp "$dir/zconf.h" "$build/zconf.h"; else cp "$dir/zconf.h.in" "$build/zconf.h"; fi
  local objects=() f
  # The gz* file functions are not needed (records are read and written whole).
  for f in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -I"$build" -c "$dir/$f.c" -o "$build/$f.o" >>"$DEPS/log/zlib.log" 2>&1
    objects+=("$build/$f.o")
  done
  emar rcs "$STAGE/lib/libz.a" "${objects[@]}"
  cp "$dir/zlib.h" "$build/zconf.h" "$STAGE/include/"
}

# Only the modules the game's fonts need (OpenType CFF and TrueType outlines, the smooth
# rasteriser and the auto-hinter): the others are never linked. On the zlib above (its own copy of
# zlib would clash with it in one program).
build_freetype_zlib() {
  local dir
  dir=$(fetch_source freetype)
  mkdir -p "$DEPS/ftconfig"
  cat >"$DEPS/ftconfig/flarewisp-ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
  cmake_lib freetype_zlib "$dir" -DCMAKE_C_FLAGS="-I$DEPS/ftconfig -DFT_CONFIG_MODULES_H='<flarewisp-ftmodule.h>'" \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_sdl2_ttf() {
  local dir
  dir=$(fetch_source libsdl2-ttf)
  cmake_lib sdl2_ttf "$dir" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_INSTALL=ON -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2"
}

# Profile pictures are PNG or JPEG: stb_image decodes both, no libpng or libjpeg needed.
build_sdl2_image() {
  local dir
  dir=$(fetch_source libsdl2-image)
  cmake_lib sdl2_image "$dir" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF \
    -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
}

# SQLite's source tree makes its one-file amalgamation with the host's compiler and tclsh; that
# file is then compiled for the web. No threads and no WAL (no shared memory in the browser).
build_sqlite3() {
  local dir
  dir=$(fetch_source sqlite3)
  local build=$DEPS/build/sqlite3
  mkdir -p "$build"
  (cd "$build" && "$dir/configure" --disable-tcl >"$DEPS/log/sqlite3.log" 2>&1 &&
    make sqlite3.c >>"$DEPS/log/sqlite3.log" 2>&1)
  # The preferences' key-value table needs none of the features left out here.
  emcc $SIZE_FLAGS -c "$build/sqlite3.c" -o "$build/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_PROGRESS_CALLBACK \
    -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_UTF16 -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_DECLTYPE \
    -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_JSON -DSQLITE_OMIT_TCL_VARIABLE \
    -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_COMPILEOPTION_DIAGS -DSQLITE_OMIT_INTROSPECTION_PRAGMAS \
    -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_DQS=0 >>"$DEPS/log/sqlite3.log" 2>&1
  emar rcs "$STAGE/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$STAGE/include/"
}

# (The keys are computed first, by the caller.)
build_libraries() {
  mkdir -p "$DEPS/stamp" "$DEPS/log" "$PREFIX"
  # SDL first (the others build on it); the independent ones alongside it.
  build_lib sqlite3 &
  local sqlite=$!
  (build_lib zlib && build_lib freetype_zlib) &
  local freetype=$!
  build_lib sdl2
  build_lib sdl2_image &
  local image=$!
  wait "$freetype"
  build_lib sdl2_ttf
  local job
  for job in "$image" "$sqlite"; do wait "$job"; done
}

# The part of Inter the game's texts use (Latin with its accents, punctuation, the euro): the
# first download carries only that; DejaVu Sans stands in for anything else, from later/.
subset_fonts() {
  local dir=$ROOT/build/web-fonts
  mkdir -p "$dir"
  local face
  for face in Inter-Regular Inter-Bold; do
    local source=/usr/share/fonts/opentype/inter/$face.otf
    if [ ! -s "$dir/$face.otf" ] || [ "$source" -nt "$dir/$face.otf" ]; then
      pyftsubset "$source" --output-file="$dir/$face.otf" --layout-features='kern,liga,calt,tnum,case' \
        --unicodes='U+0020-007E,U+00A0-017F,U+0192,U+02C6-02DC,U+2000-206F,U+20AC,U+2122,U+2190-2193,U+2212'
    fi
  done
  echo "$dir"
}

GAME_BUILD=$ROOT/build/web-cmake
configure_game() {
  # ccache, or the launcher the test command sets (ccache once a compile slot is free).
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
      -DCMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}")
  fi
  local fonts
  fonts=$(subset_fonts)
  # The folders the libraries' targets name exist before the libraries are there.
  mkdir -p "$PREFIX/include/SDL2"
  # The link runs binaryen's wasm-opt at the same level as the compiler.
  emcmake cmake -S "$ROOT" -B "$GAME_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFLAREWISP_WEB_DEPS="$PREFIX" \
    -DCMAKE_C_FLAGS_RELEASE="$GAME_FLAGS" -DCMAKE_CXX_FLAGS_RELEASE="$GAME_FLAGS" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2 \
    -DFLAREWISP_WEB_FONT_DIR="$fonts" -DFLAREWISP_BUILD_TESTS=OFF -DFLAREWISP_BUILD_BENCH=OFF -DFLAREWISP_NODE_SIM=ON \
    "${launcher[@]}" >/dev/null
}

# The core needs only zlib's and SQLite's headers (the window, sound and font libraries are the
# backend's): it compiles while SDL and the others still build. Nothing is linked yet.
build_core_early() {
  local name
  for name in zlib sqlite3; do
    while [ ! -f "$DEPS/stamp/$name.${KEY[$name]}" ]; do
      kill -0 "$1" 2>/dev/null || return 0  # the libraries' build ended (or failed) first
      sleep 1
    done
  done
  log "compiling the game's core while the other libraries build"
  configure_game
  cmake --build "$GAME_BUILD" -j "$JOBS" --target flarewisp_core flarewisp_headless
}

build_game() {
  local build=$GAME_BUILD
  configure_game
  # The simulator for node from the same objects, when asked (the test command's replay check).
  local sim=()
  [ "${FLAREWISP_WEB_NODE_SIM:-}" = 1 ] && sim=(flarewisp-sim)
  cmake --build "$build" -j "$JOBS" --target flarewisp-web flarewisp-web-icon "${sim[@]}"
  # Hashed names, the manifest and its icons, the service worker, the later files, compression;
  # not again for the same inputs (the browser tests build first too, and compressing takes long).
  local later=(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  local inputs
  inputs=$(find "$build/app/web" -maxdepth 1 -type f -print0 | sort -z |
    xargs -0 cat "$ROOT/tools/web-pack.py" "$ROOT/engine/web/ServiceWorker.js" "${later[@]}" | sha256sum)
  if [ -f "$OUT/index.html" ] && [ "$(cat "$build/packed" 2>/dev/null)" = "$inputs" ]; then
    log "$OUT is up to date"
    return
  fi
  rm -f "$build/packed"
  python3 "$ROOT/tools/web-pack.py" "$build/app/web" "$OUT" "${later[@]}"
  echo "$inputs" >"$build/packed"
  log "built $OUT"
}

# Every library's stamp for its current key is there: nothing to build, and no lock to wait for
# (the stamps are written last, and another build may hold the lock for minutes).
libraries_built() {
  command -v emcc >/dev/null 2>&1 && [ -d "$DEPS/stamp" ] || return 1
  compute_keys
  local name
  for name in "${!KEY[@]}"; do [ -f "$DEPS/stamp/$name.${KEY[$name]}" ] || return 1; done
}

SECONDS=0
if [ "${1:-}" = "--libraries-only" ] && libraries_built; then exit 0; fi
# One build at a time owns build/web-deps, build/web-cmake and build/web (two at once corrupt
# each other's libraries); the browser tests hold the lock shared while they serve build/web.
mkdir -p "$ROOT/build"
exec 9>"$ROOT/build/web-build.lock"
if ! flock -n 9; then
  log "waiting for another web build (or its browser tests) to finish"
  flock 9
fi
install_packages
enable_sources
# The npm packages (needed from the first link on), the libraries and, for a whole build, the
# game's core, side by side.
compute_keys  # (before any other job of this shell: it waits for all of its own)
install_node_modules &
node_modules=$!
# The libraries have a cache of their own, keyed by compiler: not the launcher of the game's tree.
(unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER; build_libraries) &
libraries=$!
[ "${1:-}" = "--libraries-only" ] || build_core_early "$libraries"
wait "$libraries"
wait "$node_modules"
[ "${1:-}" = "--libraries-only" ] && exit 0
build_game
log "done in ${SECONDS}s"
