# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# A text file as Windows programs read it, for the Windows packages:
#   cmake -DIN=file -DOUT=file.txt [-DBOM=ON] [-DPARAGRAPHS=ON] -P windows-text.cmake
# CRLF line ends, without which Notepad before Windows 10 1809 shows one
# long line. BOM: UTF-8's byte order mark, without which Notepad takes the
# text for the ANSI code page. PARAGRAPHS: each paragraph on one line, for a
# box that wraps lines itself, such as the installer's licence page.
file(READ "${IN}" text)
if(PARAGRAPHS)
  # A line end within a paragraph becomes a space; each pass joins every
  # other one of a run of lines, so until none is left.
  set(joined "")
  while(NOT joined STREQUAL text)
    set(joined "${text}")
    string(REGEX REPLACE "([^\n])\n([^\n])" "\\1 \\2" text "${text}")
  endwhile()
endif()
string(REPLACE "\n" "\r\n" text "${text}")
set(bom "")
if(BOM)
  string(ASCII 239 187 191 bom)
endif()
file(WRITE "${OUT}" "${bom}${text}")
