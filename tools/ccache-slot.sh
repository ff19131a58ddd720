#!/usr/bin/env bash
# The compiler launcher of the test command's trees: a compile through ccache (or straight, with
# no ccache) once one of FLAREWISP_SLOTS slots in FLAREWISP_SLOT_DIR is free. The phases build
# side by side, each with as many jobs as there are processors; the slots keep the compiles of
# all of them together to that many (a batch of files takes up to a gigabyte to compile), and any
# tree that still has work takes the processors the others leave. Outside the test command (no
# FLAREWISP_SLOT_DIR) a compile starts at once.
#
# These trees precompile their common headers (CMakeLists.txt): ccache may use a file's cached
# object when the header it was built with is the same, whatever its time and definitions.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime
  set -- ccache "$@"
fi
[ -n "${FLAREWISP_SLOT_DIR:-}" ] && [ -d "$FLAREWISP_SLOT_DIR" ] || exec "$@"
# A slot is a lock on a file; the compiler inherits it, so the slot is held until it exits (or
# dies). Dozens of compiles wait at once in a cold run: they try the locks from one process
# each, without starting a program per try (a shell loop of flock and sleep took whole
# processors just to wait).
exec perl -e '
  use Fcntl qw(:flock F_GETFD F_SETFD FD_CLOEXEC);
  my ($dir, $slots, @command) = @ARGV;
  my @files;
  for my $n (0 .. $slots - 1) {
    open(my $file, ">>", "$dir/$n") or die "ccache-slot: $dir/$n: $!\n";
    push @files, $file;
  }
  my $first = int(rand($slots));
  while (1) {
    for my $i (0 .. $slots - 1) {
      my $file = $files[($first + $i) % $slots];
      next unless flock($file, LOCK_EX | LOCK_NB);
      fcntl($file, F_SETFD, fcntl($file, F_GETFD, 0) & ~FD_CLOEXEC);
      close($_) for grep { $_ != $file } @files;
      exec { $command[0] } @command or die "ccache-slot: $command[0]: $!\n";
    }
    select(undef, undef, undef, 0.05);
  }
' "$FLAREWISP_SLOT_DIR" "${FLAREWISP_SLOTS:-$(nproc)}" "$@"
