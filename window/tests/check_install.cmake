# Installs the build into an empty prefix and checks the desktop integration there: the program,
# a valid launcher entry whose Exec and Icon name what was installed, and a 32 x 32 PNG icon.
# Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(program ${PREFIX}/bin/tumblin)
set(entry ${PREFIX}/share/applications/tumblin.desktop)
set(icon ${PREFIX}/share/icons/hicolor/32x32/apps/tumblin.png)
foreach(installed ${program} ${entry} ${icon})
    if(NOT EXISTS ${installed})
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()
execute_process(COMMAND test -x ${program} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "not executable: ${program}")
endif()

find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE complaints
                ERROR_VARIABLE complaints)
if(NOT result EQUAL 0 OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "invalid launcher entry: ${complaints}")
endif()
file(STRINGS ${entry} exec REGEX "^Exec=")
file(STRINGS ${entry} icon_name REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=tumblin" OR NOT icon_name STREQUAL "Icon=tumblin")
    message(FATAL_ERROR "the entry names '${exec}' and '${icon_name}'")
endif()

# A PNG: its signature, then the IHDR chunk with width and height as 32-bit big-endian numbers.
file(READ ${icon} header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000002000000020")
    message(FATAL_ERROR "not a 32 x 32 PNG: ${header}")
endif()
