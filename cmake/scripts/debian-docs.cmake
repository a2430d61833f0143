# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Debian's copyright file and compressed changelog, made in FOLDER from
# LICENSE and CHANGELOG.md, which stay the only copies kept, and from the
# link's notices (THIRD_PARTY_DEP5, where it was traced):
#   include(debian-docs.cmake)
#   greet_debian_docs(FOLDER SOURCE NAME MAINTAINER GZIP THIRD_PARTY_DEP5)
# The changelog's entries are signed by MAINTAINER, the package's.

include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

function(greet_debian_docs folder SOURCE NAME MAINTAINER GZIP third_party_dep5)
  file(READ ${SOURCE}/LICENSE license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE: no copyright line")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  # The licence text as a field's continuation lines: blank lines become ".".
  string(STRIP "${CMAKE_MATCH_2}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  # Third-party code linked into the program, where the link was traced.
  set(third_party "")
  if(EXISTS ${third_party_dep5})
    file(READ ${third_party_dep5} third_party)
    string(CONFIGURE "${third_party}" third_party @ONLY)
  endif()
  file(WRITE ${folder}/copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${NAME}

Files: *
Copyright: ${holder}
License: MIT
 ${text}
${third_party}")

  # An entry's heading opens it, "- " a change, two spaces go on. The
  # entry not yet released has neither the version nor the date that
  # Debian's heading needs: it is left out until it is dated.
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  file(READ ${SOURCE}/CHANGELOG.md markdown)
  set(changelog "")
  set(trailer "")
  set(released NO)
  while(NOT markdown STREQUAL "")
    greet_take(line markdown "\n")
    if(line MATCHES "${GREET_CHANGELOG_ENTRY}")
      string(APPEND changelog "${trailer}${NAME} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
      # Midnight UTC of the entry's date, in English whatever the locale.
      greet_epoch(epoch ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} 0 0 0)
      math(EXPR weekday "(${epoch} / 86400 + 4) % 7") # 1970-01-01 was a Thursday
      math(EXPR month "${CMAKE_MATCH_3} - 1")
      list(GET days ${weekday} weekday)
      list(GET months ${month} month)
      set(date "${weekday}, ${CMAKE_MATCH_4} ${month} ${CMAKE_MATCH_2} 00:00:00 +0000")
      set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
      set(released YES)
    elseif(line MATCHES "${GREET_CHANGELOG_UNRELEASED}")
      set(released NO)
    elseif(NOT released)  # a line of the entry not yet released
    elseif(line MATCHES "^- (.*)$")
      string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$")
      string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
    endif()
  endwhile()
  if(changelog STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: no entry")
  endif()
  string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
  file(WRITE ${folder}/changelog "${changelog}${trailer}")
  execute_process(COMMAND ${GZIP} -9nf changelog WORKING_DIRECTORY ${folder}
    COMMAND_ERROR_IS_FATAL ANY)
  # Written under the builder's umask; packed as install() would have made them.
  file(CHMOD ${folder}/copyright ${folder}/changelog.gz
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
