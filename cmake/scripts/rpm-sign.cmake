# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack once a package is made, before its SBOM is written and its
# checksum taken: signs an .rpm with the releaser's OpenPGP key, if one is
# given, as rpm -K and dnf's gpgcheck expect; the header and payload
# digests stay those of the unsigned package.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-sign.cmake)

if(CPACK_GENERATOR STREQUAL "RPM")
  greet_signing_key("${CPACK_GREET_GPG}" $ENV{SOURCE_DATE_EPOCH} key time)
  if(key STREQUAL "")
    message(STATUS "RPM: not signed (no GREET_SIGNING_KEY)")
  else()
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
      greet_rpm_sign(${CPACK_GREET_GPG} ${key} ${time} ${package} signer)
      message(STATUS "RPM: signed with ${signer}")
    endforeach()
  endif()
endif()

cmake_policy(POP)
