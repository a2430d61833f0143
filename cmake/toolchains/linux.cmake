# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Linux on another processor, with Debian's cross g++ for ${GREET_TRIPLE}
# and its cross libc. Programs run against the target's own libc6, installed
# beside the host's (Debian multiarch), under ${GREET_EMULATOR} where the host
# cannot run them; for a processor that is no Debian architecture (no
# GREET_DEBIAN_ARCH), there is no such libc6, and they run against the
# cross libc in /usr/${GREET_TRIPLE}. Included by each processor's toolchain
# file; what that file sets is listed in cmake/modules/platform.cmake.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${GREET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GREET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${GREET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Where the programs' loader and libraries are, as qemu's -L takes it,
# when not in the host's own folders.
if(NOT GREET_DEBIAN_ARCH)
  set(GREET_RUN_TIME_ROOT /usr/${GREET_TRIPLE})
endif()

if(GREET_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GREET_EMULATOR})
  if(GREET_RUN_TIME_ROOT)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L ${GREET_RUN_TIME_ROOT})
  endif()
endif()
