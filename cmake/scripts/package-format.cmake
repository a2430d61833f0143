# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Read by CPack for each package format it makes.

# The licence goes in as Debian's copyright file in the .deb, as LICENSE
# elsewhere: lintian counts a second copy as an extra licence file.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet Unspecified / ${build} greet debian /)
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS ${build} greet Unspecified / ${build} greet license /)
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

# The packager as given when the package is made, not when it was configured.
if(CPACK_GENERATOR STREQUAL "RPM")
  string(APPEND CPACK_RPM_SPEC_MORE_DEFINE "\n%define packager ${CPACK_PACKAGE_CONTACT}")
endif()
