#!/usr/bin/env bash
# Installs what is missing, builds, prepares the system root and starts Pagevane.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
build/bin/pagevane-setup
exec build/bin/pagevane "$@"
