# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The presets that CMakePresets.json's workflows build, and which of them
# ship: every one but the sanitized builds (GREET_SANITIZE), which are for
# the tests, and those whose packages are named as a variant
# (GREET_PACKAGE_VARIANT), which are for developers. The one place that
# says so, for the release step and the tests:
#   include(presets.cmake)
#   greet_presets(SOURCE OUT)   OUT: a JSON list, in the workflows' order,
#       of {"name", "cache": its cache variables as CMake resolves them
#       through its inherits, "ships" and "sanitized": true or false}
# or, for a test, that list printed:
#   cmake -DSOURCE=DIR -P presets.cmake

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

function(greet_presets source out)
  file(READ ${source}/CMakePresets.json presets)
  set(all "[]")
  string(JSON count LENGTH "${presets}" workflowPresets)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${presets}" workflowPresets ${i} steps 0 name)
    execute_process(COMMAND ${CMAKE_COMMAND} --preset ${name} -N WORKING_DIRECTORY ${source}
      OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\n  [A-Za-z0-9_]+(:[A-Z]+)?=\"[^\n]*\"" lines "${listing}")
    set(cache "{}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^\n  ([A-Za-z0-9_]+)(:[A-Z]+)?=\"(.*)\"$" line "${line}")
      greet_json_string(value "${CMAKE_MATCH_3}")
      string(JSON cache SET "${cache}" ${CMAKE_MATCH_1} "${value}")
    endforeach()
    string(JSON variant ERROR_VARIABLE none GET "${cache}" GREET_PACKAGE_VARIANT)
    string(JSON sanitize ERROR_VARIABLE none GET "${cache}" GREET_SANITIZE)
    set(sanitized false)
    set(ships true)
    if(sanitize)
      set(sanitized true)
      set(ships false)
    elseif(variant)
      set(ships false)
    endif()
    greet_json_string(quoted ${name})
    string(JSON all SET "${all}" ${i}
      "{\"name\": ${quoted}, \"cache\": ${cache}, \"ships\": ${ships}, \"sanitized\": ${sanitized}}")
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  greet_presets(${SOURCE} presets)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${presets}")
endif()

cmake_policy(POP)
