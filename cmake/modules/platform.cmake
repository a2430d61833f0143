# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What this build is for, worked out once; the rest of the build and the
# tests read these variables and work none of it out again.
#
# A toolchain file in cmake/toolchains/ sets, besides CMake's own
# CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR and compilers:
#   GREET_TRIPLE           the GNU triple of its cross tools
#   GREET_EMULATOR         what runs its programs here, where this host cannot
#   GREET_DEBIAN_ARCH      Debian's and RPM's names for its processor, for a
#   GREET_RPM_ARCH         Linux target that makes a .deb and an .rpm; left
#                          unset where Debian 12 does not release it, for
#                          a target that makes the .tar.gz alone
#   GREET_LIBC             musl, where that is its C library
#   GREET_CANNOT_RUN       why this host cannot run its programs at all, if so
#   GREET_CANNOT_RUN_32    why it cannot run 32-bit Windows programs, if so
#   GREET_DEBIAN_PACKAGES  the Debian packages its build needs, on one line
#                          with no variables: .ci/run reads it to install
#                          them, and the provenance names them
#   GREET_TEST_PACKAGES    those that only its tests need (wine, qemu, ...),
#                          on one line too: .ci/run installs them as well,
#                          and the provenance leaves them out
#
# Set by linux.cmake:
#   GREET_RUN_TIME_ROOT    where its programs find their loader and C library
#                          here, for a processor with no libc6 of Debian's
#
# Worked out here:
#   GREET_LIBC             glibc, musl or msvcrt
#   GREET_BITS             the width of an address: 32 or 64
#   GREET_STATIC_GLIBC     a static link of glibc, which some checks cannot take
#   GREET_DEBIAN_ARCH, GREET_RPM_ARCH  for a native build, this host's
#   GREET_DPKG             dpkg, which knows the package of every file linked in

if(NOT GREET_LIBC)
  if(WIN32)
    set(GREET_LIBC msvcrt)
  else()
    set(GREET_LIBC glibc)
  endif()
endif()
math(EXPR GREET_BITS "${CMAKE_SIZEOF_VOID_P} * 8")

if(GREET_LIBC STREQUAL "musl" AND NOT GREET_STATIC)
  message(FATAL_ERROR "musl is linked only statically here: configure with -DGREET_STATIC=ON")
endif()
set(GREET_STATIC_GLIBC OFF)
if(GREET_STATIC AND GREET_LIBC STREQUAL "glibc")
  set(GREET_STATIC_GLIBC ON)
endif()

find_program(GREET_DPKG dpkg)
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
  if(GREET_DPKG)
    execute_process(COMMAND ${GREET_DPKG} --print-architecture
      OUTPUT_VARIABLE GREET_DEBIAN_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(GREET_RPM_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
