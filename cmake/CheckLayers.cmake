# What the build cannot see of the layers of src/ (cmake/Areas.cmake): the
# build gives each area an include root with only the areas it builds on, so
# an include of an area above fails to compile; but a relative include
# ("../archive/X.h") reaches past that root, every public header is visible
# to every area, and a name is not an include. This check refuses those:
#   - a source outside the known areas (or, in shared/, the client layers;
#     in tools/ and python/, the tool's and the module's folders);
#   - an include that climbs out of its folder ("../");
#   - the public headers that declare or call the exported creation function,
#     or the function's name, anywhere but in src/library, the top layer that
#     holds the entry points and the list of creatable classes (the parts
#     below it are handed what they must create);
#   - the JSON library's headers anywhere in src/ but in src/archive, the one
#     area that links it (a system include, which every include root sees).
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

# The areas of src/ and, beside them, the client layers of shared/ (which
# see no more than their own folder and the public headers).
set(ZU_TREE_src_LAYERS ${ZU_AREAS})
set(ZU_TREE_src_WORDS "an area of cmake/Areas.cmake" "the area's")
set(ZU_TREE_shared_LAYERS ${ZU_CLIENT_LAYERS})
set(ZU_TREE_shared_WORDS "a client layer of cmake/Areas.cmake" "the layer's")
# The two clients themselves, the tool and the Python module: each sees its
# own folder, the client layers and the public headers, never the other's
# folder.
set(ZU_TREE_tools_LAYERS zucommon)
set(ZU_TREE_tools_WORDS "tools/zucommon" "the tool's")
set(ZU_TREE_python_LAYERS module)
set(ZU_TREE_python_WORDS "python/module" "the module's")
set(breaches "")
foreach(tree IN ITEMS src shared tools python)
    list(GET ZU_TREE_${tree}_WORDS 0 aLayer)
    list(GET ZU_TREE_${tree}_WORDS 1 layersRoot)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/${tree}" "${SOURCE_DIR}/${tree}/*.h"
        "${SOURCE_DIR}/${tree}/*.cpp")
    foreach(source IN LISTS sources)
        string(REGEX MATCH "^[^/]+" area "${source}")
        if(NOT area IN_LIST ZU_TREE_${tree}_LAYERS OR source STREQUAL area)
            list(APPEND breaches "${tree}/${source}: not in ${aLayer}")
            continue()
        endif()
        file(STRINGS "${SOURCE_DIR}/${tree}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" included "${line}")
            if(included MATCHES "(^|/)\\.\\./")
                list(APPEND breaches "${tree}/${source}: includes ${included}, which climbs out of its folder past ${layersRoot} include root")
            elseif(tree STREQUAL "src" AND included IN_LIST ZU_TOP_LAYER_HEADERS AND NOT area STREQUAL "library")
                list(APPEND breaches "src/${source}: includes ${included}, which only src/library may")
            elseif(tree STREQUAL "src" AND included MATCHES "^nlohmann/" AND NOT area STREQUAL "archive")
                list(APPEND breaches "src/${source}: includes ${included}, which only src/archive may")
            endif()
        endforeach()
        if(tree STREQUAL "src" AND NOT area STREQUAL "library")
            file(STRINGS "${SOURCE_DIR}/src/${source}" calls REGEX "ZuCreateCommonObject")
            if(calls)
                list(APPEND breaches "src/${source}: names the exported creation function, which only src/library may")
            endif()
        endif()
    endforeach()
endforeach()

if(breaches)
    list(JOIN breaches "\n" report)
    message(FATAL_ERROR "Includes against the layers of src/, shared/ and the clients:\n${report}")
endif()
