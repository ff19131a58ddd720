#!/usr/bin/env bash
# The compiler launcher of the test command's trees: a compile through ccache (or straight, with
# no ccache) once one of FLAREWISP_SLOTS slots in FLAREWISP_SLOT_DIR is free. The phases build
# side by side, each with as many jobs as there are processors; the slots keep the compiles of
# all of them together to that many (a batch of files takes up to a gigabyte to compile), and any
# tree that still has work takes the processors the others leave. Outside the test command (no
# FLAREWISP_SLOT_DIR) a compile starts at once.
# These trees precompile their common headers (CMakeLists.txt): ccache may use a file's cached
# object when the header it was built with is the same, whatever its time and definitions.
run() {
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime
    exec ccache "$@"
  fi
  exec "$@"
}
[ -n "${FLAREWISP_SLOT_DIR:-}" ] && [ -d "$FLAREWISP_SLOT_DIR" ] || run "$@"
slots=${FLAREWISP_SLOTS:-$(nproc)}
first=$((RANDOM % slots))
while :; do
  for ((i = 0; i < slots; i++)); do
    exec 9>>"$FLAREWISP_SLOT_DIR/$(((first + i) % slots))"
    # The compiler inherits the descriptor: the slot is held until it exits.
    flock -n 9 && run "$@"
    exec 9>&-
  done
  sleep 0.05
done
