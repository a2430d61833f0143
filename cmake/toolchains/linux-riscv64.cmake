# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit RISC-V Linux (RV64GC, lp64d). Not a Debian 12 architecture: no
# Debian or RPM name, so no .deb or .rpm; it runs against the cross libc.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(GREET_TRIPLE riscv64-linux-gnu)
set(GREET_EMULATOR qemu-riscv64)
set(GREET_DEBIAN_PACKAGES g++-riscv64-linux-gnu libc6-dev-riscv64-cross)
set(GREET_TEST_PACKAGES qemu-user)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
