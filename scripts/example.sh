#!/bin/bash
# The main job on a fresh machine: install what is needed, build every program,
# then compile the bundled example with the mobile edition of ovramake and the
# real gnatmake, in a scratch folder, and run it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh example
scripts/build.sh

# The example runs in a private mount namespace with fresh /mnt and /tmp: any
# problem line the driver could note (in /tmp/bigpb) stays there, and the share's
# paths are never touched on this machine. The share's compiler-flags script is
# missing here: the shell says so on stderr and gnatmake runs all the same.
echo
echo "=== Example: compiling examples/mission1.adb with build/bin/mobile/ovramake ==="
testsupport/sandbox.sh build . bash -c '
  set -euo pipefail
  scratch=$(mktemp -d)
  cp "$OVRA_SRC/examples/mission1.adb" "$scratch/"
  cd "$scratch"
  OVRAMAKE_SOURCE="$scratch/mission1.adb" OVRAMAKE_VERIFS=1 "$OVRA_BIN/mobile/ovramake"
  echo
  echo "=== Running $scratch/mission1-exe ==="
  ./mission1-exe
'
