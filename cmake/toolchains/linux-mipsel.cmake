# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit MIPS Linux, little-endian, on the o32 ABI.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(GREET_TRIPLE mipsel-linux-gnu)
set(GREET_EMULATOR qemu-mipsel)
set(GREET_DEBIAN_ARCH mipsel)
set(GREET_RPM_ARCH mipsel)
set(GREET_DEBIAN_PACKAGES g++-mipsel-linux-gnu libc6:mipsel)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
