#!/bin/bash
# Installs the Debian packages a purpose needs: "build" (compile the programs),
# "example" (build, and compile the bundled example with gnatmake), or "test"
# (everything the test suite drives: GTK+ 2 under Xvfb, Emacs, clang for fuzzing).
# Nothing is downloaded when every package is already there.
set -euo pipefail
purpose=${1:-build}
packages=(cmake g++ make pkg-config libgtest-dev libgtk2.0-dev gnat)
case "$purpose" in
  build | example) ;;
  test) packages+=(xvfb xdotool imagemagick x11-utils emacs-nox clang libclang-rt-14-dev libbenchmark-dev util-linux) ;;
  *) echo "usage: $0 [build|example|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
