# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GREET_DEBIAN_PACKAGES g++-mingw-w64-x86-64 scons)
set(GREET_TEST_PACKAGES wine wine64 libimage-exiftool-perl xvfb xdotool imagemagick strace)
# wine's own 64-bit loader, which Debian keeps off the PATH. Plain `wine`
# starts a 64-bit program through start.exe, a second launch for every run,
# and that launch fails now and then on a busy machine.
find_program(GREET_WINE64 wine64 PATHS /usr/lib/wine)
set(GREET_EMULATOR wine)
if(GREET_WINE64)
  set(GREET_EMULATOR ${GREET_WINE64})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
