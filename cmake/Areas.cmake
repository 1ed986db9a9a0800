# The areas of src/ and the areas each one builds on. Each area is an object
# library of its own that sees, through an include root made for it, only its
# own headers and those of the areas it builds on (directly or through them):
# an include of an area above fails to compile. The shared library is made of
# every area's objects.
#
# Read in script mode too (cmake/CheckLayers.cmake), for the list of areas.
set(ZU_AREAS platform foundation types variant parameters archive image library)
set(ZU_AREA_platform_BUILDS_ON "")
set(ZU_AREA_foundation_BUILDS_ON "")
set(ZU_AREA_types_BUILDS_ON foundation)
set(ZU_AREA_variant_BUILDS_ON foundation platform types)
set(ZU_AREA_parameters_BUILDS_ON foundation variant)
set(ZU_AREA_archive_BUILDS_ON foundation platform)
set(ZU_AREA_image_BUILDS_ON foundation platform)
set(ZU_AREA_library_BUILDS_ON archive foundation image variant)

# zu_area_closure(area out): the area and every area it builds on, directly or
# through another.
function(zu_area_closure area out)
    set(closure ${area})
    foreach(below IN LISTS ZU_AREA_${area}_BUILDS_ON)
        zu_area_closure(${below} belowClosure)
        list(APPEND closure ${belowClosure})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    set(${out} ${closure} PARENT_SCOPE)
endfunction()

# zu_add_area(area): the object library zu_area_<area> of src/<area>, with the
# include root ${CMAKE_BINARY_DIR}/areas/<area> that links to exactly the areas
# it may include.
function(zu_add_area area)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${area}/*.cpp
        ${PROJECT_SOURCE_DIR}/src/${area}/*.h)
    zu_select_platform_sources(sources)
    set(root ${CMAKE_BINARY_DIR}/areas/${area})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    zu_area_closure(${area} visible)
    foreach(seen IN LISTS visible)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${seen} ${root}/${seen} SYMBOLIC)
    endforeach()
    if(NOT sources MATCHES "\\.cpp(;|$)")
        # An area of headers alone: each header compiles in a source of its
        # own, so that its includes are checked against the area's root too.
        foreach(header IN LISTS sources)
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
            string(MAKE_C_IDENTIFIER ${relative} stem)
            set(check ${CMAKE_BINARY_DIR}/areas/checks/${stem}.cpp)
            file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${relative}\"\n")
            list(APPEND sources ${check})
        endforeach()
    endif()
    add_library(zu_area_${area} OBJECT ${sources})
    target_include_directories(zu_area_${area} PRIVATE ${root})
    target_link_libraries(zu_area_${area} PUBLIC zucommon_interface PRIVATE zu_warnings)
    foreach(below IN LISTS ZU_AREA_${area}_BUILDS_ON)
        target_link_libraries(zu_area_${area} PUBLIC zu_area_${below})
    endforeach()
    set_target_properties(zu_area_${area} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Beside src/, the layers the library's own clients share: shared/<layer> is
# the static library zucommon_<layer>, which the zucommon tool and the Python
# module link. A client layer builds on the public headers and the JSON
# library's public interface, never on src/: its include root holds only
# shared/<layer>. It links no part of the library itself, so that the unit
# tests, which hold the library's objects, can link it too.
set(ZU_CLIENT_LAYERS reading)

# zu_add_client_layer(layer): the static library zucommon_<layer> of
# shared/<layer>, included as "<layer>/X.h".
function(zu_add_client_layer layer)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/shared/${layer}/*.cpp)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/shared/${layer} ${root}/${layer} SYMBOLIC)
    add_library(zucommon_${layer} STATIC ${sources})
    target_include_directories(zucommon_${layer} PUBLIC ${root} ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(zucommon_${layer} PUBLIC nlohmann_json::nlohmann_json PRIVATE zu_warnings)
    # Linked into the Python module, a shared object, too.
    set_target_properties(zucommon_${layer} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
