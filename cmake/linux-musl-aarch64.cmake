# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit ARM Linux on musl.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
