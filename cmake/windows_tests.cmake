# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows build's tests need: GoogleTest built from Debian's sources of it (there is no
# Windows build of it to install), the Windows programs run under Wine, and a test main that
# turns a crash into a failure.

# Debian's googletest package installs the sources here.
set(TUMBLIN_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${TUMBLIN_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing at ${TUMBLIN_GOOGLETEST_SOURCE_DIR}; "
                        "scripts/setup installs Debian's googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TUMBLIN_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Wine runs the tests. Debian's wine64 package keeps its loader and server out of PATH.
find_program(TUMBLIN_WINE64 NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
find_program(TUMBLIN_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine REQUIRED)
# The prefix every test of one run shares (tests/wine/wine_prefix.sh makes it on first use).
set(TUMBLIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(TUMBLIN_WINE_EMULATOR ${CMAKE_BINARY_DIR}/wine/run)
file(CONFIGURE OUTPUT ${TUMBLIN_WINE_EMULATOR} @ONLY CONTENT [[#!/bin/sh
# Made by cmake/windows_tests.cmake: runs a Windows program of this build under Wine.
TUMBLIN_WINE64='@TUMBLIN_WINE64@' TUMBLIN_WINESERVER='@TUMBLIN_WINESERVER@' \
TUMBLIN_WINE_PREFIX="${TUMBLIN_WINE_PREFIX:-@TUMBLIN_WINE_PREFIX@}" \
    exec bash '@PROJECT_SOURCE_DIR@/tests/wine/run.sh' "$@"
]])
file(CHMOD ${TUMBLIN_WINE_EMULATOR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Every executable made from here on runs through it: add_test and gtest_discover_tests use it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TUMBLIN_WINE_EMULATOR})
# The test programs are asked for their tests when ctest runs, not when they are built: the
# build then needs no Wine, and a build machine's Wine trouble shows as a failed test.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The main every test program links: GoogleTest's, after an unhandled-exception filter that ends
# the process with a failure status (under Wine a crash would otherwise end it with 0).
add_library(tumblin_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/wine/test_main.cpp)
target_link_libraries(tumblin_gtest_main PUBLIC GTest::gtest PRIVATE tumblin_warnings)

# tumblin_check_windows_executable(TARGET gui|console): a test that the program TARGET stands
# alone (it needs none but the system's DLLs) and has the given subsystem.
function(tumblin_check_windows_executable target subsystem)
    add_test(NAME wine.executable.${target}
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/wine/executable_test.sh
                     ${TUMBLIN_WINE_EMULATOR} ${CMAKE_OBJDUMP} ${TUMBLIN_WINE_PREFIX}
                     $<TARGET_FILE:${target}> ${subsystem})
    set_tests_properties(wine.executable.${target} PROPERTIES TIMEOUT 120)
endfunction()

# What a desktop test of a Windows program needs to find (tests/wine/wine_desktop.sh): Wine, the
# run's template prefix, the window probe and the stand-in shutdown.exe.
set(TUMBLIN_WINE_DESKTOP_ENVIRONMENT
    "TUMBLIN_WINE64=${TUMBLIN_WINE64}" "TUMBLIN_WINESERVER=${TUMBLIN_WINESERVER}"
    "TUMBLIN_WINE_PREFIX=${TUMBLIN_WINE_PREFIX}"
    "WINDOW_PROBE=$<TARGET_FILE:window_probe>"
    "SHUTDOWN_STAND_IN=$<TARGET_FILE:stand_in_shutdown>")

# tumblin_add_wine_desktop_test(SCRIPT NAME CASES case... [TIMEOUT seconds]
#                               [ENVIRONMENT var=value...])
# Registers the script SCRIPT as NAME.CASE for each case (run with the case as its argument),
# each on a virtual display of its own with Wine's virtual desktop in a prefix of its own
# (tests/wine/wine_desktop.sh), so that they may run side by side. TUMBLIN_EXE names the Windows
# program where the build has one.
function(tumblin_add_wine_desktop_test script name)
    cmake_parse_arguments(PARSE_ARGV 2 desktop "" "TIMEOUT" "CASES;ENVIRONMENT")
    if(NOT desktop_TIMEOUT)
        set(desktop_TIMEOUT 120)
    endif()
    set(environment ${TUMBLIN_WINE_DESKTOP_ENVIRONMENT} ${desktop_ENVIRONMENT})
    if(TARGET tumblin)
        list(APPEND environment "TUMBLIN_EXE=$<TARGET_FILE:tumblin>")
    endif()
    # The engine's facts, which a test writes first (tests/support).
    list(APPEND environment "ENGINE_FACTS=${TUMBLIN_ENGINE_FACTS}")
    foreach(case IN LISTS desktop_CASES)
        add_test(NAME ${name}.${case} COMMAND bash ${script} ${case})
        set_tests_properties(${name}.${case} PROPERTIES
            TIMEOUT ${desktop_TIMEOUT} LABELS "desktop;wine" ENVIRONMENT "${environment}"
            FIXTURES_REQUIRED engine_facts)
    endforeach()
endfunction()
