# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 32-bit x86 Linux; an x86-64 host runs it as it is.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
