# What a cross build for Windows (cmake/mingw-w64-x86_64.cmake) takes from the
# build host: the header-only JSON library and Wine to run what it builds.

# The host's JSON headers serve the cross compiler as well. They are reached
# through a directory that holds nothing else, so no other host header can
# shadow one of the tool chain's.
find_path(ZU_HOST_JSON_INCLUDE_DIR nlohmann/json.hpp
    HINTS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# The releases the archives are written for (src/archive/JsonText.cpp).
file(STRINGS ${ZU_HOST_JSON_INCLUDE_DIR}/nlohmann/json.hpp ZU_HOST_JSON_VERSION_LINES
    REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
if(NOT ZU_HOST_JSON_VERSION_LINES)
    file(STRINGS ${ZU_HOST_JSON_INCLUDE_DIR}/nlohmann/detail/abi_macros.hpp
        ZU_HOST_JSON_VERSION_LINES REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
endif()
set(ZU_HOST_JSON_VERSION "")
foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "NLOHMANN_JSON_VERSION_${part} +([0-9]+)" match "${ZU_HOST_JSON_VERSION_LINES}")
    list(APPEND ZU_HOST_JSON_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN ZU_HOST_JSON_VERSION "." ZU_HOST_JSON_VERSION)
if(ZU_HOST_JSON_VERSION VERSION_LESS 3.11.2 OR ZU_HOST_JSON_VERSION VERSION_GREATER_EQUAL 3.12)
    message(FATAL_ERROR "nlohmann_json ${ZU_HOST_JSON_VERSION} found; 3.11.2 to 3.11.x is needed")
endif()
set(ZU_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${ZU_HOST_HEADERS})
if(NOT EXISTS ${ZU_HOST_HEADERS}/nlohmann)
    file(CREATE_LINK ${ZU_HOST_JSON_INCLUDE_DIR}/nlohmann ${ZU_HOST_HEADERS}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${ZU_HOST_HEADERS})

# Tests and test discovery run the Windows programs through Wine, in a prefix
# of this build's own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(ZU_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    if(ZU_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh ${ZU_WINE} ${CMAKE_BINARY_DIR}/wineprefix)
    else()
        message(WARNING "Wine not found: the Windows programs build but the tests cannot run")
    endif()
endif()
