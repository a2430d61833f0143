# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack once a package is made: beside each package, PACKAGE.cdx.json,
# its software bill of materials in CycloneDX 1.7 (cyclonedx.cmake). It
# names the package and the program in it, each file linked into greet,
# from the same trace as the notices (third-party.json), and the libraries
# greet needs where it runs, which are not shipped, and for the installer
# what setup carries besides greet: each with its supplier, version, purl,
# licence, file name and, where shipped or linked in, its SHA-256 and
# SHA-512 (docs/PACKAGING.md, "SBOMs").

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/cyclonedx.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/components.cmake)

cdx_distro(distro)
set(linked "[]")
set(third_party "${CPACK_GREET_BINARY_DIR}/third-party.json")
if(EXISTS "${third_party}")
  file(READ "${third_party}" linked)
endif()
set(licence MIT)
if(EXISTS "${CPACK_GREET_BINARY_DIR}/licence.spdx")
  file(READ "${CPACK_GREET_BINARY_DIR}/licence.spdx" licence)
endif()
cdx_greet(greet_supplier "${CPACK_PACKAGE_VENDOR}" "${CPACK_PACKAGE_CONTACT}")
string(MAKE_C_IDENTIFIER "${CPACK_PACKAGE_VENDOR}" cpe_vendor)
string(TOLOWER "${cpe_vendor}" cpe_vendor)

# The Debian package that has PATH, and what dpkg --status says of it,
# from what debian_owners found.
function(debian_owner package_out status_out path)
  string(SHA1 key "${path}")
  if(NOT DEFINED owner_package_${key})
    message(FATAL_ERROR "SBOM: no Debian package has ${path}")
  endif()
  string(REGEX REPLACE ":.*" "" package ${owner_package_${key}})
  set(${package_out} ${package} PARENT_SCOPE)
  set(${status_out} "${owner_status_${key}}" PARENT_SCOPE)
endfunction()
# Looks up the packages of PATHS for debian_owner, in the caller's scope.
macro(debian_owners)
  greet_debian_owners(owner "${CPACK_GREET_DPKG}" ${ARGN})
endmacro()

# The libraries that a dynamic ELF program needs where it runs: the C
# library and its loader, from the Debian package that has them for this
# architecture, at the least version that greet's GLIBC_ symbol versions
# ask for, as dpkg-shlibdeps reads them. For a processor that Debian has no
# libc6 of, they are glibc's own, and the package named is the cross libc
# they were tested with here.
function(elf_needs out program)
  set(needs "")
  set(name "")
  execute_process(COMMAND ${CPACK_GREET_READELF} -dlVW "${program}"
    OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" sonames "${dynamic}")
  list(TRANSFORM sonames REPLACE ".*\\[(.*)\\]" "\\1")
  if(dynamic MATCHES "program interpreter: ([^]]+)\\]")
    set(loader "${CMAKE_MATCH_1}")
    cmake_path(GET loader FILENAME name)
    list(APPEND sonames "${name}")
  endif()
  # Some processors' programs also name their loader as a library.
  list(REMOVE_DUPLICATES sonames)
  set(minimum "")
  string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" versions "${dynamic}")
  foreach(v IN LISTS versions)
    string(REGEX REPLACE "Name: GLIBC_" "" v "${v}")
    if(v VERSION_GREATER minimum)
      set(minimum ${v})
    endif()
  endforeach()
  set(paths)
  foreach(soname IN LISTS sonames)
    set(path "/lib/${CPACK_GREET_LIBRARY_ARCHITECTURE}/${soname}")
    if(CPACK_GREET_RUN_TIME_ROOT)
      set(path "/lib/${soname}")
    endif()
    if(soname STREQUAL name)
      set(path "${loader}")
    endif()
    list(APPEND paths "${CPACK_GREET_RUN_TIME_ROOT}${path}")
  endforeach()
  debian_owners(${paths})
  foreach(soname path IN ZIP_LISTS sonames paths)
    debian_owner(package status "${path}")
    if(CPACK_GREET_RUN_TIME_ROOT)
      string(REGEX MATCH "\nVersion: ([^\n]+)" _ "${status}")
      # No CPE: glibc's names no version but every one, and would match
      # each advisory ever filed against glibc.
      cdx_component(c TYPE library REF "run-time:${soname}" NAME glibc
        RANGE "vers:generic/>=${minimum}"
        SUPPLIER "{\"name\": \"GNU Project\", \"url\": [\"https://www.gnu.org/software/libc/\"]}"
        PURL "pkg:generic/glibc"
        DESCRIPTION "${soname}, which greet needs where it runs: not shipped, and not packaged \
by Debian for this processor (tested here with ${package} ${CMAKE_MATCH_1})"
        LICENCE "${GREET_COMPONENT_glibc_LICENCE}" FILENAME ${soname} EXECUTABLE YES ARCHIVE NO
        STRUCTURED NO EXTERNAL)
      list(APPEND needs "${c}")
      continue()
    endif()
    string(REGEX MATCH "\nMaintainer: ([^\n]+)" _ "${status}")
    set(maintainer "${CMAKE_MATCH_1}")
    string(REGEX MATCH "\nArchitecture: ([^\n]+)" _ "${status}")
    set(arch "${CMAKE_MATCH_1}")
    cdx_debian(supplier "${maintainer}")
    greet_debian_source(source "${status}")
    set(range "")
    if(minimum AND package STREQUAL "libc6")
      set(range "vers:deb/>=${minimum}")
    endif()
    cdx_debian_purl(purl ${package} "" ${arch} ${source} ${distro})
    cdx_component(c TYPE library REF "run-time:${soname}" NAME ${package} RANGE "${range}"
      SUPPLIER "${supplier}" PURL "${purl}"
      DESCRIPTION "${soname}, which greet needs where it runs: not shipped"
      LICENCE "${GREET_COMPONENT_glibc_LICENCE}" FILENAME ${soname} EXECUTABLE YES ARCHIVE NO STRUCTURED NO
      EXTERNAL)
    list(APPEND needs "${c}")
  endforeach()
  set(${out} "${needs}" PARENT_SCOPE)
endfunction()

# The DLLs a Windows program imports, which are Windows' own: from
# Microsoft, of the least Windows version the program's header asks for.
# Windows' CPE would name no version but every one: each DLL is named by
# its file instead.
function(pe_needs out program)
  set(needs "")
  execute_process(COMMAND ${CPACK_GREET_OBJDUMP} -p "${program}"
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "MajorSubsystemVersion[ \t]+([0-9]+)" _ "${headers}")
  set(windows ${CMAKE_MATCH_1})
  string(REGEX MATCH "MinorSubsystemVersion[ \t]+([0-9]+)" _ "${headers}")
  string(APPEND windows .${CMAKE_MATCH_1})
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
  list(TRANSFORM dlls REPLACE "DLL Name: " "")
  foreach(dll IN LISTS dlls)
    greet_purl_encode(purl_name "${dll}")
    cdx_component(c TYPE library REF "run-time:${dll}" NAME "${dll}"
      RANGE "vers:generic/>=${windows}"
      SUPPLIER "{\"name\": \"Microsoft Corporation\", \"url\": [\"https://www.microsoft.com/\"]}"
      PURL "pkg:generic/microsoft/${purl_name}"
      DESCRIPTION "Windows' own ${dll}, of Windows ${windows} or later, where greet runs: not shipped"
      LICENCE "LicenseRef-Microsoft-Windows" FILENAME "${dll}" EXECUTABLE YES ARCHIVE NO
      STRUCTURED NO EXTERNAL)
    list(APPEND needs "${c}")
  endforeach()
  set(${out} "${needs}" PARENT_SCOPE)
endfunction()

# A file of a Debian package, from the package that has PATH: a component
# named for the package, whose file is FILE (by default PATH itself). A file
# built here from Debian's source package, whose .dsc is SOURCE, is named
# for that source package instead.
function(debian_file out ref path licence description)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "FILE;SOURCE" "")
  if(NOT arg_FILE)
    set(arg_FILE "${path}")
  endif()
  if(arg_SOURCE)
    file(READ "${arg_SOURCE}" status)
    string(PREPEND status "\n")
    set(Architecture source)
    string(APPEND description ", built here from Debian's source package")
  else()
    debian_owner(package status "${path}")
  endif()
  foreach(field IN ITEMS Maintainer Architecture Version Source)
    if(status MATCHES "\n${field}: ([^\n]+)")
      set(${field} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  cdx_debian(supplier "${Maintainer}")
  if(arg_SOURCE)
    set(package ${Source})
    greet_purl_encode(at "${Version}")
    set(purl "pkg:deb/debian/${package}@${at}?arch=source")
  else()
    greet_debian_source(source "${status}")
    cdx_debian_purl(purl ${package} "${Version}" ${Architecture} ${source} ${distro})
  endif()
  cmake_path(GET path FILENAME name)
  cdx_component(c TYPE library REF "${ref}" NAME ${package} VERSION "${Version}"
    SUPPLIER "${supplier}" DESCRIPTION "${description}" PURL "${purl}"
    LICENCE "${licence}" FILENAME "${name}" FILE "${arg_FILE}" EXECUTABLE YES ARCHIVE NO
    STRUCTURED NO)
  set(${out} "${c}" PARENT_SCOPE)
endfunction()

# NSIS's own code in the installer, under the licences Debian's copyright
# file gives its parts: the stub's LZMA decoder is under the CPL with an
# exception, the System plug-in's call code under the MIT licence.
set(nsis_licence "Zlib AND LicenseRef-lzma-cpl-exception")
set(plugin_licence Zlib)
set(plugin_licence_System "Zlib AND MIT")

foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  cmake_path(GET package_file FILENAME artifact)
  # The program as packed: the staging tree's copy, stripped.
  file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*/greet"
    "${CPACK_TEMPORARY_DIRECTORY}/*/greet.exe")
  list(FILTER programs INCLUDE REGEX "/bin/greet(\\.exe)?$")
  list(LENGTH programs found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "SBOM for ${artifact}: ${found} programs in the staging tree: ${programs}")
  endif()
  cmake_path(GET programs FILENAME program)
  # Where greet is: the path a .deb or an .rpm installs it at; an
  # archive's path in it, under its top folder, which CPack stages in a
  # folder of its own; the installer's under the folder it installs to.
  file(RELATIVE_PATH path "${CPACK_TEMPORARY_DIRECTORY}" "${programs}")
  if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
    set(path "/${path}")
  elseif(path MATCHES "^[^/]+/(${CPACK_PACKAGE_FILE_NAME}/.*)$")
    set(path "${CMAKE_MATCH_1}")
  endif()

  set(executable NO)
  set(artifact_licence "${licence}")
  if(artifact MATCHES "\\.exe$")
    set(executable YES)
    set(artifact_licence "${licence} AND ${nsis_licence}")
  endif()
  cdx_component(subject TYPE file REF artifact NAME "${artifact}"
    VERSION "${CPACK_PACKAGE_VERSION}" SUPPLIER "${greet_supplier}"
    PURL "pkg:generic/${CPACK_PACKAGE_NAME}@${CPACK_PACKAGE_VERSION}?file_name=${artifact}"
    LICENCE "${artifact_licence}" FILENAME "${artifact}" FILE "${package_file}"
    EXECUTABLE ${executable} ARCHIVE YES STRUCTURED YES)
  cdx_component(greet TYPE application REF greet NAME "${CPACK_PACKAGE_NAME}"
    VERSION "${CPACK_PACKAGE_VERSION}" SUPPLIER "${greet_supplier}"
    PURL "pkg:generic/${CPACK_PACKAGE_NAME}@${CPACK_PACKAGE_VERSION}"
    CPE "cpe:2.3:a:${cpe_vendor}:${CPACK_PACKAGE_NAME}:${CPACK_PACKAGE_VERSION}:*:*:*:*:*:*:*"
    LICENCE MIT FILENAME "${program}" FILE "${programs}" EXECUTABLE YES ARCHIVE NO
    # What is linked in is merged into it, with nothing left to list it by.
    STRUCTURED NO
    PROPERTIES "{\"name\": \"greet:path\", \"value\": \"${path}\"}")
  set(components "[${greet}]")
  set(greet_needs "[]")
  set(leaves "[]")

  # One component a file linked in, under its Debian package.
  string(JSON count LENGTH "${linked}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON c GET "${linked}" ${i})
    string(JSON part GET "${c}" name)
    string(JSON what GET "${c}" what)
    string(JSON part_licence GET "${c}" licence)
    string(JSON files LENGTH "${c}" files)
    math(EXPR last_file "${files} - 1")
    foreach(j RANGE ${last_file})
      foreach(field IN ITEMS file package version architecture maintainer source sha256 sha512)
        string(JSON ${field} GET "${c}" files ${j} ${field})
      endforeach()
      cdx_debian_purl(purl ${package} "${version}" ${architecture} ${source} ${distro})
      cdx_debian(supplier "${maintainer}")
      set(archive NO)
      if(file MATCHES "\\.a$")
        set(archive YES)
      endif()
      set(ref "${part}:${package}:${file}")
      cdx_component(library TYPE library REF "${ref}" NAME "${package}" VERSION "${version}"
        SUPPLIER "${supplier}" DESCRIPTION "${what}: ${file}, linked into greet"
        PURL "${purl}" LICENCE "${part_licence}" FILENAME "${file}" EXECUTABLE NO ARCHIVE ${archive}
        STRUCTURED ${archive})
      string(JSON library SET "${library}" hashes "[{\"alg\": \"SHA-256\", \"content\": \"${sha256}\"},
        {\"alg\": \"SHA-512\", \"content\": \"${sha512}\"}]")
      append(components "${library}")
      append(greet_needs "\"${ref}\"")
      append(leaves "\"${ref}\"")
    endforeach()
  endforeach()

  file(READ "${programs}" magic LIMIT 4 HEX)
  set(run_time)
  if(magic STREQUAL "7f454c46")
    elf_needs(run_time "${programs}")
  elseif(magic MATCHES "^4d5a")
    pe_needs(run_time "${programs}")
  endif()
  set(external "[]")
  set(external_refs)
  foreach(c IN LISTS run_time)
    append(components "${c}")
    string(JSON ref GET "${c}" bom-ref)
    append(greet_needs "\"${ref}\"")
    append(external "\"${ref}\"")
    list(APPEND external_refs "${ref}")
  endforeach()

  set(dependencies "[{\"ref\": \"greet\", \"dependsOn\": ${greet_needs}}]")
  set(packed "[\"greet\"]")
  set(assemblies "[\"artifact\", \"greet\"]")
  set(unknown "[]")
  if(CPACK_GENERATOR STREQUAL "NSIS")
    # What the installer carries besides greet: the PATH editor and the
    # uninstaller, as they are packed, and NSIS's stub and plug-ins. The
    # stub is NSIS's file as makensis takes it, before it writes setup's
    # icon, version and manifest into its copy. An NSIS built here from
    # Debian's source (win/build-nsis.sh) keeps that source's .dsc.
    greet_nsis_dir(nsis)
    set(source)
    if(EXISTS "${nsis}/nsis.dsc")
      set(source SOURCE "${nsis}/nsis.dsc")
    endif()
    set(stub "${nsis}/Stubs/lzma_solid-${CPACK_GREET_NSIS_TARGET}")
    set(plugin_files ${CPACK_GREET_NSIS_PLUGINS})
    list(TRANSFORM plugin_files REPLACE "(.+)" "${nsis}/Plugins/${CPACK_GREET_NSIS_TARGET}/\\1.dll")
    debian_owners("${stub}" ${plugin_files})
    debian_file(c nsis:stub "${stub}" "${nsis_licence}" "the NSIS stub that setup and the uninstaller run"
      ${source})
    append(components "${c}")
    append(packed "\"nsis:stub\"")
    append(unknown "\"nsis:stub\"")
    set(plugins "[]")
    foreach(plugin IN LISTS CPACK_GREET_NSIS_PLUGINS)
      set(plugin_ref "nsis:${plugin}.dll")
      set(plugin_licence_this "${plugin_licence}")
      if(DEFINED plugin_licence_${plugin})
        set(plugin_licence_this "${plugin_licence_${plugin}}")
      endif()
      debian_file(c ${plugin_ref} "${nsis}/Plugins/${CPACK_GREET_NSIS_TARGET}/${plugin}.dll"
        "${plugin_licence_this}" "NSIS's ${plugin} plug-in, as setup packs it"
        FILE "${CPACK_TOPLEVEL_DIRECTORY}/Plugins/${CPACK_GREET_NSIS_TARGET}/${plugin}.dll" ${source})
      append(components "${c}")
      append(packed "\"${plugin_ref}\"")
      append(plugins "\"${plugin_ref}\"")
      append(unknown "\"${plugin_ref}\"")
    endforeach()
    cdx_component(c TYPE application REF pathedit NAME "${CPACK_PACKAGE_NAME}-pathedit"
      VERSION "${CPACK_PACKAGE_VERSION}" SUPPLIER "${greet_supplier}"
      PURL "pkg:generic/${CPACK_PACKAGE_NAME}-pathedit@${CPACK_PACKAGE_VERSION}"
      DESCRIPTION "the PATH editor that setup and the uninstaller run"
      LICENCE MIT FILENAME pathedit.exe FILE "${CPACK_TOPLEVEL_DIRECTORY}/pathedit.exe"
      EXECUTABLE YES ARCHIVE NO STRUCTURED NO)
    append(components "${c}")
    append(packed "\"pathedit\"")
    append(assemblies "\"pathedit\"")
    pe_needs(pathedit_run_time "${CPACK_TOPLEVEL_DIRECTORY}/pathedit.exe")
    set(pathedit_needs "[]")
    foreach(c IN LISTS pathedit_run_time)
      string(JSON ref GET "${c}" bom-ref)
      append(pathedit_needs "\"${ref}\"")
      if(NOT ref IN_LIST external_refs)
        append(components "${c}")
        append(external "\"${ref}\"")
        list(APPEND external_refs "${ref}")
      endif()
    endforeach()
    append(dependencies "{\"ref\": \"pathedit\", \"dependsOn\": ${pathedit_needs}}")
    cdx_component(c TYPE application REF uninstaller NAME "${CPACK_PACKAGE_NAME}-uninstaller"
      VERSION "${CPACK_PACKAGE_VERSION}" SUPPLIER "${greet_supplier}"
      PURL "pkg:generic/${CPACK_PACKAGE_NAME}-uninstaller@${CPACK_PACKAGE_VERSION}"
      DESCRIPTION "the uninstaller that setup writes, made by makensis of the NSIS stub"
      LICENCE "MIT AND ${nsis_licence}" FILENAME Uninstall.exe
      FILE "${CPACK_TOPLEVEL_DIRECTORY}/Uninstall.exe" EXECUTABLE YES ARCHIVE NO STRUCTURED NO)
    append(components "${c}")
    append(packed "\"uninstaller\"")
    append(assemblies "\"uninstaller\"")
    append(dependencies "{\"ref\": \"uninstaller\", \"dependsOn\": [\"nsis:stub\", \"pathedit\"]}")
  endif()
  append(dependencies "{\"ref\": \"artifact\", \"dependsOn\": ${packed}}")
  foreach(list IN ITEMS leaves external unknown)
    string(JSON n LENGTH "${${list}}")
    if(n GREATER 0)
      math(EXPR last "${n} - 1")
      foreach(i RANGE ${last})
        string(JSON ref GET "${${list}}" ${i})
        append(dependencies "{\"ref\": \"${ref}\", \"dependsOn\": []}")
      endforeach()
    endif()
  endforeach()
  # The package holds what is listed, and greet the files its link map
  # names: that much is complete. What the system's libraries need in turn
  # is theirs to say, and what NSIS's own files hold is not traced here.
  set(compositions "[{\"aggregate\": \"complete\", \"assemblies\": ${assemblies},
    \"dependencies\": ${assemblies}}]")
  foreach(list IN ITEMS external unknown)
    string(JSON n LENGTH "${${list}}")
    if(n GREATER 0)
      append(compositions "{\"aggregate\": \"unknown\", \"assemblies\": ${${list}},
        \"dependencies\": ${${list}}}")
    endif()
  endforeach()

  cdx_document(bom SUBJECT "${subject}" CONTACT "${CPACK_PACKAGE_CONTACT}"
    SUPPLIER "${greet_supplier}" VERSION "${CPACK_PACKAGE_VERSION}"
    COMPONENTS "${components}" DEPENDENCIES "${dependencies}"
    COMPOSITIONS "${compositions}")
  # Where CPack is about to copy the package.
  set(out "${CPACK_PACKAGE_DIRECTORY}")
  if(CPACK_OUTPUT_FILE_PREFIX)
    set(out "${CPACK_OUTPUT_FILE_PREFIX}")
  endif()
  file(WRITE "${out}/${artifact}.cdx.json" "${bom}\n")
  message(STATUS "SBOM: ${out}/${artifact}.cdx.json")
endforeach()

cmake_policy(POP)
