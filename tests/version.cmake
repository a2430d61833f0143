# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Every release a reader meets is project(VERSION), in the changelog, the
# manual, the README, the docs and SECURITY.md's table of supported
# releases; the manual's date is the newest CHANGELOG.md entry's, or under
# "## Unreleased" the build's date DATE:
#   cmake -DVERSION=X.Y.Z -DDATE=YYYY-MM-DD -DSOURCE=dir -DMANUAL=build/greet.1 -P version.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/shared.cmake)
set(problems)

greet_changelog_newest(newest date ${SOURCE})
if(newest STREQUAL "")
  set(date ${DATE})
elseif(NOT newest STREQUAL VERSION)
  list(APPEND problems "CHANGELOG.md: the newest entry is ${newest}")
endif()
# Below it, no release newer than this one.
file(STRINGS ${SOURCE}/CHANGELOG.md entries REGEX "${GREET_CHANGELOG_ENTRY}")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "${GREET_CHANGELOG_ENTRY}" entry "${entry}")
  if(CMAKE_MATCH_1 VERSION_GREATER VERSION)
    list(APPEND problems "CHANGELOG.md: ${entry}")
  endif()
endforeach()

file(STRINGS ${MANUAL} title REGEX "^\\.TH ")
if(NOT title MATCHES "^\\.TH GREET 1 ${date} \"greet ${VERSION}\" ")
  list(APPEND problems "manual page: ${title}")
endif()

# A release that the README, the docs or SECURITY.md name, as text or in a
# package's file name, is this one: they may name none.
file(GLOB docs ${SOURCE}/README.md ${SOURCE}/SECURITY.md ${SOURCE}/docs/*.md)
foreach(doc IN LISTS docs)
  file(READ ${doc} text)
  string(REGEX MATCHALL "greet[ _-][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
  foreach(name IN LISTS named)
    string(SUBSTRING "${name}" 6 -1 version)
    if(NOT version STREQUAL VERSION)
      cmake_path(RELATIVE_PATH doc BASE_DIRECTORY ${SOURCE} OUTPUT_VARIABLE file)
      list(APPEND problems "${file}: ${name}")
    endif()
  endforeach()
endforeach()

# SECURITY.md's table of releases that get fixes: the one row that says it
# is the newest names this release's series, and no row a newer one.
string(REGEX MATCH "^[0-9]+\\.[0-9]+" series "${VERSION}")
file(STRINGS ${SOURCE}/SECURITY.md rows REGEX "^\\| [0-9]+\\.[0-9]+\\.x")
set(newest_rows)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| ([0-9]+\\.[0-9]+)\\.x" named "${row}")
  set(named ${CMAKE_MATCH_1})
  if(named VERSION_GREATER series)
    list(APPEND problems "SECURITY.md: ${row}")
  endif()
  if(row MATCHES ", the newest ")
    list(APPEND newest_rows ${named})
  endif()
endforeach()
if(NOT newest_rows STREQUAL series)
  list(APPEND problems "SECURITY.md: the newest release that gets fixes is not ${series}.x")
endif()

if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "not version ${VERSION} of ${date}:\n  ${problems}")
endif()
