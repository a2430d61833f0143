# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The Windows installer: CPack's NSIS generator with greet's own template
# (NSIS.template.in beside this file), and the helper it edits the PATH with.

add_executable(pathedit ${CMAKE_CURRENT_LIST_DIR}/pathedit.cpp)
target_compile_features(pathedit PRIVATE cxx_std_17)
if(MINGW)
  # Its own entry point and no C runtime: it imports KERNEL32 and ADVAPI32
  # alone. A windows program, so that running it opens no console window.
  # No link time in its header, which would make every installer differ.
  target_compile_options(pathedit PRIVATE -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables)
  target_link_options(pathedit PRIVATE -nostdlib -s LINKER:--subsystem,windows
    LINKER:--no-insert-timestamp)
  target_link_libraries(pathedit PRIVATE kernel32 advapi32)
endif()
# One place for every configuration: the installer names the file.
set_target_properties(pathedit PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/win$<0:>)
set(CPACK_GREET_PATHEDIT ${CMAKE_CURRENT_BINARY_DIR}/win/pathedit.exe)

set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# The least NSIS that setup is made with: 3.11 and 3.12 fixed flaws of
# NSIS's own in a setup run as SYSTEM (docs/WINDOWS.md). An older makensis
# makes installers to test, and none that the release ships;
# win/build-nsis.sh builds a newer one.
set(CPACK_GREET_NSIS_LEAST 3.12)
greet_nsis_version(nsis)
if(nsis AND nsis VERSION_LESS CPACK_GREET_NSIS_LEAST)
  message(WARNING "makensis is NSIS ${nsis}, older than ${CPACK_GREET_NSIS_LEAST}: its installers "
    "are not for release (win/build-nsis.sh builds a newer one)")
endif()
set(CPACK_NSIS_PACKAGE_NAME ${PROJECT_NAME})
# The 32- and 64-bit greet can be told apart in Installed apps, and are
# registered under keys of their own: HKCU's Uninstall key is one for both.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_NSIS_DISPLAY_NAME "${PROJECT_NAME} (64-bit)")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME})
  set(CPACK_GREET_OTHER_REGISTRY_KEY ${PROJECT_NAME}-32)
  set(CPACK_GREET_NSIS_TARGET amd64-unicode)
else()
  set(CPACK_NSIS_DISPLAY_NAME "${PROJECT_NAME} (32-bit)")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME}-32)
  set(CPACK_GREET_OTHER_REGISTRY_KEY ${PROJECT_NAME})
  set(CPACK_GREET_NSIS_TARGET x86-unicode)
endif()
set(CPACK_GREET_BITS ${GREET_BITS})
# The NSIS plug-ins that setup calls, and so unpacks and runs: it packs
# signed copies of Debian's (see authenticode.cmake).
set(CPACK_GREET_NSIS_PLUGINS System nsDialogs UserInfo)
# No version in the folder or the registration: a new release replaces
# the old one where it is.
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
string(REPLACE "/" "\\" CPACK_GREET_BINDIR ${CMAKE_INSTALL_BINDIR})
string(REPLACE "/" "\\" CPACK_GREET_MANUAL ${GREET_MANUAL})
set(CPACK_GREET_ICON ${CMAKE_CURRENT_LIST_DIR}/greet.ico)
set(CPACK_GREET_WELCOME ${CMAKE_CURRENT_LIST_DIR}/welcome.bmp)
set(CPACK_GREET_COPYRIGHT ${GREET_COPYRIGHT})
