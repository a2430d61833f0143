# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit x86 Linux. An x86-64 host runs it as it is, unless its kernel runs
# no 32-bit code (IA-32 emulation off): then qemu does.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GREET_TRIPLE i686-linux-gnu)
execute_process(COMMAND /lib/ld-linux.so.2 --version
  RESULT_VARIABLE runs_i386 OUTPUT_QUIET ERROR_QUIET)
if(NOT runs_i386 STREQUAL "0")
  set(GREET_EMULATOR qemu-i386)
endif()
set(GREET_DEBIAN_ARCH i386)
set(GREET_RPM_ARCH i686)
set(GREET_DEBIAN_PACKAGES g++-i686-linux-gnu libc6:i386)
set(GREET_TEST_PACKAGES libc6-dbg:i386 qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
