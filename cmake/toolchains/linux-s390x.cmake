# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit IBM Z Linux: big-endian.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GREET_TRIPLE s390x-linux-gnu)
set(GREET_EMULATOR qemu-s390x)
set(GREET_DEBIAN_ARCH s390x)
set(GREET_RPM_ARCH s390x)
set(GREET_DEBIAN_PACKAGES g++-s390x-linux-gnu libc6:s390x)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
