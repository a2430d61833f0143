# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Read by CPack for each package format it makes.

# What goes in: the install's default component (in the .deb, Debian's
# forms of the licence and the changes replace LICENSE and the notices: see
# staging.cmake). The archive generators pack files
# in the order in which the file system lists the packing folder, unless
# they install by component: then each component's list of files is kept
# in the order of their names. So the archives install their one component
# as a component install.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
if(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet ALL /)
  set(CPACK_COMPONENTS_ALL Unspecified)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet Unspecified /)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package-environment.cmake)

# The licence of what is inside: greet's, and those of the third-party
# code linked into it, where the link was traced.
if(EXISTS ${CPACK_GREET_BINARY_DIR}/licence.spdx)
  file(READ ${CPACK_GREET_BINARY_DIR}/licence.spdx CPACK_RPM_PACKAGE_LICENSE)
endif()

if(CPACK_GENERATOR STREQUAL "NSIS")
  string(APPEND CPACK_PACKAGE_FILE_NAME -setup)
endif()

# Authenticode for the programs the packages hold, and for the installer
# and its uninstaller; or a word that there is none.
if(CPACK_GENERATOR MATCHES "^(ZIP|NSIS)$")
  include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
  greet_authenticode_hooks(CPACK_GREET_FINALIZE)
endif()

# The packager as given when the package is made, not when it was configured.
if(CPACK_GENERATOR STREQUAL "RPM")
  string(APPEND CPACK_RPM_SPEC_MORE_DEFINE "\n%define packager ${CPACK_PACKAGE_CONTACT}")
endif()
