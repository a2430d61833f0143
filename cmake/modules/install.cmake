# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What is installed: the program, its manual, its licence and the notices.
#
#   GREET_MANUAL      the manual's path under the install prefix
#   GREET_DOC_SUFFIX  what the names of text files end in: .txt on Windows

find_program(GREET_GZIP gzip REQUIRED)
configure_file(doc/greet.1 greet.1 @ONLY)
# Windows opens text files by their name, and has no manual pages: there the
# page goes in as plain text, rendered by groff.
if(WIN32)
  set(GREET_DOC_SUFFIX .txt)
  set(GREET_MANUAL ${CMAKE_INSTALL_DOCDIR}/greet.txt)
  find_program(GREET_GROFF groff REQUIRED)
  add_custom_command(OUTPUT greet.txt
    COMMAND ${GREET_GROFF} -man -Tascii -P-cbou greet.1 > greet.txt
    DEPENDS ${PROJECT_BINARY_DIR}/greet.1)
else()
  set(GREET_DOC_SUFFIX "")
  set(GREET_MANUAL ${CMAKE_INSTALL_MANDIR}/man1/greet.1.gz)
endif()
# No name or time in the gzip header, so that the same page compresses the same.
add_custom_command(OUTPUT greet.1.gz
  COMMAND ${GREET_GZIP} -9nkf greet.1
  DEPENDS ${PROJECT_BINARY_DIR}/greet.1
  VERBATIM)
cmake_path(GET GREET_MANUAL FILENAME manual)
cmake_path(GET GREET_MANUAL PARENT_PATH manual_dir)

add_custom_target(docs ALL DEPENDS ${manual} ${GREET_NOTICE_FILES})

install(TARGETS greet)
install(FILES ${PROJECT_BINARY_DIR}/${manual} DESTINATION ${manual_dir})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME LICENSE${GREET_DOC_SUFFIX})
if(GREET_NOTICES)
  install(FILES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME THIRD-PARTY-NOTICES${GREET_DOC_SUFFIX})
endif()
