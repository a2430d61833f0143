# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit IBM POWER Linux, little-endian (POWER8 and later).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(GREET_TRIPLE powerpc64le-linux-gnu)
set(GREET_EMULATOR qemu-ppc64le)
set(GREET_DEBIAN_ARCH ppc64el)
set(GREET_RPM_ARCH ppc64le)
set(GREET_DEBIAN_PACKAGES g++-powerpc64le-linux-gnu libc6:ppc64el)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
