# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Every version and release date a reader meets is project(VERSION) and the
# newest CHANGELOG.md entry:
#   cmake -DVERSION=X.Y.Z -DSOURCE=dir -DMANUAL=build/greet.1 -P version.cmake
set(problems)

file(STRINGS ${SOURCE}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
if(NOT newest MATCHES "^## ${VERSION} \\(([0-9-]+)\\)$")
  list(APPEND problems "CHANGELOG.md: newest entry ${newest}")
endif()
set(date "${CMAKE_MATCH_1}")

file(STRINGS ${MANUAL} title REGEX "^\\.TH ")
if(NOT title MATCHES "^\\.TH GREET 1 ${date} \"greet ${VERSION}\" ")
  list(APPEND problems "manual page: ${title}")
endif()

# Every release the README names, as text or in a package's file name.
file(READ ${SOURCE}/README.md readme)
string(REGEX MATCHALL "greet[ _-][0-9]+\\.[0-9]+\\.[0-9]+" named "${readme}")
if(NOT named)
  list(APPEND problems "README.md names no release")
endif()
foreach(name IN LISTS named)
  if(NOT name MATCHES "${VERSION}$")
    list(APPEND problems "README.md: ${name}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "not version ${VERSION} of ${date}:\n  ${problems}")
endif()
