# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack on the tree it is about to pack, for each package format.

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
# file, and lintian counts a second copy as an extra licence file.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GREET_DOCDIR}")
  file(REMOVE "${doc}/LICENSE" "${doc}/THIRD-PARTY-NOTICES")
endif()

# The Windows programs are signed where they are packed (authenticode.cmake):
# greet.exe in the zip and the installer, and the helper the installer
# carries, which it takes from beside its script.
if(CPACK_GENERATOR MATCHES "^(ZIP|NSIS)$")
  include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
  set(signatures "${CPACK_PACKAGE_DIRECTORY}/authenticode")
  foreach(file IN LISTS entries)
    if(file MATCHES "\\.exe$")
      greet_codesign("${CPACK_TEMPORARY_DIRECTORY}/${file}" "${CPACK_PACKAGE_NAME}" "${signatures}")
    endif()
  endforeach()
  if(CPACK_GENERATOR STREQUAL "NSIS")
    file(COPY_FILE "${CPACK_GREET_PATHEDIT}" "${CPACK_TOPLEVEL_DIRECTORY}/pathedit.exe")
    greet_codesign("${CPACK_TOPLEVEL_DIRECTORY}/pathedit.exe" "${CPACK_PACKAGE_NAME} PATH editor"
      "${signatures}")
  endif()
endif()

# NSIS's File /r and CPack's list of what to uninstall both follow the
# order in which the file system lists a folder; the installer takes its
# files from this list instead, in the order of their names. GLOB_RECURSE
# sorts.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(install "!macro InstallFiles\n")
  set(remove "!macro RemoveFiles\n")
  set(each "!macro ForEachFile FOLDER FUNCTION\n")
  set(last "")
  foreach(file IN LISTS entries)
    if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${file}")
      continue()
    endif()
    cmake_path(GET file PARENT_PATH folder)
    string(REPLACE "/" "\\" folder "${folder}")
    string(REPLACE "/" "\\" target "${file}")
    if(NOT folder STREQUAL last)
      string(APPEND install "  SetOutPath \"$INSTDIR\\${folder}\"\n")
      set(last "${folder}")
    endif()
    string(APPEND install "  File \"${CPACK_TEMPORARY_DIRECTORY}/${file}\"\n")
    string(APPEND remove "  Delete /REBOOTOK \"$INSTDIR\\${target}\"\n")
    string(APPEND each "  StrCpy $2 \"\${FOLDER}\\${target}\"\n  Call \${FUNCTION}\n")
  endforeach()
  # Reversed, the sorted list names every folder after those inside it.
  list(REVERSE folders)
  foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" folder "${folder}")
    string(APPEND remove "  RMDir /REBOOTOK \"$INSTDIR\\${folder}\"\n")
  endforeach()
  file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/files.nsh"
    "${install}!macroend\n${remove}!macroend\n${each}!macroend\n")
endif()
