# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Every version and release date a reader meets is project(VERSION) and the
# newest CHANGELOG.md entry, in the manual, the README and the docs:
#   cmake -DVERSION=X.Y.Z -DSOURCE=dir -DMANUAL=build/greet.1 -P version.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/shared.cmake)
set(problems)

file(STRINGS ${SOURCE}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
if(NOT newest MATCHES "${GREET_CHANGELOG_ENTRY}" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  list(APPEND problems "CHANGELOG.md: newest entry ${newest}")
endif()
set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")

file(STRINGS ${MANUAL} title REGEX "^\\.TH ")
if(NOT title MATCHES "^\\.TH GREET 1 ${date} \"greet ${VERSION}\" ")
  list(APPEND problems "manual page: ${title}")
endif()

# A release that the README or the docs name, as text or in a package's
# file name, is this one: they may name none.
file(GLOB docs ${SOURCE}/README.md ${SOURCE}/docs/*.md)
foreach(doc IN LISTS docs)
  file(READ ${doc} text)
  string(REGEX MATCHALL "greet[ _-][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
  foreach(name IN LISTS named)
    string(SUBSTRING "${name}" 6 -1 version)
    if(NOT version STREQUAL VERSION)
      cmake_path(RELATIVE_PATH doc BASE_DIRECTORY ${SOURCE})
      list(APPEND problems "${doc}: ${name}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "not version ${VERSION} of ${date}:\n  ${problems}")
endif()
