#!/bin/bash
# Runs one test program in a private mount namespace in which /mnt, /tmp and
# /home are fresh tmpfs folders, so the share's fixed paths can be built and
# broken freely without touching the machine. The build and source trees stay
# reachable at /mnt/.ovra-build and /mnt/.ovra-src (OVRA_BIN, OVRA_SRC).
# Usage: sandbox.sh BUILD_DIR SOURCE_DIR PROGRAM [ARGS...]
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
shift 2
exec unshare -m --propagation private -- bash -c '
  set -euo pipefail
  build=$1 source=$2
  shift 2
  # Hold both trees open: the mounts below may hide their paths.
  exec 3<"$build" 4<"$source"
  mount -t tmpfs -o mode=755 ovra-mnt /mnt
  mkdir -p /mnt/.ovra-build /mnt/.ovra-src
  mount --rbind /proc/$$/fd/3 /mnt/.ovra-build
  mount --rbind /proc/$$/fd/4 /mnt/.ovra-src
  exec 3<&- 4<&-
  mount -t tmpfs -o mode=1777 ovra-tmp /tmp
  # Temporary files go to the private /tmp too: a TMPDIR from outside may name a folder it hides.
  export TMPDIR=/tmp
  mount -t tmpfs -o mode=755 ovra-home /home
  export OVRA_BIN=/mnt/.ovra-build/bin OVRA_SRC=/mnt/.ovra-src OVRA_BUILD=/mnt/.ovra-build
  program=$1
  shift
  case "$program" in
    "$build"/*) program=/mnt/.ovra-build/${program#"$build"/} ;;
  esac
  exec "$program" "$@"
' sandbox "$build" "$source" "$@"
