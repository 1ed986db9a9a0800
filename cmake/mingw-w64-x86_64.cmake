# Cross-builds the library and its tests for 64-bit Windows with MinGW-w64.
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

set(ZU_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZU_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZU_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZU_STATIC_RUNTIME}")
