# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-build for 64-bit Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-x86-64-posix).
# The posix variant is the one whose libstdc++ has std::thread and std::mutex.
#   cmake --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TUMBLIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TUMBLIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUMBLIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TUMBLIN_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only; programs (the build tools) from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TUMBLIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable with nothing beside it: the C and C++ runtimes and winpthreads linked in, so
# that the programs need only the system's own DLLs (KERNEL32, USER32, msvcrt, ...).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
