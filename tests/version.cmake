# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Every release a reader meets is project(VERSION), as the release step
# checks it before it builds (version-checks.cmake), and the manual page
# built is of it: its date the newest CHANGELOG.md entry's, or under
# "## Unreleased" the build's date DATE:
#   cmake -DVERSION=X.Y.Z -DDATE=YYYY-MM-DD -DSOURCE=dir -DMANUAL=build/greet.1 -P version.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/scripts/version-checks.cmake)
greet_version_problems("${SOURCE}" "${VERSION}" "${DATE}" "${MANUAL}" OFF problems)
if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "not version ${VERSION} of ${DATE}:\n  ${problems}")
endif()
