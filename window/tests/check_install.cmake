# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into an empty prefix and checks the desktop integration there: the program,
# a valid launcher entry whose Exec and Icon name what was installed, the software-centre data
# naming that entry and the project's VERSION, and the main icon as PNG in every size of
# ICON_SIZES, each the globe of MAIN_ICON (the XPM) with sharp pixels.
# Run with -DBUILD_DIR=... -DPREFIX=... -DICON_SIZES=32;48;... -DMAIN_ICON=... -DVERSION=...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(program ${PREFIX}/bin/tumblin)
set(component io.github.tumblin.Tumblin)
set(entry ${PREFIX}/share/applications/${component}.desktop)
set(metainfo ${PREFIX}/share/metainfo/${component}.metainfo.xml)
set(icons)
foreach(size ${ICON_SIZES})
    list(APPEND icons ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tumblin.png)
endforeach()
foreach(installed ${program} ${entry} ${metainfo} ${icons})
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

# The software-centre data: valid (scripts/test validates the source strictly; here it is the
# installed file), launching the entry installed beside it, providing the program, with the
# project's version as its latest release.
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --strict ${metainfo}
                RESULT_VARIABLE result OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "invalid software-centre data: ${complaints}")
endif()
file(READ ${metainfo} data)
foreach(expected "<id>${component}</id>"
                 "<launchable type=\"desktop-id\">${component}.desktop</launchable>"
                 "<binary>tumblin</binary>" "<release version=\"${VERSION}\"")
    string(FIND "${data}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${metainfo} lacks ${expected}")
    endif()
endforeach()

# ImageMagick serves as an independent judge of the pictures.
find_program(CONVERT convert REQUIRED)
find_program(COMPARE compare REQUIRED)
set(scratch ${PREFIX}/../install-check-scratch)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})

# The picture's own colours, as ImageMagick writes them (#RRGGBBAA); "None" is transparency.
file(STRINGS ${MAIN_ICON} colour_lines REGEX "^\".[ \t]+c[ \t]+#[0-9A-Fa-f]+\",?$")
set(palette)
foreach(line ${colour_lines})
    string(REGEX REPLACE "^.*#([0-9A-Fa-f]+).*$" "\\1" rgb "${line}")
    string(TOUPPER "${rgb}FF" rgba)
    list(APPEND palette "#${rgba}")
endforeach()
if(palette STREQUAL "")
    message(FATAL_ERROR "no colours found in ${MAIN_ICON}")
endif()

# differing_pixels(<variable> <picture> <picture>): how many pixels differ, colour and alpha.
function(differing_pixels variable first second)
    execute_process(COMMAND ${COMPARE} -metric AE ${first} ${second} null:
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE count)
    if(result GREATER 1)
        message(FATAL_ERROR "compare failed on ${first} and ${second}: ${count}")
    endif()
    string(STRIP "${count}" count)
    set(${variable} "${count}" PARENT_SCOPE)
endfunction()

list(GET ICON_SIZES 0 picture_size)
foreach(size ${ICON_SIZES})
    set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tumblin.png)
    # A PNG: its signature, then the IHDR chunk with width and height as 32-bit big-endian
    # numbers.
    file(READ ${icon} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR expected_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" expected_size "${expected_size}")
    string(LENGTH "${expected_size}" digits)
    math(EXPR padding "8 - ${digits}")
    string(REPEAT "0" ${padding} zeros)
    set(expected "${zeros}${expected_size}${zeros}${expected_size}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL expected)
        message(FATAL_ERROR "${icon}: not a ${size} x ${size} PNG: ${header}")
    endif()

    # Sharp edges: no pixel of a colour the picture does not have, as smoothing would make.
    execute_process(COMMAND ${CONVERT} ${icon} -unique-colors txt:-
                    RESULT_VARIABLE result OUTPUT_VARIABLE colours)
    string(REGEX MATCHALL "#[0-9A-F]+" colours "${colours}")
    foreach(colour ${colours})
        string(LENGTH "${colour}" length)
        if(length EQUAL 7)
            set(colour "${colour}FF")
        endif()
        if(NOT colour IN_LIST palette AND NOT colour MATCHES "00$")
            message(FATAL_ERROR "${icon}: colour ${colour} is not one of the picture's "
                                "(${palette}): smoothed, not enlarged pixel by pixel")
        endif()
    endforeach()

    # The globe: taken back to the picture's size at the pixels' centres, it is the picture.
    execute_process(COMMAND ${CONVERT} ${icon} -sample ${picture_size}x${picture_size}
                            ${scratch}/back-${size}.png RESULT_VARIABLE result)
    differing_pixels(differing ${MAIN_ICON} ${scratch}/back-${size}.png)
    if(NOT result EQUAL 0 OR NOT differing STREQUAL "0")
        message(FATAL_ERROR "${icon}: not the main icon's picture (${differing} pixels differ)")
    endif()
    # At a whole multiple, each of the picture's pixels is a square block of its colour.
    math(EXPR remainder "${size} % ${picture_size}")
    if(remainder EQUAL 0)
        execute_process(COMMAND ${CONVERT} ${MAIN_ICON} -sample ${size}x${size}
                                ${scratch}/blocks-${size}.png RESULT_VARIABLE result)
        differing_pixels(differing ${scratch}/blocks-${size}.png ${icon})
        if(NOT result EQUAL 0 OR NOT differing STREQUAL "0")
            message(FATAL_ERROR "${icon}: ${differing} pixels differ from the picture enlarged "
                                "block by block")
        endif()
    endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
