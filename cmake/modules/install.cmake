# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What is installed: the program, its manual, its licence and the notices.
#
#   GREET_MANUAL         the manual's path under the install prefix
#   GREET_RENDER_MANUAL  the command that renders a manual page as text
#   GREET_DOC_SUFFIX     what the names of text files end in: .txt on Windows
#   GREET_EXAMPLE_*      the manual's examples, as this platform shows them

find_program(GREET_GZIP gzip REQUIRED)
# The manual's examples, as this platform's console shows them: its prompt,
# how it shows the last status, and an address of this build's width.
if(WIN32)
  set(GREET_EXAMPLE_PROMPT [[C:\e>]])
  set(GREET_EXAMPLE_SHOW_STATUS "echo %ERRORLEVEL%")
  set(GREET_EXAMPLE_TWO_WORDS "echo two words")
  if(GREET_BITS EQUAL 64)
    set(GREET_EXAMPLE_ADDRESS 0000016E9A2F1C88)
  else()
    set(GREET_EXAMPLE_ADDRESS 00C41E88)
  endif()
else()
  set(GREET_EXAMPLE_PROMPT "$ ")
  set(GREET_EXAMPLE_SHOW_STATUS "echo $?")
  set(GREET_EXAMPLE_TWO_WORDS [[echo "two words"]])
  set(GREET_EXAMPLE_ADDRESS 0x7ffc9b6c2a48)
endif()
string(LENGTH ${GREET_EXAMPLE_ADDRESS} GREET_EXAMPLE_STATUS)
math(EXPR GREET_EXAMPLE_STATUS "${GREET_EXAMPLE_STATUS} + 1")
configure_file(man/greet.1 greet.1 @ONLY)

# The page rendered as text, for Windows at build time and by the manual
# test everywhere, so that the page the test passes is the one that ships:
# read as UTF-8 whatever the locale and written as UTF-8, so that no letter
# past ASCII is lost; no escape sequences or overstriking, which a text
# viewer shows as they are, whatever GROFF_SGR says; no hyphenation; and
# every warning.
set(required)
if(WIN32)
  set(required REQUIRED)
endif()
find_program(GREET_GROFF groff ${required})
set(GREET_RENDER_MANUAL ${GREET_GROFF} -man -Kutf-8 -Tutf8 -P-cbou -rHY=0 -ww)

set(windows_text ${PROJECT_SOURCE_DIR}/cmake/scripts/windows-text.cmake)
set(notices ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES)
set(licence ${PROJECT_SOURCE_DIR}/LICENSE)
# Windows opens text files by their name, and has no manual pages: there the
# page goes in as text, with a BOM as the notices have, and every text file
# has Windows' line ends.
if(WIN32)
  set(GREET_DOC_SUFFIX .txt)
  set(GREET_MANUAL ${CMAKE_INSTALL_DOCDIR}/greet.txt)
  add_custom_command(OUTPUT greet.txt
    COMMAND ${GREET_RENDER_MANUAL} greet.1 > greet-lf.txt
    COMMAND ${CMAKE_COMMAND} -DIN=greet-lf.txt -DOUT=greet.txt -DBOM=ON -P ${windows_text}
    DEPENDS ${PROJECT_BINARY_DIR}/greet.1 ${windows_text})
  add_custom_command(OUTPUT LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${licence} -DOUT=LICENSE.txt -P ${windows_text}
    DEPENDS ${licence} ${windows_text})
  set(licence ${PROJECT_BINARY_DIR}/LICENSE.txt)
  if(GREET_NOTICES)
    add_custom_command(OUTPUT THIRD-PARTY-NOTICES.txt
      COMMAND ${CMAKE_COMMAND} -DIN=THIRD-PARTY-NOTICES -DOUT=THIRD-PARTY-NOTICES.txt -DBOM=ON
        -P ${windows_text}
      DEPENDS ${notices} ${windows_text})
    set(notices ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
  endif()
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

set(docs ${manual} ${licence} ${GREET_NOTICE_FILES})
if(GREET_NOTICES)
  list(APPEND docs ${notices})
endif()
add_custom_target(docs ALL DEPENDS ${docs})

install(TARGETS greet)
install(FILES ${PROJECT_BINARY_DIR}/${manual} DESTINATION ${manual_dir})
install(FILES ${licence} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME LICENSE${GREET_DOC_SUFFIX})
if(GREET_NOTICES)
  install(FILES ${notices} DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME THIRD-PARTY-NOTICES${GREET_DOC_SUFFIX})
endif()
