# Common settings for every target of the project.
function(pagevane_target_defaults target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_DISABLE_DEPRECATED_BEFORE=0x060400)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow=local -Wold-style-cast)
  if(PAGEVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library made of every source file of one folder (not its sub-folders), linked
# to the given dependencies. Files named main.cpp are left out: they belong to executables.
# A folder that holds no source yet still gives a target others can link to.
function(pagevane_folder_library target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})
  pagevane_target_defaults(${target})
endfunction()

# One GoogleTest program for every test source of one folder; its main starts a QApplication
# on the offscreen platform.
function(pagevane_folder_tests target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE pv_testmain ${ARGN})
  pagevane_target_defaults(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  pagevane_test_environment(${target})
endfunction()

# The environment of every test of the test program `target`: the offscreen platform, the test
# data, and PAGEVANE_SANITIZER_TEST_ENV (the sanitizer runtimes' options in a sanitizer build,
# tests/sanitizers/SanitizerEnvironment.cmake), or PAGEVANE_SANITIZER_ENGINE_TEST_ENV for the
# programs in PAGEVANE_ENGINE_TEST_PROGRAMS. Set by a file read after the discovered tests:
# gtest_discover_tests would keep only a list's first entry.
function(pagevane_test_environment target)
  set(sanitizer ${PAGEVANE_SANITIZER_TEST_ENV})
  if(target IN_LIST PAGEVANE_ENGINE_TEST_PROGRAMS)
    set(sanitizer ${PAGEVANE_SANITIZER_ENGINE_TEST_ENV})
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen" "PAGEVANE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
    ${sanitizer})
  set(environmentFile ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${environmentFile}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environmentFile})
endfunction()

# Gives the label "threads" to the tests of the test program `target` that start threads, named
# after the target as whole GoogleTest suites ("SearchFixture") or single tests
# ("CMainFrame.ShowConversionViewStartsTheRun"). scripts/test-sanitizers.sh runs the tests of that
# label under ThreadSanitizer (`ctest -L threads`). Set by a file read after the discovered tests.
function(pagevane_thread_tests target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(labelFile ${CMAKE_CURRENT_BINARY_DIR}/${target}_threads.cmake)
  file(WRITE ${labelFile}
    "set(threaded \"${ARGN}\")\n"
    "foreach(test IN LISTS ${target}_TESTS)\n"
    "  string(REGEX REPLACE \"\\\\..*$\" \"\" suite \"\${test}\")\n"
    "  list(FIND threaded \"\${suite}\" bySuite)\n"
    "  list(FIND threaded \"\${test}\" byName)\n"
    "  if(bySuite GREATER -1 OR byName GREATER -1)\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES LABELS threads)\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labelFile})
endfunction()
