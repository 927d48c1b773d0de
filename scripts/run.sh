#!/usr/bin/env bash
# Installs what is missing, builds, prepares the system root and starts Pagevane.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what the program needs: the program, its setup step, the companion converter zirir and
# the port monitor library. The tests and the benchmark are built by scripts/test.sh.
BUILD_TARGETS="pagevane pagevane-setup zirir quisk64" scripts/build.sh build
build/bin/pagevane-setup
exec build/bin/pagevane "$@"
