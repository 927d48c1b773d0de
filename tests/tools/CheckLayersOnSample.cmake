# Runs cmake/CheckLayers.cmake on the sample tree tests/data/layers, which holds one of each fault
# the check looks for beside uses it must allow, and fails unless the check reports exactly the
# faults listed in the sample's expected.txt.
# Run: cmake -DSOURCE_DIR=<the source tree> -P tests/tools/CheckLayersOnSample.cmake
cmake_minimum_required(VERSION 3.25)
set(sample ${SOURCE_DIR}/tests/data/layers)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${sample} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed the sample:\n${out}")
endif()
string(REPLACE "\n" ";" lines "${err}")
set(reported "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES ": (includes|links|is built into) ")
    list(APPEND reported "${line}")
  endif()
endforeach()
file(STRINGS ${sample}/expected.txt expected)
list(SORT reported)
list(SORT expected)
if(NOT reported STREQUAL expected)
  list(JOIN reported "\n  " shown_reported)
  list(JOIN expected "\n  " shown_expected)
  message(FATAL_ERROR "the check reported\n  ${shown_reported}\ninstead of\n  ${shown_expected}")
endif()
list(LENGTH expected count)
message(STATUS "the check reports each of the ${count} faults of the sample, and nothing else")
