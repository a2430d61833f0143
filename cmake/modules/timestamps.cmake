# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The dates this tree carries: its release's, and every file's in the packages.
#
#   GREET_RELEASE_DATE   the date of CHANGELOG.md's newest entry, which the
#                        manual page carries; under "## Unreleased", the day
#                        of GREET_SOURCE_DATE_EPOCH
#   GREET_SOURCE_DATE_EPOCH  every timestamp in the packages
#   GREET_HAS_HISTORY    whether the tree is a git clone, or a source release

include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)
# An edited entry reaches the manual at the next build, not the next
# configure someone remembers to run.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
greet_changelog_newest(newest_version GREET_RELEASE_DATE ${PROJECT_SOURCE_DIR})

# The last commit's time, or for a source tree without its history the time
# of CHANGELOG.md, which the source release keeps; SOURCE_DATE_EPOCH in the
# environment wins over both. A tree unpacked inside another clone must not
# take that clone's commit.
find_package(Git QUIET)
set(GREET_HAS_HISTORY NO)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  set(GREET_HAS_HISTORY YES)
  # A new commit moves the date at the next build, as an edited entry does:
  # HEAD, and the branch it names, change with every commit, checkout and
  # reset (packed-refs where the branch has no file of its own).
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path HEAD --symbolic-full-name HEAD
      --git-path packed-refs
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE refs
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" refs "${refs}")
  foreach(ref IN LISTS refs)
    if(ref MATCHES "^refs/")
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path ${ref}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE ref
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    cmake_path(ABSOLUTE_PATH ref BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    if(EXISTS ${ref})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ref})
    endif()
  endforeach()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(GREET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(GREET_SOURCE_DATE_EPOCH)
  if(GREET_HAS_HISTORY)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE GREET_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT GREET_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG.md GREET_SOURCE_DATE_EPOCH %s UTC)
  endif()
endif()

if(GREET_RELEASE_DATE STREQUAL "")
  # Not dated until it is released: meanwhile the day the packages' files
  # carry.
  greet_format_epoch(GREET_RELEASE_DATE ${GREET_SOURCE_DATE_EPOCH} "%Y-%m-%d")
endif()
