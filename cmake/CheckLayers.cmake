# The areas of src/ form layers: a file includes headers of its own area and
# of the areas its area lists below, never of one above it, so each area
# builds and tests on what is beneath it alone. The top layer, src/library,
# holds the entry points and the list of creatable classes; only it includes
# the exported creation function's header or names the function: the parts
# below it are handed what they must create.
#
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
#
# Prints every include that breaks the rule and fails; silent when none does.

cmake_minimum_required(VERSION 3.25)

set(ZU_LAYER_platform "")
set(ZU_LAYER_foundation platform)
set(ZU_LAYER_types platform foundation)
set(ZU_LAYER_variant platform foundation types)
set(ZU_LAYER_parameters platform foundation types variant)
set(ZU_LAYER_archive platform foundation types variant parameters)
set(ZU_LAYER_image platform foundation types variant parameters)
set(ZU_LAYER_library platform foundation types variant parameters archive image)
set(ZU_AREAS platform foundation types variant parameters archive image library)
# Public headers that declare or call the exported creation function.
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
        list(APPEND breaches "src/${source}: not in an area this check knows (add it to cmake/CheckLayers.cmake)")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        string(REGEX MATCH "^[^/]+" includedArea "${included}")
        if(included IN_LIST ZU_TOP_LAYER_HEADERS AND NOT area STREQUAL "library")
            list(APPEND breaches "src/${source}: includes ${included}, which only src/library may")
        elseif(includedArea IN_LIST ZU_AREAS AND NOT includedArea STREQUAL area
               AND NOT includedArea IN_LIST ZU_LAYER_${area})
            list(APPEND breaches "src/${source}: includes ${included}, but ${area} may include only: ${ZU_LAYER_${area}}")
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
