# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack once a package is made, before its SBOM is written and its
# checksum taken: an .rpm is signed with the releaser's OpenPGP key
# (GREET_SIGNING_KEY, read from the environment now, never from the build),
# as rpm -K and dnf's gpgcheck expect. Its signature's time is fixed (see
# openpgp-key.cmake), so that signing again gives the same bytes; the header and
# payload digests are those of the unsigned package.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-key.cmake)

if(CPACK_GENERATOR STREQUAL "RPM")
  greet_signing_key("${CPACK_GREET_GPG}" $ENV{SOURCE_DATE_EPOCH} key time)
  if(key STREQUAL "")
    message(STATUS "RPM: not signed (no GREET_SIGNING_KEY)")
  else()
    find_program(rpmsign rpmsign)
    if(NOT rpmsign)
      message(FATAL_ERROR "GREET_SIGNING_KEY is set, but there is no rpmsign (Debian: rpm)")
    endif()
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
      # Debian's rpm names no gpg of its own.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${rpmsign} --addsign
          --define "_gpg_name ${key}" --define "__gpg ${CPACK_GREET_GPG}"
          --define "_gpg_sign_cmd_extra_args --faked-system-time=${time}!" ${package}
        RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(failed)
        message(FATAL_ERROR "Signing ${package} with ${key} failed:\n${out}")
      endif()
      message(STATUS "RPM: signed with ${key}")
    endforeach()
  endif()
endif()

cmake_policy(POP)
