# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack once a .deb is made, before its SBOM is written and its
# checksum taken: the .deb made again by dpkg's own tools, from the files
# CPack staged and the fields it wrote. CMake 3.25's CPack writes the .deb's
# members with the modes the umask gives its working files, and counts each
# folder's size on the packing file system in Installed-Size; dpkg-deb
# --root-owner-group writes fixed modes, and dpkg-gencontrol counts the
# files alone.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(dpkg_gencontrol dpkg-gencontrol REQUIRED)
  find_program(dpkg_deb dpkg-deb REQUIRED)
  set(staged "${CPACK_TEMPORARY_DIRECTORY}")
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/dpkg")
  set(root "${work}/root")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${root}/DEBIAN")
  cmake_path(GET CPACK_PACKAGING_INSTALL_PREFIX PARENT_PATH parent)
  file(COPY "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}" DESTINATION "${root}${parent}")

  # CPack's fields, but those that dpkg-gencontrol takes from elsewhere:
  # the maintainer from the source stanza, the version from its command
  # line, and Installed-Size, which it counts.
  file(READ "${staged}/control" control)
  foreach(field IN ITEMS Package Maintainer Version)
    if(NOT "\n${control}" MATCHES "\n${field}: ([^\n]+)")
      message(FATAL_ERROR "${staged}/control: no ${field}")
    endif()
    set(${field} "${CMAKE_MATCH_1}")
  endforeach()
  string(REGEX REPLACE "\n(Maintainer|Version|Installed-Size): [^\n]*" "" binary "\n${control}")
  string(STRIP "${binary}" binary)
  file(WRITE "${work}/control" "Source: ${Package}\nMaintainer: ${Maintainer}\n\n${binary}\n")
  execute_process(COMMAND ${CPACK_GREET_GZIP} -dc
      "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_GREET_DOCDIR}/changelog.gz"
    OUTPUT_FILE "${work}/changelog" COMMAND_ERROR_IS_FATAL ANY)

  # dpkg-gencontrol takes the architecture it builds for from the
  # environment, and would refuse a cross build's.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
      DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
      ${dpkg_gencontrol} -c${work}/control -l${work}/changelog -f${work}/files
      -P${root} -v${Version}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed OR NOT out STREQUAL "")
    message(FATAL_ERROR "dpkg-gencontrol:\n${out}")
  endif()
  file(COPY "${staged}/md5sums" DESTINATION "${root}/DEBIAN")

  # Made here under the builder's umask.
  file(CHMOD "${root}" "${root}/DEBIAN" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # dpkg-deb brings only later times back to SOURCE_DATE_EPOCH; CPack gave
  # every entry that time.
  execute_process(COMMAND find "${root}" -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)

  # gzip, as CPack packed them: the members keep their names.
  execute_process(COMMAND ${dpkg_deb} --build --root-owner-group -Zgzip "${root}"
      ${CPACK_PACKAGE_FILES}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "dpkg-deb:\n${out}")
  endif()
  message(STATUS "DEB: made by dpkg-deb from ${root}")
endif()

cmake_policy(POP)
