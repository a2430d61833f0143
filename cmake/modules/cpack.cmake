# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The packages CPack makes of the install, and what they say of greet.
#
#   GREET_PACKAGE_GENERATORS  the CPack generators for this build: none for
#                             a static glibc build, the .tar.gz alone for
#                             musl and for a processor Debian does not have

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION [[
greet is a small interactive console program. It writes "Hello world",
reads one word from standard input and writes it back on a line of its own,
then writes the memory address of the second element of its argument
vector and exits with the length of that last line.
It takes no options and reads no files, settings or environment variables.]])
# Written out to CPack as they stand, quotes and all.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/scripts/package-format.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/scripts/staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/scripts/debian-package.cmake
  ${PROJECT_SOURCE_DIR}/cmake/scripts/rpm-sign.cmake
  ${PROJECT_SOURCE_DIR}/cmake/scripts/sbom.cmake)
set(CPACK_GREET_GPG "${GREET_GPG}")
set(CPACK_GREET_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_GREET_SOURCE_DATE_EPOCH ${GREET_SOURCE_DATE_EPOCH})
set(CPACK_GREET_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_GREET_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_GREET_GZIP ${GREET_GZIP})
# What the SBOMs read greet's run-time needs with.
set(CPACK_GREET_READELF ${CMAKE_READELF})
set(CPACK_GREET_OBJDUMP ${CMAKE_OBJDUMP})
set(CPACK_GREET_DPKG ${GREET_DPKG})
set(CPACK_GREET_LIBRARY_ARCHITECTURE ${CMAKE_LIBRARY_ARCHITECTURE})
set(CPACK_GREET_RUN_TIME_ROOT "${GREET_RUN_TIME_ROOT}")

if(WIN32)
  set(GREET_PACKAGE_GENERATORS ZIP NSIS)
  set(CPACK_SYSTEM_NAME win${GREET_BITS})
  include(${PROJECT_SOURCE_DIR}/win/installer.cmake)
elseif(GREET_LIBC STREQUAL "musl")
  # Distributions link their own C library: for musl, only the archive
  # that runs anywhere.
  set(GREET_PACKAGE_GENERATORS TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}-musl)
elseif(GREET_STATIC_GLIBC)
  # A static glibc greet would ship glibc under the LGPL; the static greet
  # that is shipped is the musl one.
  set(GREET_PACKAGE_GENERATORS)
elseif(NOT GREET_DEBIAN_ARCH AND NOT GREET_RPM_ARCH)
  # No Debian architecture: no libc6 of it for dpkg-shlibdeps to find
  # the .deb's needs in, nor a distribution to take the .rpm.
  set(GREET_PACKAGE_GENERATORS TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
else()
  set(GREET_PACKAGE_GENERATORS DEB RPM TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  # Left to themselves, they would name the build machine's processor.
  if(NOT GREET_DEBIAN_ARCH OR NOT GREET_RPM_ARCH)
    message(FATAL_ERROR "A Debian name for ${CMAKE_SYSTEM_PROCESSOR} but no RPM name, or the "
      "other way round: the toolchain file sets both GREET_DEBIAN_ARCH and GREET_RPM_ARCH, "
      "or neither for the .tar.gz alone")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${GREET_DEBIAN_ARCH})
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${GREET_RPM_ARCH})
endif()
set(CPACK_GENERATOR ${GREET_PACKAGE_GENERATORS})

# A build made to test greet another way (a debug build, another compiler)
# names its packages so that they are never taken for the release's.
set(variant "")
if(GREET_PACKAGE_VARIANT)
  set(variant -${GREET_PACKAGE_VARIANT})
  string(APPEND CPACK_SYSTEM_NAME ${variant})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
if(variant AND CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(CPACK_DEBIAN_FILE_NAME
    ${PROJECT_NAME}_${PROJECT_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}${variant}.deb)
  set(CPACK_RPM_FILE_NAME
    ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_RPM_PACKAGE_RELEASE}.${CPACK_RPM_PACKAGE_ARCHITECTURE}${variant}.rpm)
endif()
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/licenses)
# The build time, host and file times of the package from
# SOURCE_DATE_EPOCH; no build-id links, which would be files of their own.
set(CPACK_RPM_SPEC_MORE_DEFINE [[
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none]])

if(GREET_PACKAGE_GENERATORS)
  include(CPack)
else()
  message(STATUS "Packages: none for a static build on glibc")
endif()
