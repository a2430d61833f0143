# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The source release: the commit's files, as git lists them, under NAME/,
# with the commit's time on each, and its checksum beside it:
#   cmake -DGIT=git -DSOURCE=dir -DNAME=greet-X.Y.Z -P dist.cmake
# Made by git from the commit, not the work tree, so that every clone of
# one commit gives the same bytes; changes not committed are not in it.
execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
if(changed)
  message(WARNING "${NAME}.tar.gz holds the last commit, not the changes made since:\n${changed}")
endif()
# Its settings on the command line, over the builder's: tar.umask sets the
# files' modes, and core.autocrlf would turn line ends into CRLF.
execute_process(
  COMMAND ${GIT} -C ${SOURCE} -c tar.umask=0002 -c core.autocrlf=false -c core.eol=lf
    archive --format=tar.gz --prefix=${NAME}/
    -o ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.tar.gz HEAD
  COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${NAME}.tar.gz digest)
file(WRITE ${NAME}.tar.gz.sha256 "${digest}  ${NAME}.tar.gz\n")
message(STATUS "Source release: ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.tar.gz")
