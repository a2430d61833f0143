# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What a link took from outside the build, by its linker's map:
#   include(link-inputs.cmake)
#   greet_link_inputs(MAP out)
# or, one path a line, for the tests: cmake -DMAP=greet.map -P link-inputs.cmake
#
# Every object the link loaded, and every archive it took a member from.
# Shared libraries are not part of greet and stay out. The map's headings
# are in the builder's language; these lines are not: LOAD is the linker's
# keyword, and a member taken from an archive is the only line that starts
# with an archive's path.

function(greet_link_inputs map out)
  file(STRINGS ${map} lines)
  set(inputs)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(/[^ (]*\\.a)\\(")
      list(APPEND inputs "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^LOAD (/.*\\.o)$")
      list(APPEND inputs "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  set(${out} "${inputs}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  greet_link_inputs(${MAP} inputs)
  list(JOIN inputs "\n" inputs)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${inputs}")
endif()
