# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit ARM Linux with soft float (ARMv5TE and later, Debian's armel).
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(GREET_TRIPLE arm-linux-gnueabi)
set(GREET_EMULATOR qemu-arm)
set(GREET_DEBIAN_ARCH armel)
set(GREET_RPM_ARCH armv5tel)
set(GREET_DEBIAN_PACKAGES g++-arm-linux-gnueabi libc6:armel)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
