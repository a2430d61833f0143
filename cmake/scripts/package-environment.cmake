# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What CPack and the tools it runs see of the builder's settings, for each
# package format (read by package-format.cmake): as little as can be.

# CMake 3.25's CPack writes the .deb's own three members with the modes
# that the umask gives its working files, and no setting reaches them.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(umask AND NOT umask STREQUAL "0022")
    message(WARNING "The .deb's members take the modes of umask ${umask}, which makes "
      "the .deb differ from one packaged under umask 022: run cpack under umask 022 "
      "for the same bytes as every other build of this commit.")
  endif()
endif()

# The tools CPack runs, and CPack itself, under one locale and time zone,
# whatever the builder's: makensis cannot read its own headers under a
# Turkish locale, and a zip's file times are local times.
set(ENV{LC_ALL} C)
set(ENV{TZ} UTC)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_GREET_SOURCE_DATE_EPOCH})
endif()
