# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The notices owed for third-party code linked into greet, traced from the
# linker's map after each link (scripts/trace-notices.cmake). They need GNU
# ld's map and dpkg; without either they are left out.
#
#   GREET_NOTICES       ON where they are traced
#   GREET_LINK_MAP      the linker's map of greet
#   GREET_NOTICE_FILES  what the tracing writes

include(components)

set(GREET_NOTICES OFF)
set(GREET_NOTICE_FILES)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND GREET_DPKG)
  set(GREET_NOTICES ON)
  set(GREET_LINK_MAP ${PROJECT_BINARY_DIR}/greet.map)
  target_link_options(greet PRIVATE LINKER:-Map=${GREET_LINK_MAP})
  set(written THIRD-PARTY-NOTICES third-party.dep5 licence.spdx third-party.json)
  add_custom_command(OUTPUT ${written}
    COMMAND ${CMAKE_COMMAND} -DMAP=${GREET_LINK_MAP} -DDPKG=${GREET_DPKG} -DNAME=${PROJECT_NAME}
      -P ${PROJECT_SOURCE_DIR}/cmake/scripts/trace-notices.cmake
    DEPENDS greet ${PROJECT_SOURCE_DIR}/cmake/scripts/trace-notices.cmake
      ${PROJECT_SOURCE_DIR}/cmake/modules/components.cmake
    VERBATIM)
  list(TRANSFORM written PREPEND ${PROJECT_BINARY_DIR}/ OUTPUT_VARIABLE GREET_NOTICE_FILES)
else()
  message(STATUS "Third-party notices: not traced without GNU ld's map and dpkg")
endif()
