# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Linux on another processor, with Debian's cross g++ for ${GREET_TRIPLE}
# and its cross libc. Programs run against the target's own libc6, installed
# beside the host's (Debian multiarch), under ${GREET_EMULATOR} where the host
# cannot run them. Included by each processor's toolchain file; what that
# file sets is listed in cmake/modules/platform.cmake.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${GREET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GREET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${GREET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(GREET_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GREET_EMULATOR})
endif()
