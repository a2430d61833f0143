# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Windows, built with Debian's mingw-w64 for ${CMAKE_SYSTEM_PROCESSOR} and
# run under wine. Included by each processor's toolchain file.
set(CMAKE_SYSTEM_NAME Windows)

set(GREET_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${GREET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GREET_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${GREET_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GREET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${GREET_EMULATOR})

# wine's 32-bit loader is 32-bit x86 code, which some kernels do not run
# (IA-32 emulation off): there no 32-bit Windows program runs, greet's or
# its installer, which the 64-bit installer's tests also run.
execute_process(COMMAND /usr/lib/wine/wine --version
  RESULT_VARIABLE runs_i386 OUTPUT_QUIET ERROR_QUIET)
if(NOT runs_i386 STREQUAL "0")
  set(GREET_CANNOT_RUN_32 "this host's kernel runs no 32-bit x86 code, which wine's loader is")
endif()
