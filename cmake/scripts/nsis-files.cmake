# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The installer's list of files, written to files.nsh for its template:
#   include(nsis-files.cmake)
#   greet_nsis_files(ENTRIES FOLDERS)
# with every entry of the staged tree, and its folders, as staging.cmake
# lists them, sorted.
#
# NSIS's File /r and CPack's list of what to uninstall both follow the
# order in which the file system lists a folder; the installer takes its
# files from this list instead, in the order of their names. GLOB_RECURSE
# sorts. Setup writes each file under a name of its own (NAME.new) and puts
# it in place once all are written, so LONGEST, the longest path it writes
# inside the install folder, counts that suffix, as it does Uninstall.exe.
function(greet_nsis_files entries folders)
  set(stage "!macro StageFiles\n")
  set(remove "!macro RemoveFiles\n")
  set(each "!macro ForEachFile FOLDER FUNCTION\n")
  set(last "")
  string(LENGTH "Uninstall.exe.new" longest)
  foreach(file IN LISTS entries)
    if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${file}")
      continue()
    endif()
    cmake_path(GET file PARENT_PATH folder)
    string(REPLACE "/" "\\" folder "${folder}")
    string(REPLACE "/" "\\" target "${file}")
    string(LENGTH "${target}.new" length)
    if(length GREATER longest)
      set(longest ${length})
    endif()
    if(NOT folder STREQUAL last)
      string(APPEND stage "  SetOutPath \"$INSTDIR\\${folder}\"\n")
      set(last "${folder}")
    endif()
    string(APPEND stage "  File \"/oname=$INSTDIR\\${target}.new\" \"${CPACK_TEMPORARY_DIRECTORY}/${file}\"\n"
      "  StrCpy $2 \"$INSTDIR\\${target}\"\n  Call Staged\n")
    string(APPEND remove "  Delete /REBOOTOK \"$INSTDIR\\${target}\"\n")
    string(APPEND each "  StrCpy $2 \"\${FOLDER}\\${target}\"\n  Call \${FUNCTION}\n")
  endforeach()
  # Reversed, the sorted list names every folder after those inside it.
  list(REVERSE folders)
  set(folder_each "!macro ForEachFolder FOLDER FUNCTION\n")
  foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" folder "${folder}")
    string(APPEND remove "  RMDir /REBOOTOK \"$INSTDIR\\${folder}\"\n")
    string(APPEND folder_each "  StrCpy $2 \"\${FOLDER}\\${folder}\"\n  Call \${FUNCTION}\n")
  endforeach()
  file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/files.nsh"
    "!define LONGEST ${longest}\n${stage}!macroend\n${remove}!macroend\n${each}!macroend\n"
    "${folder_each}!macroend\n")
endfunction()
