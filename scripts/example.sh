#!/bin/bash
# The main job on a fresh machine: install what is needed, build every program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh example
scripts/build.sh
