# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What the build's modules, its cmake -P scripts and its tests share:
#   include(.../cmake/shared.cmake)

# "## X.Y.Z (YYYY-MM-DD)" opens a CHANGELOG.md entry, the newest first: the
# version is group 1, the year, month and day groups 2, 3 and 4.
set(GREET_CHANGELOG_ENTRY "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
# "## Unreleased" opens the entry that everyday work writes under, above the
# newest release's; the release checklist dates it.
set(GREET_CHANGELOG_UNRELEASED "^## Unreleased$")

# The newest CHANGELOG.md entry of the tree SOURCE: its version and date
# (YYYY-MM-DD), both empty where it is "## Unreleased".
function(greet_changelog_newest version date source)
  file(STRINGS ${source}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
  if(newest MATCHES "${GREET_CHANGELOG_UNRELEASED}")
    set(${version} "" PARENT_SCOPE)
    set(${date} "" PARENT_SCOPE)
  elseif(newest MATCHES "${GREET_CHANGELOG_ENTRY}")
    set(${version} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${date} "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "CHANGELOG.md: the newest entry is neither \"## Unreleased\" "
      "nor \"## X.Y.Z (YYYY-MM-DD)\": ${newest}")
  endif()
endfunction()

# project(VERSION) of the tree SOURCE, for a script that configures nothing.
function(greet_project_version out source)
  file(READ ${source}/CMakeLists.txt top)
  if(NOT top MATCHES "project\\(greet[^)]* VERSION ([0-9.]+)")
    message(FATAL_ERROR "CMakeLists.txt: no project(greet VERSION X.Y.Z)")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The time EPOCH (seconds since 1970) in string(TIMESTAMP)'s FORMAT, in
# UTC: string(TIMESTAMP) formats no time but now, or SOURCE_DATE_EPOCH.
# The environment is the process's, not the function's: it is put back.
function(greet_format_epoch out epoch format)
  set(given "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP text "${format}" UTC)
  if(given STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${given}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as a JSON string; the words given hold no control characters.
function(greet_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# A purl's name or version: what is not a letter, digit or one of ._~-: is
# percent-encoded (a Debian version may hold a +). An epoch's colon stays
# as it is: a purl encodes no colon.
function(greet_purl_encode out text)
  set(encoded "")
  string(LENGTH "${text}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 c)
    if(c MATCHES "[A-Za-z0-9._~:-]")
      string(APPEND encoded "${c}")
    else()
      string(HEX "${c}" hex)
      string(TOUPPER "${hex}" hex)
      string(APPEND encoded "%${hex}")
    endif()
  endforeach()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# HEAD, the text of the variable TEXT up to the first SEPARATOR, which
# TEXT then loses: all of it, where there is no SEPARATOR. Not CMake's
# lists, which would split a text at its semicolons and mind its brackets.
function(greet_take head text separator)
  string(FIND "${${text}}" "${separator}" end)
  if(end EQUAL -1)
    set(${head} "${${text}}" PARENT_SCOPE)
    set(${text} "" PARENT_SCOPE)
  else()
    string(SUBSTRING "${${text}}" 0 ${end} taken)
    string(LENGTH "${separator}" length)
    math(EXPR end "${end} + ${length}")
    string(SUBSTRING "${${text}}" ${end} -1 left)
    set(${head} "${taken}" PARENT_SCOPE)
    set(${text} "${left}" PARENT_SCOPE)
  endif()
endfunction()

# The Debian package that has each file of PATHS, and what dpkg --status
# says of it: one dpkg -S for them all, since each run reads every
# package's file list however few paths it is given, and one dpkg --status.
# Sets <out>_package_<SHA-1 of the path>, the package as dpkg names it
# ("libc6:amd64", or unqualified), and <out>_status_<SHA-1 of the path>,
# for each path that some package has; DPKG is dpkg.
function(greet_debian_owners out dpkg)
  if(NOT ARGN)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${dpkg} -S ${ARGN}
    OUTPUT_VARIABLE found ERROR_QUIET)
  # A line a path: "package[:arch][, another...]: /path", or a diversion's.
  string(REGEX MATCHALL "[^\n]+" lines "${found}")
  set(packages)
  set(keys)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^diversion " AND line MATCHES "^([^ ,:]+(:[^ ,:]+)?)[^/]*: (/.*)$")
      string(SHA1 key "${CMAKE_MATCH_3}")
      if(NOT DEFINED package_${key})
        set(package_${key} ${CMAKE_MATCH_1})
        list(APPEND keys ${key})
        list(APPEND packages ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  if(NOT packages)
    return()
  endif()
  # dpkg --status gives a paragraph a package, in the order asked.
  list(REMOVE_DUPLICATES packages)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${dpkg} --status ${packages}
    OUTPUT_VARIABLE all COMMAND_ERROR_IS_FATAL ANY)
  foreach(package IN LISTS packages)
    greet_take(status all "\n\n")
    string(REGEX REPLACE ":.*" "" name ${package})
    string(FIND "${status}" "Package: ${name}\n" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "dpkg --status ${packages}: not a paragraph for ${package}:\n${status}")
    endif()
    set(status_${package} "${status}\n")
  endforeach()
  foreach(key IN LISTS keys)
    set(${out}_package_${key} ${package_${key}} PARENT_SCOPE)
    set(${out}_status_${key} "${status_${package_${key}}}" PARENT_SCOPE)
  endforeach()
endfunction()

# The source package of a Debian package, from what dpkg --status says of
# it: its Source field, less the version in brackets that a binary package
# of another version names, or, with no such field, the package itself.
function(greet_debian_source out status)
  if(status MATCHES "\nSource: ([^ \n]+)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(status MATCHES "^Package: ([^\n]+)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "not what dpkg --status says of a package:\n${status}")
  endif()
endfunction()

# The version of NSIS that makensis is, as it says (v3.12), without the v;
# "" if there is no makensis.
function(greet_nsis_version out)
  find_program(makensis makensis)
  set(version "")
  if(makensis)
    execute_process(COMMAND ${makensis} -VERSION OUTPUT_VARIABLE version
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "^v" "" version "${version}")
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# The folder NSIS's stubs and plug-ins are in, as makensis says.
function(greet_nsis_dir out)
  find_program(makensis makensis)
  execute_process(COMMAND ${makensis} -HDRINFO OUTPUT_VARIABLE info COMMAND_ERROR_IS_FATAL ANY)
  if(NOT info MATCHES "NSISDIR=([^,\n]+)")
    message(FATAL_ERROR "makensis -HDRINFO names no NSISDIR:\n${info}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Seconds since 1970 of a UTC date and time: days from the civil date, after
# Howard Hinnant, with years counted from March.
function(greet_epoch out year month day hour minute second)
  foreach(n IN ITEMS year month day hour minute second)
    math(EXPR ${n} "${${n}}") # 08 is eight, not a fault
  endforeach()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR seconds "(${era} * 146097 + ${doe} - 719468) * 86400
    + ${hour} * 3600 + ${minute} * 60 + ${second}")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# The time every signature of a release carries: the release's, or the
# start of the key or certificate that signs where that is later, since a
# signature older than its key does not verify. One fixed time makes
# signing again give the same bytes.
function(greet_signing_time out release start)
  set(time ${release})
  if(start GREATER time)
    set(time ${start})
  endif()
  set(${out} ${time} PARENT_SCOPE)
endfunction()
