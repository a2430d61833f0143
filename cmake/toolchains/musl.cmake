# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Linux with musl in place of glibc: Debian's g++ (${GREET_TRIPLE}-g++ for
# another processor) against musl-dev's headers and libc.a, linked only as
# a static PIE. musl's own wrapper cannot link one, so the driver is pointed
# at musl here: -B makes it take musl's rcrt1.o, crti.o and crtn.o, -L its
# libc.a, and no header of glibc or of glibc's libstdc++ is seen. Included by
# each processor's toolchain file.
set(CMAKE_SYSTEM_NAME Linux)
set(GREET_LIBC musl)

if(GREET_TRIPLE)
  set(CMAKE_C_COMPILER ${GREET_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${GREET_TRIPLE}-g++)
else()
  set(CMAKE_C_COMPILER gcc)
  set(CMAKE_CXX_COMPILER g++)
endif()

set(musl_lib /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
set(musl_include /usr/include/${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
if(NOT EXISTS ${musl_lib}/rcrt1.o OR NOT EXISTS ${musl_include}/stdio.h)
  message(FATAL_ERROR "musl for ${CMAKE_SYSTEM_PROCESSOR} is not installed (Debian: musl-dev)")
endif()
set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem ${musl_include} -B${musl_lib}/ -L${musl_lib}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ ${CMAKE_C_FLAGS_INIT}")

if(GREET_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GREET_EMULATOR})
endif()
