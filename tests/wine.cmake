# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Makes the wine prefix that WINEPREFIX names and keeps a wine server up for
# it, so that each run of a Windows program does not pay for wine's start:
#   cmake -DWINE=wine -DWINESERVER=wineserver -P wine.cmake
# The server and what the boot starts outlive this script: they must not hold
# the caller's output pipe, or the CTest test that called it never ends.
file(MAKE_DIRECTORY "$ENV{WINEPREFIX}")
# The first program run in a new prefix makes it, and wine goes on starting
# services after that program returns; so once the prefix is there, its
# server is stopped and a persistent one boots it again. A server left from an
# earlier run would refuse to be made persistent.
# Once, on a loaded machine, that first program failed at once (status 53,
# as when cmd is not to be found); it is tried a second time, and what wine
# said is shown if that fails too.
set(boot ${WINE} cmd /c exit)
foreach(try RANGE 1)
  execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND "${WINESERVER}" --wait OUTPUT_QUIET ERROR_QUIET)
  # To a file, not a pipe: what the boot starts would hold a pipe open.
  execute_process(COMMAND ${boot} OUTPUT_FILE /dev/null ERROR_FILE "$ENV{WINEPREFIX}.boot"
    RESULT_VARIABLE failed)
  if(NOT failed)
    break()
  endif()
endforeach()
file(READ "$ENV{WINEPREFIX}.boot" said)
file(REMOVE "$ENV{WINEPREFIX}.boot")
if(failed)
  message(FATAL_ERROR "${boot} in a new prefix, $ENV{WINEPREFIX}: ${failed}\n${said}")
endif()
execute_process(COMMAND "${WINESERVER}" --kill OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND "${WINESERVER}" --wait OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND "${WINESERVER}" --persistent
  OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
# Not wineboot, which would boot the prefix a second time, and whose second
# set of services would go on starting while the tests run.
execute_process(COMMAND ${boot} OUTPUT_FILE /dev/null ERROR_FILE /dev/null COMMAND_ERROR_IS_FATAL ANY)
