# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Read by CPack for each package format it makes.

# What goes in: the install's default component, and in the .deb also
# Debian's forms of the licence and the changes, which replace LICENSE and
# the notices there (see staging.cmake). The archive generators pack files
# in the order in which the file system lists the packing folder, unless
# they install by component: then each component's list of files is kept
# in the order of their names. So the archives install their one component
# as a component install.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet Unspecified / ${build} greet debian /)
elseif(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet ALL /)
  set(CPACK_COMPONENTS_ALL Unspecified)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet Unspecified /)
endif()

# CMake 3.25's CPack writes the .deb's own three members with the modes
# that the umask gives its working files, and no setting reaches them.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(umask AND NOT umask STREQUAL "0022")
    message(WARNING "The .deb's members take the modes of umask ${umask}, which makes "
      "the .deb differ from one packaged under umask 022: run cpack under umask 022 "
      "for the same bytes as every other build of this commit.")
  endif()
endif()

# The tools CPack runs, and CPack itself, under one locale and time zone,
# whatever the builder's: makensis cannot read its own headers under a
# Turkish locale, and a zip's file times are local times.
set(ENV{LC_ALL} C)
set(ENV{TZ} UTC)

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_GREET_SOURCE_DATE_EPOCH})
endif()

# The licence of what is inside: greet's, and those of the third-party
# code linked into it.
set(third_party ${CPACK_GREET_BINARY_DIR}/third-party.spdx)
if(EXISTS ${third_party})
  file(READ ${third_party} licences)
  if(licences)
    set(CPACK_RPM_PACKAGE_LICENSE "${CPACK_RPM_PACKAGE_LICENSE} AND ${licences}")
  endif()
endif()

if(CPACK_GENERATOR STREQUAL "NSIS")
  string(APPEND CPACK_PACKAGE_FILE_NAME -setup)
endif()

# Authenticode for the programs the packages hold, and for the installer
# and its uninstaller (authenticode.cmake); or a word that there is none.
if(CPACK_GENERATOR MATCHES "^(ZIP|NSIS)$")
  include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
  greet_codesign_mode(mode)
  if(mode STREQUAL "sign")
    set(how "Authenticode signatures by $ENV{GREET_CODESIGN_CERT}")
  elseif(mode STREQUAL "attach")
    set(how "Authenticode signatures from $ENV{GREET_CODESIGN_SIGNATURES}")
  else()
    set(how "not signed (no GREET_CODESIGN_CERT and GREET_CODESIGN_KEY)")
  endif()
  message(STATUS "${CPACK_GENERATOR}: ${how}")
  set(CPACK_GREET_FINALIZE "")
  if(mode AND CPACK_GENERATOR STREQUAL "NSIS")
    # makensis runs these on each file it has written, %1.
    set(signatures "${CPACK_PACKAGE_DIRECTORY}/authenticode")
    set(script "${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake")
    foreach(hook IN ITEMS finalize:Setup uninstfinalize:Uninstall)
      string(REPLACE ":" ";" hook "${hook}")
      list(GET hook 0 command)
      list(GET hook 1 what)
      string(APPEND CPACK_GREET_FINALIZE "!${command} '\"${CMAKE_COMMAND}\" -DFILE=\"%1\" "
        "\"-DDESCRIPTION=greet ${CPACK_PACKAGE_VERSION} ${what}\" "
        "-DSIGNATURES=\"${signatures}\" -P \"${script}\"' = 0\n")
    endforeach()
  endif()
endif()

# The packager as given when the package is made, not when it was configured.
if(CPACK_GENERATOR STREQUAL "RPM")
  string(APPEND CPACK_RPM_SPEC_MORE_DEFINE "\n%define packager ${CPACK_PACKAGE_CONTACT}")
endif()
