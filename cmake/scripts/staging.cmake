# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack on the tree it is about to pack, for each package format:
# the folders' modes, then what each format needs done to the tree.

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
  "${CPACK_TEMPORARY_DIRECTORY}/*")

# Every folder rwxr-xr-x, whatever the builder's umask: the install makes
# them with mkdir, which the umask narrows even where
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS is set. Files get their modes
# from the install itself.
set(folders)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${entry}"
      AND NOT IS_SYMLINK "${CPACK_TEMPORARY_DIRECTORY}/${entry}")
    list(APPEND folders "${entry}")
  endif()
endforeach()
foreach(folder IN LISTS folders)
  file(CHMOD "${CPACK_TEMPORARY_DIRECTORY}/${folder}" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

# A .deb carries the licence and the notices as paragraphs of its copyright
# file, and lintian counts a second copy as an extra licence file. Its
# changelog names the packager given now, as its control file does.
if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake)
  set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GREET_DOCDIR}")
  file(REMOVE "${doc}/LICENSE" "${doc}/THIRD-PARTY-NOTICES")
  greet_debian_docs("${doc}" "${CPACK_GREET_SOURCE_DIR}" "${CPACK_PACKAGE_NAME}"
    "${CPACK_PACKAGE_CONTACT}" "${CPACK_GREET_GZIP}" "${CPACK_GREET_BINARY_DIR}/third-party.dep5")
endif()

# The Windows programs are signed where they are packed.
if(CPACK_GENERATOR MATCHES "^(ZIP|NSIS)$")
  include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
  greet_authenticode_staged("${entries}")
endif()

# The installer's own files: its list of what to install, and the licence
# for its page, in paragraphs that the page wraps.
if(CPACK_GENERATOR STREQUAL "NSIS")
  include(${CMAKE_CURRENT_LIST_DIR}/nsis-files.cmake)
  greet_nsis_files("${entries}" "${folders}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DIN=${CPACK_GREET_SOURCE_DIR}/LICENSE
    -DOUT=${CPACK_TOPLEVEL_DIRECTORY}/licence.txt -DPARAGRAPHS=ON
    -P ${CMAKE_CURRENT_LIST_DIR}/windows-text.cmake COMMAND_ERROR_IS_FATAL ANY)
endif()
