# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
