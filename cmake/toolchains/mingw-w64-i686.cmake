# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GREET_EMULATOR wine)
set(GREET_DEBIAN_PACKAGES g++-mingw-w64-i686 scons)
set(GREET_TEST_PACKAGES wine wine32:i386 libimage-exiftool-perl xvfb xdotool imagemagick strace)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# The tests that run greet.exe cannot run where 32-bit code cannot.
set(GREET_CANNOT_RUN ${GREET_CANNOT_RUN_32})
