# Options of the sanitizer runtimes for every test of a sanitizer build (the presets "asan" and
# "tsan" set PAGEVANE_SANITIZER). The suppression files beside this one name third-party code only.
set(PAGEVANE_SANITIZER "" CACHE STRING "Sanitizer of this build: address (with undefined), thread, or empty")
set(PAGEVANE_SANITIZER_TEST_ENV "")
# The same for the test programs that start the browser engine (Qt WebEngine): its library, built
# without the sanitizer, deletes objects through a type of another size whenever a page goes
# (~WebContentsAdapter). AddressSanitizer cannot suppress that report by library, so these
# programs do without the new/delete size check; the others keep it.
set(PAGEVANE_SANITIZER_ENGINE_TEST_ENV "")
set(_pv_suppressions ${CMAKE_CURRENT_LIST_DIR})
if(PAGEVANE_SANITIZER STREQUAL "address")
  set(_pv_asan "detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_odr_violation=0")
  set(_pv_others
    "LSAN_OPTIONS=suppressions=${_pv_suppressions}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(PAGEVANE_SANITIZER_TEST_ENV "ASAN_OPTIONS=${_pv_asan}" ${_pv_others})
  set(PAGEVANE_SANITIZER_ENGINE_TEST_ENV "ASAN_OPTIONS=${_pv_asan}:new_delete_type_mismatch=0" ${_pv_others})
elseif(PAGEVANE_SANITIZER STREQUAL "thread")
  set(PAGEVANE_SANITIZER_TEST_ENV
    "TSAN_OPTIONS=suppressions=${_pv_suppressions}/tsan.supp:second_deadlock_stack=1:print_suppressions=0")
  set(PAGEVANE_SANITIZER_ENGINE_TEST_ENV ${PAGEVANE_SANITIZER_TEST_ENV})
endif()
