# The API reference: Doxygen over the public headers, every warning an error
# (an undocumented public declaration included). `cmake --build --preset
# debug --target docs` writes it to docs/html in the build folder.
find_program(ZU_DOXYGEN NAMES doxygen)
if(ZU_DOXYGEN)
    set(ZU_DOCS_OUTPUT ${CMAKE_BINARY_DIR}/docs)
    # Doxygen cannot resolve a class scope whose namespace is a macro: it is
    # given the namespace's name, read from the one header that holds it.
    file(STRINGS ${PROJECT_SOURCE_DIR}/include/zu/common/api/AbiVersion.h ZU_ABI_VERSION
        REGEX "^#define ZU_ABI_VERSION ")
    string(REGEX REPLACE "^#define ZU_ABI_VERSION +" "" ZU_ABI_VERSION "${ZU_ABI_VERSION}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/include/zu/common/api/AbiVersion.h)
    configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile @ONLY)
    add_custom_target(docs
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZU_DOCS_OUTPUT}
        COMMAND ${ZU_DOXYGEN} ${CMAKE_BINARY_DIR}/Doxyfile
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "API reference from the public headers (Doxygen)"
        VERBATIM)
endif()
