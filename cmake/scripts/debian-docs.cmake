# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Debian's copyright file and compressed changelog, made in the current
# folder from LICENSE and CHANGELOG.md, which stay the only copies kept:
#   cmake -DSOURCE=dir -DNAME=greet "-DMAINTAINER=Name <address>" -DGZIP=gzip -P debian-docs.cmake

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
if(EXISTS third-party.dep5)
  file(READ third-party.dep5 third_party)
  string(CONFIGURE "${third_party}" third_party @ONLY)
endif()
file(WRITE copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${NAME}

Files: *
Copyright: ${holder}
License: MIT
 ${text}
${third_party}")

# Midnight UTC of a date, as seconds since the epoch (days from the civil
# date, after Howard Hinnant).
function(date_epoch year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# "## VERSION (YYYY-MM-DD)" opens an entry, "- " a change, two spaces go on.
file(READ ${SOURCE}/CHANGELOG.md markdown)
set(changelog "")
set(trailer "")
while(NOT markdown STREQUAL "")
  string(FIND "${markdown}" "\n" end)
  if(end EQUAL -1)  # a last line with no line end
    set(line "${markdown}")
    set(markdown "")
  else()
    string(SUBSTRING "${markdown}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${markdown}" ${end} -1 markdown)
  endif()
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+)-0?([0-9]+)-0?([0-9]+)\\)$")
    string(APPEND changelog "${trailer}${NAME} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    date_epoch(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} epoch)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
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
file(WRITE changelog "${changelog}${trailer}")
execute_process(COMMAND ${GZIP} -9nf changelog COMMAND_ERROR_IS_FATAL ANY)
