# Cross-builds for 64-bit Windows with MinGW-w64: the library and its tests,
# and (installed with a Windows build, in lib/cmake/ZuCommon) components and
# hosts built against that installation.
# The POSIX thread model of the compiler gives std::thread and std::mutex;
# the run time (libgcc, libstdc++, winpthread) is linked statically, so the
# DLL and the test programs need no DLL beyond the system's own and run under
# Wine as they are.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZU_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZU_MINGW_TRIPLET}-windres)

# Libraries and headers come only from the cross tool chain's tree; programs
# (the build host's tools) from anywhere.
set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Except where CMAKE_PREFIX_PATH points: a prefix named there (the folder a
# Windows build of ZuCommon is installed in) is searched as it is, not inside
# the tool chain's tree. CMake re-roots no folder that already lies in a root.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
    cmake_path(CONVERT "$ENV{CMAKE_PREFIX_PATH}" TO_CMAKE_PATH_LIST ZU_ENV_PREFIXES)
    list(APPEND CMAKE_FIND_ROOT_PATH ${ZU_ENV_PREFIXES})
endif()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

set(ZU_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZU_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZU_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZU_STATIC_RUNTIME}")
