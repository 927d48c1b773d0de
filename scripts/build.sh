#!/usr/bin/env bash
# Configures and builds Pagevane into build/ (or the folder given as $1). BUILD_TARGETS (names
# separated by blanks) builds only those targets and what they need; unset, everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
targets=()
[[ -n "${BUILD_TARGETS:-}" ]] && read -r -a targets <<<"$BUILD_TARGETS"
cmake --build "$build_dir" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"}
