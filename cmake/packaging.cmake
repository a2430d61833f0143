# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What is installed beside the program, and the packages CPack makes of it.

# Every timestamp in the packages: the last commit's time, or for a source
# tree without its history the time of CHANGELOG.md (the source release
# keeps that); SOURCE_DATE_EPOCH in the environment wins over both.  A tree
# unpacked inside some other clone must not take that clone's commit.
find_package(Git QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(source_date_epoch)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT source_date_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CHANGELOG.md source_date_epoch %s UTC)
  endif()
endif()

set(CPACK_PACKAGE_CONTACT "" CACHE STRING
  "Who packages greet, as \"Name <address>\": the packages' maintainer")
if(NOT CPACK_PACKAGE_CONTACT)
  # Packages still build, and say plainly that nobody has claimed them.
  set(CPACK_PACKAGE_CONTACT "Unknown packager <unknown@packager.invalid>")
endif()

# The source release, from a clone: cmake --build --preset release --target dist
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DNAME=${PROJECT_NAME}-${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/dist.cmake
    VERBATIM)
endif()

configure_file(doc/greet.1 greet.1 @ONLY)
find_program(GZIP gzip REQUIRED)
# Windows opens text files by their name, and no manual page: there the
# page goes in as plain text, rendered by groff.
set(text "")
set(manual greet.1.gz)
set(manual_dir ${CMAKE_INSTALL_MANDIR}/man1)
if(WIN32)
  set(text .txt)
  set(manual greet.txt)
  set(manual_dir ${CMAKE_INSTALL_DOCDIR})
  find_program(GROFF groff REQUIRED)
  add_custom_command(OUTPUT greet.txt
    COMMAND ${GROFF} -man -Tascii -P-cbou greet.1 > greet.txt
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/greet.1)
endif()
# No name or time in the header, so that the same page compresses the same.
add_custom_command(OUTPUT greet.1.gz
  COMMAND ${GZIP} -9nkf greet.1
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/greet.1
  VERBATIM)

# The notices owed to the code of others that the link put into greet, as
# the linker's map and dpkg tell them; without dpkg they cannot be traced.
find_program(DPKG dpkg)
set(notices)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND DPKG)
  set(notices THIRD-PARTY-NOTICES third-party.dep5 third-party.spdx)
  target_link_options(greet PRIVATE LINKER:-Map=${CMAKE_CURRENT_BINARY_DIR}/greet.map)
  add_custom_command(OUTPUT ${notices}
    COMMAND ${CMAKE_COMMAND} -DMAP=greet.map -DDPKG=${DPKG} -DNAME=${PROJECT_NAME}
      -P ${PROJECT_SOURCE_DIR}/cmake/notices.cmake
    DEPENDS greet ${PROJECT_SOURCE_DIR}/cmake/notices.cmake
    VERBATIM)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES
    DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME THIRD-PARTY-NOTICES${text} COMPONENT license)
else()
  message(STATUS "Third-party notices: not traced without GNU ld's map and dpkg")
endif()
list(TRANSFORM notices PREPEND ${CMAKE_CURRENT_BINARY_DIR}/)

add_custom_command(OUTPUT copyright changelog.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DNAME=${PROJECT_NAME}
    "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DGZIP=${GZIP}
    -P ${PROJECT_SOURCE_DIR}/cmake/debian-docs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${PROJECT_SOURCE_DIR}/cmake/debian-docs.cmake ${notices}
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${manual} copyright changelog.gz ${notices})
install(TARGETS greet)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${manual} DESTINATION ${manual_dir})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME LICENSE${text} COMPONENT license)
# Debian's form of the licence and the changes, for the .deb alone.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_VENDOR "The greet developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Say hello, echo one word, show where argv[1] lives")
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
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-format.cmake)
set(CPACK_GREET_SOURCE_DATE_EPOCH ${source_date_epoch})
set(CPACK_GREET_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR})
if(WIN32)
  set(package_generators ZIP NSIS)
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_SYSTEM_NAME win${bits})
  include(${PROJECT_SOURCE_DIR}/win/installer.cmake)
elseif(GREET_LIBC STREQUAL "musl")
  # Distributions link their own C library: for musl, only the archive
  # that runs anywhere.
  set(package_generators TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}-musl)
elseif(GREET_STATIC)
  # A static glibc greet would ship glibc under the LGPL; the static greet
  # that is shipped is the musl one.
  set(package_generators)
else()
  set(package_generators DEB RPM TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_GENERATOR ${package_generators})

# Debian's and RPM's names for the processors greet is built for; left to
# themselves they would name the build machine's.
set(arch_i686 i386 i686)
set(arch_x86_64 amd64 x86_64)
set(arch_aarch64 arm64 aarch64)
set(arch_armv7l armhf armv7hl)
set(arch_s390x s390x s390x)
if(arch_${CMAKE_SYSTEM_PROCESSOR})
  list(GET arch_${CMAKE_SYSTEM_PROCESSOR} 0 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  list(GET arch_${CMAKE_SYSTEM_PROCESSOR} 1 CPACK_RPM_PACKAGE_ARCHITECTURE)
endif()

# A build made to test greet another way (a debug build, another compiler)
# names its packages so, that they are never taken for the release's.
set(GREET_PACKAGE_VARIANT "" CACHE STRING
  "A word that this build's package file names carry, where it is not the release")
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

if(package_generators)
  include(CPack)
else()
  message(STATUS "Packages: none for a static build on glibc")
endif()
