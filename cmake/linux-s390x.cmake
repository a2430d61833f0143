# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit IBM Z Linux: big-endian.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triple s390x-linux-gnu)
set(emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
