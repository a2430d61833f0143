# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit MIPS Linux, little-endian, on the n64 ABI.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(GREET_TRIPLE mips64el-linux-gnuabi64)
set(GREET_EMULATOR qemu-mips64el)
set(GREET_DEBIAN_ARCH mips64el)
set(GREET_RPM_ARCH mips64el)
set(GREET_DEBIAN_PACKAGES g++-mips64el-linux-gnuabi64 libc6:mips64el)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
