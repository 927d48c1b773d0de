#!/usr/bin/env bash
# Runs the whole test suite once more under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan), then the tests that run threads under ThreadSanitizer (build-tsan).
# Both builds use -O1 and leave the benchmark out; the sanitizer options and the suppression
# files (tests/sanitizers/) are set per test by CMake.
#
#   scripts/test-sanitizers.sh            both
#   scripts/test-sanitizers.sh asan|tsan  one of them
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs="${PAGEVANE_JOBS:-$(nproc)}"
which="${1:-all}"

# The tests that start threads carry the CTest label "threads" (tests/CMakeLists.txt names them).
# The test programs start tools and Ghostscript through QProcess, whose vfork-style clone the
# sanitizer's runtime mishandles; their main (tests/common/test_main.cpp) keeps that clone away
# from it, or the starting thread's locks would go unseen and show as races.

# The same options as CMake gives each test (tests/sanitizers/SanitizerEnvironment.cmake), for
# test discovery at build time and for test programs that set their own environment.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/tsan.supp:second_deadlock_stack=1:print_suppressions=0"

run_asan() {
  cmake --preset asan >/dev/null
  cmake --build build-asan -j "$jobs"
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900)
}

# The test programs that hold threaded tests; only they (and what they need) are built.
tsan_programs=(pv_tests_shell pv_tests_conversion pv_tests_mailstore pv_tests_mailstore_integration
               pv_tests_pdfprinter pv_tests_spooler pv_tests_monitor pv_tests_system)

run_tsan() {
  cmake --preset tsan >/dev/null
  local known targets=()
  known="$(cmake --build build-tsan --target help)"
  for program in "${tsan_programs[@]}"; do
    grep -q "^$program:" <<<"$known" && targets+=("$program")
  done
  cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
  (cd build-tsan && ctest --output-on-failure -j "$jobs" --timeout 900 -L threads)
}

case "$which" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: $0 [asan|tsan]" >&2; exit 2 ;;
esac
