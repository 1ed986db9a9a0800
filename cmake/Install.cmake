# cmake --install: the library, its public and wrapper headers, the tool, a
# CMake package (find_package(ZuCommon CONFIG), target ZuCommon::ZuCommon) and
# a pkg-config file (zucommon.pc). Both package files locate the installation
# relative to themselves, so the tree can be installed under any prefix.
include(CMakePackageConfigHelpers)

set(ZU_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZuCommon)
set(ZU_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS ZuCommon_1_5 EXPORT ZuCommonTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
    # The exports, for tool chains that make their own import library, and
    # the tool-chain file the library was cross-built with, for components
    # and hosts built the same way (--toolchain <prefix>/lib/cmake/ZuCommon/...).
    install(FILES ${PROJECT_BINARY_DIR}/ZuCommon_1_5.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake DESTINATION ${ZU_PACKAGE_DIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN "*.h" PATTERN "*.def")

install(EXPORT ZuCommonTargets NAMESPACE ZuCommon:: DESTINATION ${ZU_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZuCommonConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ZuCommonConfig.cmake INSTALL_DESTINATION ${ZU_PACKAGE_DIR})
# 1.5.x only: the interface version is part of the library's name.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZuCommonConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZuCommonConfig.cmake
              ${PROJECT_BINARY_DIR}/ZuCommonConfigVersion.cmake
    DESTINATION ${ZU_PACKAGE_DIR})

file(RELATIVE_PATH ZU_PKGCONFIG_TO_PREFIX /${ZU_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" ZU_PKGCONFIG_TO_PREFIX "${ZU_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zucommon.pc.in ${PROJECT_BINARY_DIR}/zucommon.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zucommon.pc DESTINATION ${ZU_PKGCONFIG_DIR})
