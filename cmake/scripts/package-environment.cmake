# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What CPack and the tools it runs see of the builder's settings, for each
# package format (read by package-format.cmake): as little as can be.

# The tools CPack runs, and CPack itself, under one locale and time zone,
# whatever the builder's: makensis cannot read its own headers under a
# Turkish locale, and a zip's file times are local times.
set(ENV{LC_ALL} C)
set(ENV{TZ} UTC)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_GREET_SOURCE_DATE_EPOCH})
endif()
