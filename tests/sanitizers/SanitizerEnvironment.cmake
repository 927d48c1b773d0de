# Options of the sanitizer runtimes for every test of a sanitizer build (the presets "asan" and
# "tsan" set PAGEVANE_SANITIZER). The suppression files beside this one name third-party code only.
set(PAGEVANE_SANITIZER "" CACHE STRING "Sanitizer of this build: address (with undefined), thread, or empty")
set(PAGEVANE_SANITIZER_TEST_ENV "")
set(_pv_suppressions ${CMAKE_CURRENT_LIST_DIR})
if(PAGEVANE_SANITIZER STREQUAL "address")
  set(PAGEVANE_SANITIZER_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_odr_violation=0"
    "LSAN_OPTIONS=suppressions=${_pv_suppressions}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(PAGEVANE_SANITIZER STREQUAL "thread")
  set(PAGEVANE_SANITIZER_TEST_ENV
    "TSAN_OPTIONS=suppressions=${_pv_suppressions}/tsan.supp:second_deadlock_stack=1:print_suppressions=0")
endif()
