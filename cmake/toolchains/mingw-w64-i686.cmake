# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GREET_EMULATOR wine)
# wine's 32-bit loader is 32-bit x86 code, which some kernels do not run
# (IA-32 emulation off); the tests that run greet.exe cannot run there.
execute_process(COMMAND /usr/lib/wine/wine --version
  RESULT_VARIABLE runs_i386 OUTPUT_QUIET ERROR_QUIET)
if(NOT runs_i386 STREQUAL "0")
  set(GREET_CANNOT_RUN "this host's kernel runs no 32-bit x86 code, which wine's loader is")
endif()
set(GREET_DEBIAN_PACKAGES g++-mingw-w64-i686 wine wine32:i386 nsis libimage-exiftool-perl xvfb xdotool imagemagick)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
