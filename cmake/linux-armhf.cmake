# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit ARM Linux with hard float (ARMv7, Debian's armhf).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(triple arm-linux-gnueabihf)
set(emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
