# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit ARM Linux with hard float (ARMv7, Debian's armhf).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GREET_TRIPLE arm-linux-gnueabihf)
set(GREET_EMULATOR qemu-arm)
set(GREET_DEBIAN_ARCH armhf)
set(GREET_RPM_ARCH armv7hl)
set(GREET_DEBIAN_PACKAGES g++-arm-linux-gnueabihf libc6:armhf)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
