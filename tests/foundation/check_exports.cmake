# Compares the symbols a library exports with the expected list, so a stray
# export, or a missing one, fails.
#
# The list holds the demangled dynamic symbols of the Linux build
# (`nm -D --defined-only -C`), given as NM. A Windows DLL, given with OBJDUMP
# and CXXFILT, is checked against the same list: its export table is read with
# `objdump -p` and demangled with c++filt (both systems mangle C++ names the
# same way), and the list is first rewritten where the two systems' types
# differ in name: a 64-bit integer is `long` on Linux and `long long` on
# Windows, and the UTF-16 character of wide strings is `char16_t` on Linux and
# `wchar_t` on Windows.
if(DEFINED OBJDUMP)
    execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objdump failed on ${LIBRARY}")
    endif()
    # The export table's name list: "<tab>[<ordinal>] <name>" up to a blank line.
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(\t[^\n]*\n)*" table "${listing}")
    string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" entries "${table}")
    set(mangled "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${entry}")
        list(APPEND mangled "${name}")
    endforeach()
    set(actual "")
    if(mangled)
        execute_process(COMMAND ${CXXFILT} ${mangled}
            OUTPUT_VARIABLE demangled RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "c++filt failed")
        endif()
        string(STRIP "${demangled}" demangled)
        string(REPLACE "\n" ";" actual "${demangled}")
    endif()
else()
    execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "nm failed on ${LIBRARY}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(actual "")
    foreach(line IN LISTS lines)
        # "<address> <kind> <name>": keep the name, which may contain blanks.
        if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
            list(APPEND actual "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()
list(SORT actual)

file(STRINGS ${EXPECTED} expected)
list(FILTER expected EXCLUDE REGEX "^(#|$)")
if(DEFINED OBJDUMP)
    set(rewritten "")
    foreach(name IN LISTS expected)
        string(REGEX REPLACE "(^|[^A-Za-z0-9_])long([^A-Za-z0-9_]|$)" "\\1long long\\2" name "${name}")
        string(REGEX REPLACE "(^|[^A-Za-z0-9_])char16_t([^A-Za-z0-9_]|$)" "\\1wchar_t\\2" name "${name}")
        list(APPEND rewritten "${name}")
    endforeach()
    set(expected ${rewritten})
endif()
list(SORT expected)

if(NOT actual STREQUAL expected)
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    string(REPLACE ";" "\n  " extra "${extra}")
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "Exported symbols differ.\nUnexpected:\n  ${extra}\nMissing:\n  ${missing}")
endif()
list(LENGTH actual count)
message(STATUS "${count} exported symbols, as expected")
