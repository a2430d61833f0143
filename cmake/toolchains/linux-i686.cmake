# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit x86 Linux; an x86-64 host runs it as it is.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GREET_TRIPLE i686-linux-gnu)
set(GREET_DEBIAN_ARCH i386)
set(GREET_RPM_ARCH i686)
set(GREET_DEBIAN_PACKAGES g++-i686-linux-gnu libc6:i386 libc6-dbg:i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
