# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Every version a reader meets is project(VERSION):
#   cmake -DVERSION=1.0.0 -DSOURCE=dir -DMANUAL=build/greet.1 -P version.cmake
set(problems)

file(STRINGS ${MANUAL} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"greet ${VERSION}\"")
  list(APPEND problems "manual page: ${title}")
endif()

file(STRINGS ${SOURCE}/CHANGELOG.md entries REGEX "^## ")
list(GET entries 0 newest)
if(NOT newest MATCHES "^## ${VERSION} ")
  list(APPEND problems "CHANGELOG.md: newest entry ${newest}")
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
  message(FATAL_ERROR "not version ${VERSION}:\n  ${problems}")
endif()
