# What the build cannot see of the layers of src/ (cmake/Areas.cmake): the
# build gives each area an include root with only the areas it builds on, so
# an include of an area above fails to compile; but a relative include
# ("../archive/X.h") reaches past that root, every public header is visible
# to every area, and a name is not an include. This check refuses those:
#   - a source outside the known areas;
#   - an include that climbs out of its folder ("../");
#   - the public headers that declare or call the exported creation function,
#     or the function's name, anywhere but in src/library, the top layer that
#     holds the entry points and the list of creatable classes (the parts
#     below it are handed what they must create).
#
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
#
# Prints every breach and fails; silent when there is none.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/Areas.cmake)
set(ZU_TOP_LAYER_HEADERS "zu/common/api/EntryPoints.h" "zu/common/api/ZuCommon.h"
    "zu/common/api/CreateCommonObject.h")

if(NOT SOURCE_DIR)
    get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(breaches "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" area "${source}")
    if(NOT area IN_LIST ZU_AREAS OR source STREQUAL area)
        list(APPEND breaches "src/${source}: not in an area of cmake/Areas.cmake")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" included "${line}")
        if(included MATCHES "(^|/)\\.\\./")
            list(APPEND breaches "src/${source}: includes ${included}, which climbs out of its folder past the area's include root")
        elseif(included IN_LIST ZU_TOP_LAYER_HEADERS AND NOT area STREQUAL "library")
            list(APPEND breaches "src/${source}: includes ${included}, which only src/library may")
        endif()
    endforeach()
    if(NOT area STREQUAL "library")
        file(STRINGS "${SOURCE_DIR}/src/${source}" calls REGEX "ZuCreateCommonObject")
        if(calls)
            list(APPEND breaches "src/${source}: names the exported creation function, which only src/library may")
        endif()
    endif()
endforeach()

if(breaches)
    list(JOIN breaches "\n" report)
    message(FATAL_ERROR "Includes against the layers of src/:\n${report}")
endif()
