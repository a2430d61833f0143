# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit ARM Linux.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GREET_TRIPLE aarch64-linux-gnu)
set(GREET_EMULATOR qemu-aarch64)
set(GREET_DEBIAN_ARCH arm64)
set(GREET_RPM_ARCH aarch64)
set(GREET_DEBIAN_PACKAGES g++-aarch64-linux-gnu libc6:arm64)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
