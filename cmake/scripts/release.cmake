# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The release, in one folder. From the top of the source tree:
#   cmake [-DCONTACT="Name <address>"] -DGREET_RELEASE_URL=URL -DGREET_SOURCE_URL=URI
#     [-DPREVIOUS=DIR] -P cmake/scripts/release.cmake
# configures, builds and packages every preset that ships (presets.cmake
# says which), makes the source release, and
# gathers every artifact, with its .sha256, .cdx.json and signatures, into
# build/release-X.Y.Z/. The provenance, greet-X.Y.Z.intoto.jsonl, names
# them all and what made them (provenance.cmake); SHA256SUMS lists them and
# it, and with GREET_SIGNING_KEY both are signed, SHA256SUMS as
# SHA256SUMS.asc. Its apt/ and rpm/ repositories (repositories.cmake) are
# served from GREET_RELEASE_URL, where the folder is published, and hold
# the packages of the previous release folder PREVIOUS too; the provenance
# names the commit in the source repository GREET_SOURCE_URL. The keys of
# GREET_SIGNING_KEY, GREET_CODESIGN_CERT and GREET_CODESIGN_KEY sign as
# packaging does; the step ends by saying what is signed, and how.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/provenance.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/repositories.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/manifests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/presets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/version-checks.cmake)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source)
cmake_path(GET source PARENT_PATH source)

# Everyday work writes under "## Unreleased"; a release is that entry dated,
# which the manual and the .deb's changelog then carry, as a version not
# released before, which the README, the docs and SECURITY.md name: the
# version test's own checks, before anything is built.
greet_project_version(project_version ${source})
greet_version_problems(${source} ${project_version} "" "" ON problems)
if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "release: greet ${project_version} is not ready to release:\n  ${problems}")
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${source} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "release: ${command} failed")
  endif()
endfunction()

# Keys that cannot sign stop the release before anything is built, not
# once the first packages are made.
find_program(gpg gpg)
greet_signing_key("${gpg}" 0 key time)
if(NOT key STREQUAL "")
  greet_anchored_key("${gpg}" "${key}" ${source})
endif()
greet_codesign_mode(mode)
if(NOT GREET_RELEASE_URL)
  message(FATAL_ERROR "release: -DGREET_RELEASE_URL=URL, where the release folder is served, "
    "is not given")
endif()
if(NOT GREET_SOURCE_URL)
  message(FATAL_ERROR "release: -DGREET_SOURCE_URL=URI, the source repository that the "
    "provenance names the commit in, is not given")
endif()
if(NOT DEFINED PREVIOUS)
  set(PREVIOUS "")
else()
  file(REAL_PATH "${PREVIOUS}" PREVIOUS)
  greet_previous_release(${PREVIOUS} "${gpg}" "${key}")
  # Packages of this version in the previous release would be the same
  # names with other bytes, which apt and dnf refuse: said before the build,
  # and before this release's folder, which PREVIOUS may be, is emptied.
  file(GLOB_RECURSE published ${PREVIOUS}/apt/pool/*_${project_version}_*.deb
    ${PREVIOUS}/rpm/*-${project_version}-*.rpm)
  if(published)
    message(FATAL_ERROR "release: PREVIOUS=${PREVIOUS} already publishes greet "
      "${project_version}: a release is a new version")
  endif()
endif()

set(contact)
if(DEFINED CONTACT)
  set(contact "-DCPACK_PACKAGE_CONTACT=${CONTACT}")
endif()
set(shipped)
set(options) # each shipped preset and its options, by turns, for the provenance
greet_presets(${source} presets)
string(JSON count LENGTH "${presets}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON ships GET "${presets}" ${i} ships)
  if(ships)
    string(JSON preset GET "${presets}" ${i} name)
    string(JSON cache GET "${presets}" ${i} cache)
    list(APPEND shipped ${preset})
    if(DEFINED CONTACT)
      greet_json_string(quoted "${CONTACT}")
      string(JSON cache SET "${cache}" CPACK_PACKAGE_CONTACT "${quoted}")
    endif()
    list(APPEND options ${preset} "${cache}")
  endif()
endforeach()

foreach(preset IN LISTS shipped)
  message(STATUS "release: ${preset}")
  run(${CMAKE_COMMAND} --preset ${preset} ${contact})
  run(${CMAKE_COMMAND} --build --preset ${preset})
  set(build ${source}/build/${preset})
  if(EXISTS ${build}/CPackConfig.cmake)
    file(REMOVE_RECURSE ${build}/packages)
    run(${CMAKE_CPACK_COMMAND} --config ${build}/CPackConfig.cmake -B ${build}/packages)
  endif()
endforeach()
run(${CMAKE_COMMAND} --build --preset release --target dist)

# What the release build was told: its version, time and gpg.
file(STRINGS ${source}/build/release/CPackConfig.cmake config
  REGEX "^set\\(CPACK_(PACKAGE_VERSION|GREET_SOURCE_DATE_EPOCH|GREET_GPG) ")
foreach(line IN LISTS config)
  if(line MATCHES "^set\\(([A-Z_]+) \"([^\"]*)\"\\)$")
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()
set(release ${source}/build/release-${CPACK_PACKAGE_VERSION})
file(REMOVE_RECURSE ${release})
file(MAKE_DIRECTORY ${release})

set(artifacts)
# This version's source release only: a clone that made the last release
# still holds that one.
file(GLOB files LIST_DIRECTORIES false
  ${source}/build/release/greet-${CPACK_PACKAGE_VERSION}.tar.gz*)
foreach(preset IN LISTS shipped)
  file(GLOB more LIST_DIRECTORIES false ${source}/build/${preset}/packages/*)
  list(APPEND files ${more})
endforeach()
foreach(file IN LISTS files)
  cmake_path(GET file FILENAME name)
  if(EXISTS ${release}/${name})
    message(FATAL_ERROR "release: two presets make ${name}")
  endif()
  file(COPY ${file} DESTINATION ${release})
  if(NOT name MATCHES "\\.(sha256|cdx\\.json|asc)$")
    list(APPEND artifacts ${name})
  endif()
endforeach()
foreach(preset IN LISTS shipped)
  file(GLOB signatures ${source}/build/${preset}/packages/authenticode/*.p7s)
  if(signatures)
    file(COPY ${signatures} DESTINATION ${release}/authenticode)
  endif()
endforeach()
foreach(artifact IN LISTS artifacts)
  foreach(suffix IN ITEMS .sha256 .cdx.json)
    if(NOT EXISTS ${release}/${artifact}${suffix})
      message(FATAL_ERROR "release: ${artifact} has no ${suffix}")
    endif()
  endforeach()
endforeach()

# The key that the signatures are checked with, as users fetch it: the
# whole certificate that holds the signing key, and no other.
greet_signing_key("${CPACK_GREET_GPG}" ${CPACK_GREET_SOURCE_DATE_EPOCH} key time)
if(NOT key STREQUAL "")
  greet_openpgp_certificate(${CPACK_GREET_GPG} ${key} ${release}/greet-signing-key.asc ARMOR)
endif()

# winget's and Scoop's manifests, of the installers and zips as shipped:
# signed, if they are.
set(windows)
foreach(preset IN LISTS shipped)
  set(config ${source}/build/${preset}/CPackConfig.cmake)
  if(EXISTS ${config})
    file(STRINGS ${config} generators REGEX "^set\\(CPACK_GENERATOR .*NSIS")
    if(generators)
      list(APPEND windows ${config})
      file(STRINGS ${config} least REGEX "^set\\(CPACK_GREET_NSIS_LEAST ")
      string(REGEX REPLACE ".*\"(.*)\".*" "\\1" least "${least}")
      greet_nsis_version(nsis)
      if(NOT least OR nsis VERSION_LESS least)
        message(FATAL_ERROR "release: ${preset}'s installer was made by NSIS ${nsis}, and none "
          "older than ${least} is released (win/build-nsis.sh builds a newer one)")
      endif()
    endif()
  endif()
endforeach()
greet_manifests(${release} "${GREET_RELEASE_URL}" ${windows})

greet_repositories(${release} "${PREVIOUS}" "${GREET_RELEASE_URL}"
  ${CPACK_GREET_SOURCE_DATE_EPOCH} "${CPACK_GREET_GPG}" "${key}" "${time}")

# The provenance names every file so far; SHA256SUMS then lists it too.
execute_process(COMMAND git rev-parse HEAD WORKING_DIRECTORY ${source}
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(provenance greet-${CPACK_PACKAGE_VERSION}.intoto.jsonl)
greet_provenance(${release}/${provenance} ${release} ${source} ${commit}
  ${CPACK_GREET_SOURCE_DATE_EPOCH} "${GREET_RELEASE_URL}" "${GREET_SOURCE_URL}" "${PREVIOUS}"
  "${CPACK_GREET_GPG}" "${key}" "${time}" ${options})

# The list of every file's hash, in sha256sum's form, sorted by name, but
# the repositories' metadata that the publisher signs again on a schedule.
file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE ${release} ${release}/*)
list(REMOVE_ITEM everything ${GREET_REFRESHED})
list(SORT everything)
set(sums "")
foreach(file IN LISTS everything)
  file(SHA256 ${release}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${release}/SHA256SUMS "${sums}")

if(NOT key STREQUAL "")
  greet_openpgp_sign(${CPACK_GREET_GPG} ${key} ${time} ${release}/SHA256SUMS)
endif()

# Whether a Windows program carries an Authenticode signature: the size of
# its certificate table, the fifth entry of the PE header's data directory.
function(number out hex)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
# And whether that signature carries an RFC 3161 timestamp: Microsoft's
# attribute for one, 1.3.6.1.4.1.311.3.3.1, is in it.
function(timestamped out file)
  file(READ ${file} bytes HEX)
  string(FIND "${bytes}" "060a2b060104018237030301" at)
  if(at EQUAL -1)
    set(${out} ", not timestamped" PARENT_SCOPE)
  else()
    set(${out} ", timestamped" PARENT_SCOPE)
  endif()
endfunction()
function(authenticode out file)
  file(READ ${file} pe OFFSET 60 LIMIT 4 HEX)
  number(pe ${pe})
  math(EXPR optional "${pe} + 24")
  file(READ ${file} magic OFFSET ${optional} LIMIT 2 HEX)
  set(directory 96)
  if(magic STREQUAL "0b02")
    set(directory 112)
  endif()
  math(EXPR entry "${optional} + ${directory} + 4 * 8 + 4")
  file(READ ${file} size OFFSET ${entry} LIMIT 4 HEX)
  number(size ${size})
  set(${out} ${size} PARENT_SCOPE)
endfunction()

find_program(rpm rpm)
set(signed "")
set(unsigned "")
foreach(artifact IN LISTS artifacts)
  set(how "")
  if(artifact MATCHES "\\.rpm$")
    if(rpm)
      # rpmsign puts a DSA or EdDSA signature in one tag, an RSA one in another.
      execute_process(COMMAND ${rpm} -qp --queryformat "%{DSAHEADER:pgpsig}%{RSAHEADER:pgpsig}"
        ${release}/${artifact} OUTPUT_VARIABLE signature ERROR_QUIET)
      string(REPLACE "(none)" "" signature "${signature}")
      if(NOT signature STREQUAL "")
        set(how "OpenPGP (rpmsign): ${signature}")
      endif()
    else()
      string(APPEND unsigned "\n  ${artifact} (not checked: there is no rpm here)")
      continue()
    endif()
  elseif(artifact MATCHES "\\.exe$")
    authenticode(size ${release}/${artifact})
    if(size)
      timestamped(stamp ${release}/${artifact})
      set(how "Authenticode${stamp}, with what it unpacks and installs")
    endif()
  elseif(artifact MATCHES "\\.zip$")
    set(unpacked ${source}/build/zip-check)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${release}/${artifact} DESTINATION ${unpacked})
    file(GLOB_RECURSE programs ${unpacked}/*.exe)
    foreach(program IN LISTS programs)
      authenticode(size ${program})
      if(size)
        cmake_path(GET program FILENAME name)
        timestamped(stamp ${program})
        set(how "its ${name}: Authenticode${stamp}")
      endif()
    endforeach()
    file(REMOVE_RECURSE ${unpacked})
  elseif(EXISTS ${release}/${artifact}.asc)
    set(how "OpenPGP (${artifact}.asc)")
  endif()
  if(how STREQUAL "")
    string(APPEND unsigned "\n  ${artifact}")
  else()
    string(APPEND signed "\n  ${artifact}: ${how}")
  endif()
endforeach()
string(APPEND unsigned "\n  winget/, scoop/greet.json (the package managers' manifests)")
if(key STREQUAL "")
  string(APPEND unsigned "\n  ${provenance} (no GREET_SIGNING_KEY: its envelope has no signature)"
    "\n  apt/dists/stable/Release, rpm/repodata/repomd.xml (no GREET_SIGNING_KEY)")
else()
  greet_retiring_key("${CPACK_GREET_GPG}" ${key} retiring)
  set(metadata "${key}")
  if(NOT retiring STREQUAL "")
    string(APPEND metadata " and ${retiring} (GREET_RETIRING_KEY)")
  endif()
  string(APPEND signed "\n  ${provenance}: DSSE, OpenPGP by ${key}"
    "\n  apt/dists/stable/Release: OpenPGP (InRelease, Release.gpg), by ${metadata}"
    "\n  rpm/repodata/repomd.xml: OpenPGP (repomd.xml.asc), by ${metadata}")
endif()
if(EXISTS ${release}/SHA256SUMS.asc)
  string(APPEND signed "\n  SHA256SUMS: OpenPGP (SHA256SUMS.asc), by ${key}")
else()
  string(APPEND unsigned "\n  SHA256SUMS (no GREET_SIGNING_KEY)")
endif()
list(LENGTH everything count)
message(STATUS "release: ${release}, ${count} files and SHA256SUMS")
message(STATUS "Signed:${signed}")
if(EXISTS ${release}/SHA256SUMS.asc)
  message(STATUS "Not signed themselves, but listed in the signed SHA256SUMS:${unsigned}")
else()
  message(STATUS "Not signed:${unsigned}")
endif()
