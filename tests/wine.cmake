# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Makes the wine prefix and keeps a wine server up while the tests run, so
# that each run of greet.exe does not pay for wine's start:
#   cmake -DWINE=wine -DWINESERVER=wineserver -P wine.cmake   (WINEPREFIX set)
# The server and what wineboot starts outlive this script: they must not hold
# CTest's output pipe, or the test never ends.
file(MAKE_DIRECTORY "$ENV{WINEPREFIX}")
# A server left from an earlier run would refuse to be made persistent.
execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND "${WINESERVER}" --wait OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND "${WINESERVER}" --persistent
  OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
# The first program the server runs boots the prefix and waits for it.  Not
# wineboot itself: that boots it a second time, and the second set of
# services goes on starting while the tests run.
execute_process(COMMAND ${WINE} cmd /c exit
  OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
