# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# wine's own 64-bit loader, which Debian keeps off the PATH: `wine` hands a
# 64-bit program on through start.exe, a second launch for every run, and one
# that fails now and then on a busy machine.
find_program(GREET_WINE64 wine64 PATHS /usr/lib/wine)
if(GREET_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GREET_WINE64})
endif()
