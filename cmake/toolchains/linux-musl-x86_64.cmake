# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# x86-64 Linux on musl.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GREET_DEBIAN_PACKAGES musl-dev)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
