# Each platform's layer lives in a folder named for its platform
# (platform/linux/, platform/windows/), in the sources and in the tests alike;
# it compiles only on its own platform. zu_select_platform_sources(list)
# drops the other platforms' files from the list variable `list`.
function(zu_select_platform_sources list)
    if(WIN32)
        set(current windows)
    else()
        set(current linux)
    endif()
    foreach(platform IN ITEMS linux windows)
        if(NOT platform STREQUAL current)
            list(FILTER ${list} EXCLUDE REGEX "/platform/${platform}/")
        endif()
    endforeach()
    set(${list} ${${list}} PARENT_SCOPE)
endfunction()
