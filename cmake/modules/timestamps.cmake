# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The release this tree is: its date, its timestamp, and the source release.
#
#   GREET_RELEASE_DATE   the date of CHANGELOG.md's newest entry, which the
#                        manual page carries
#   GREET_SOURCE_DATE_EPOCH  every timestamp in the packages

# "## X.Y.Z (YYYY-MM-DD)" opens an entry; the newest comes first.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
if(NOT newest MATCHES "^## [^ ]+ \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
  message(FATAL_ERROR "CHANGELOG.md: the newest entry is not \"## X.Y.Z (YYYY-MM-DD)\": ${newest}")
endif()
set(GREET_RELEASE_DATE ${CMAKE_MATCH_1})

# The last commit's time, or for a source tree without its history the time
# of CHANGELOG.md, which the source release keeps; SOURCE_DATE_EPOCH in the
# environment wins over both. A tree unpacked inside another clone must not
# take that clone's commit.
find_package(Git QUIET)
set(has_history NO)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  set(has_history YES)
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(GREET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(GREET_SOURCE_DATE_EPOCH)
  if(has_history)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE GREET_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT GREET_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG.md GREET_SOURCE_DATE_EPOCH %s UTC)
  endif()
endif()

# What signs the source release and the .rpm packages. The key is read
# from the environment when they are made, and kept in no cache: gpg is
# only looked for.
find_program(GREET_GPG gpg)

# The source release, from a clone: cmake --build BUILD --target dist
if(has_history)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} "-DGPG=${GREET_GPG}"
      -DSOURCE=${PROJECT_SOURCE_DIR} -DNAME=${PROJECT_NAME}-${PROJECT_VERSION}
      -DEPOCH=${GREET_SOURCE_DATE_EPOCH} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/source-release.cmake
    VERBATIM)
endif()
