# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Linux on another processor: Debian's cross g++ for ${triple}, linking
# against its cross libc, and run against the target's own libc6 (Debian
# multiarch), under ${emulator} where the host cannot run it.  Included by
# the toolchain file of each processor.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator})
endif()
