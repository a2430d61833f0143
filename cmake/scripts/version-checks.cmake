# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Every release a reader meets is project(VERSION), for the version test
# and for the release step, which runs the same checks before it builds:
#   include(version-checks.cmake)
#   greet_version_problems(SOURCE VERSION DATE MANUAL RELEASING problems)
# sets problems to a list of what is wrong in the tree SOURCE: CHANGELOG.md
# naming each release once, newest first, none dated in the future, its
# newest entry "## Unreleased" or VERSION; the manual page MANUAL (if not
# empty) of VERSION and of the newest entry's date, or DATE under
# "## Unreleased"; the README, the docs and SECURITY.md naming no other
# release; and SECURITY.md's table as its policy has it. RELEASING also
# refuses "## Unreleased", saying which version to date it as, or that
# project(VERSION) must be raised first.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

# Security fixes for a series end this many months after the next minor or
# major release, as SECURITY.md says.
set(GREET_FIXES_MONTHS 12)

# DAY (YYYY-MM-DD) MONTHS later, the same day of the month, or the month's
# last where it has no such day.
function(greet_months_after out day months)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${day}")
  set(date ${CMAKE_MATCH_3})
  math(EXPR count "${CMAKE_MATCH_1} * 12 + ${CMAKE_MATCH_2} - 1 + ${months}")
  math(EXPR year "${count} / 12")
  math(EXPR month "${count} % 12 + 1")
  math(EXPR by4 "${year} % 4")
  math(EXPR by100 "${year} % 100")
  math(EXPR by400 "${year} % 400")
  if(month MATCHES "^(4|6|9|11)$")
    set(last 30)
  elseif(NOT month EQUAL 2)
    set(last 31)
  elseif(by400 EQUAL 0 OR (by4 EQUAL 0 AND NOT by100 EQUAL 0))
    set(last 29)
  else()
    set(last 28)
  endif()
  if(date GREATER last)
    set(date ${last})
  endif()
  if(month LESS 10)
    set(month 0${month})
  endif()
  set(${out} "${year}-${month}-${date}" PARENT_SCOPE)
endfunction()

function(greet_version_problems source version date manual releasing out)
  set(problems)
  # Today, not SOURCE_DATE_EPOCH's day, which string(TIMESTAMP) would give.
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  unset(ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP today "%Y-%m-%d" UTC)
  if(NOT epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()

  # CHANGELOG.md: "## Unreleased" only at the top, then each release once,
  # in falling version and date order, none dated after today.
  greet_changelog_newest(newest newest_date ${source})
  file(STRINGS ${source}/CHANGELOG.md headings REGEX "^## ")
  set(released)
  set(dates)
  set(before "")
  set(before_date "")
  set(first TRUE)
  foreach(heading IN LISTS headings)
    if(heading MATCHES "${GREET_CHANGELOG_UNRELEASED}")
      if(NOT first)
        list(APPEND problems "CHANGELOG.md: \"${heading}\" below a release")
      endif()
    elseif(heading MATCHES "${GREET_CHANGELOG_ENTRY}")
      set(named ${CMAKE_MATCH_1})
      set(day "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
      if(named IN_LIST released AND releasing AND named STREQUAL version)
        list(APPEND problems "CHANGELOG.md: ${named} is named twice: it is released already, "
          "so raise project(VERSION) in CMakeLists.txt above it first, and date the newest "
          "entry as that version")
      elseif(named IN_LIST released)
        list(APPEND problems "CHANGELOG.md: ${named} is named twice")
      elseif(NOT before STREQUAL "" AND NOT named VERSION_LESS before)
        list(APPEND problems "CHANGELOG.md: ${named} is below ${before}, not above it")
      endif()
      if(NOT before_date STREQUAL "" AND day STRGREATER before_date)
        list(APPEND problems "CHANGELOG.md: ${named} (${day}) is dated after ${before} "
          "(${before_date}), above it")
      endif()
      if(day STRGREATER today)
        list(APPEND problems "CHANGELOG.md: ${named} is dated ${day}, after today")
      endif()
      list(APPEND released ${named})
      list(APPEND dates ${day})
      set(before ${named})
      set(before_date ${day})
    else()
      list(APPEND problems "CHANGELOG.md: \"${heading}\" is neither \"## Unreleased\" nor "
        "\"## X.Y.Z (YYYY-MM-DD)\"")
    endif()
    set(first FALSE)
  endforeach()
  set(newest_released "")
  if(released)
    list(GET released 0 newest_released)
  endif()
  if(newest STREQUAL "")
    set(newest_date ${date})
    if(releasing)
      if(version IN_LIST released OR (released AND NOT version VERSION_GREATER newest_released))
        list(APPEND problems "CHANGELOG.md: \"## Unreleased\" is not dated, and project(VERSION) "
          "${version} is already released: raise project(VERSION) in CMakeLists.txt above "
          "${newest_released} first, then date the entry as that version")
      else()
        list(APPEND problems "CHANGELOG.md: date the \"## Unreleased\" entry as "
          "\"## ${version} (YYYY-MM-DD)\" before releasing")
      endif()
    endif()
  elseif(NOT newest STREQUAL version)
    list(APPEND problems "CHANGELOG.md: the newest entry is ${newest}, not project(VERSION) "
      "${version}")
  endif()
  foreach(named IN LISTS released)
    if(named VERSION_GREATER version)
      list(APPEND problems "CHANGELOG.md: ${named} is newer than project(VERSION) ${version}")
    endif()
  endforeach()

  if(NOT manual STREQUAL "")
    file(STRINGS ${manual} title REGEX "^\\.TH ")
    if(NOT title MATCHES "^\\.TH GREET 1 ${newest_date} \"greet ${version}\" ")
      list(APPEND problems "manual page: ${title}, not of greet ${version} of ${newest_date}")
    endif()
  endif()

  # A release that the README, the docs or SECURITY.md name, as text or in
  # a package's file name, is this one: they may name none.
  file(GLOB docs ${source}/README.md ${source}/SECURITY.md ${source}/docs/*.md)
  foreach(doc IN LISTS docs)
    file(READ ${doc} text)
    string(REGEX MATCHALL "greet[ _-][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
    foreach(name IN LISTS named)
      string(SUBSTRING "${name}" 6 -1 other)
      if(NOT other STREQUAL version)
        cmake_path(RELATIVE_PATH doc BASE_DIRECTORY ${source} OUTPUT_VARIABLE file)
        list(APPEND problems "${file}: ${name}, not ${version}")
      endif()
    endforeach()
  endforeach()

  # SECURITY.md's table of releases that get fixes: each row a series that
  # CHANGELOG.md has released (or this one's), the one that says it is the
  # newest this release's series, no row a newer one, and each other row's
  # end GREET_FIXES_MONTHS after the first release of the series above it.
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" series "${version}")
  set(released_series)
  foreach(named IN LISTS released)
    string(REGEX MATCH "^[0-9]+\\.[0-9]+" of "${named}")
    list(APPEND released_series ${of})
  endforeach()
  file(STRINGS ${source}/SECURITY.md rows REGEX "^\\| [0-9]+\\.[0-9]+\\.x")
  set(newest_rows)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^\\| ([0-9]+\\.[0-9]+)\\.x" _ "${row}")
    set(named ${CMAKE_MATCH_1})
    if(named VERSION_GREATER series)
      list(APPEND problems "SECURITY.md: ${row}: a series newer than ${series}")
    elseif(NOT named STREQUAL series AND NOT named IN_LIST released_series)
      list(APPEND problems "SECURITY.md: ${row}: CHANGELOG.md has no release of ${named}")
    endif()
    if(row MATCHES ", the newest ")
      list(APPEND newest_rows ${named})
    endif()
  endforeach()
  if(NOT newest_rows STREQUAL series)
    list(APPEND problems "SECURITY.md: the newest release that gets fixes is not ${series}.x")
  endif()
  foreach(row IN LISTS rows)
    if(row MATCHES ", the newest " OR NOT row MATCHES "^\\| ([0-9]+\\.[0-9]+)\\.x")
      continue()
    endif()
    set(named ${CMAKE_MATCH_1})
    # The first release of the next series that CHANGELOG.md dates.
    set(next "")
    foreach(of day IN ZIP_LISTS released dates)
      string(REGEX MATCH "^[0-9]+\\.[0-9]+" of "${of}")
      if(of VERSION_GREATER named)
        set(next ${day})
      endif()
    endforeach()
    if(next STREQUAL "")
      continue() # the next series is not released yet: its date is not known
    endif()
    greet_months_after(ends ${next} ${GREET_FIXES_MONTHS})
    if(NOT row MATCHES "^\\| ${named}\\.x \\| ${ends} \\|$")
      list(APPEND problems "SECURITY.md: ${row}: the end of fixes for ${named}.x is ${ends}, "
        "${GREET_FIXES_MONTHS} months after the next release of a newer series")
    endif()
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)
