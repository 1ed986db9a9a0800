# Compiles SOURCE as a component author would (C++17, the public headers of
# INCLUDE_DIR) and passes only when the compiler refuses it with the message
# of the source's "// expect: " line.
#
#   cmake -DCXX=<compiler> -DINCLUDE_DIR=<include> -DSOURCE=<file.cpp> -P ExpectCompileError.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${SOURCE}" expectation REGEX "^// expect: " LIMIT_COUNT 1)
string(REGEX REPLACE "^// expect: " "" expected "${expectation}")
if(expected STREQUAL "")
    message(FATAL_ERROR "${SOURCE} has no \"// expect: \" line")
endif()
execute_process(
    COMMAND "${CXX}" -std=c++17 -fsyntax-only -I "${INCLUDE_DIR}" "${SOURCE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} compiled; it must be refused with: ${expected}")
endif()
string(FIND "${output}" "${expected}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "${SOURCE} was refused, but not with: ${expected}\n${output}")
endif()
