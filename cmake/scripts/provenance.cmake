# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The release's provenance, for release.cmake:
#   include(provenance.cmake)
#   greet_provenance(FILE RELEASE SOURCE COMMIT EPOCH URL REPOSITORY PREVIOUS GPG KEY TIME
#     PRESETS...)
# writes FILE, one DSSE envelope on one line (.intoto.jsonl), holding an
# in-toto Statement v1 with a SLSA Provenance v1 predicate: every file then
# in the folder RELEASE as a subject with its SHA-256; the commit, in the
# source repository at the URI REPOSITORY, and the source release; the URL
# its repositories name, and the SHA256SUMS of the release folder PREVIOUS
# whose packages they keep, if any; each preset of PRESETS (a name and the
# JSON object of its cache variables, by turns) and the Debian packages it
# built with or whose files its packages hold, as dpkg-query finds them,
# each with the SHA-256 the archive gives its .deb; and SOURCE_DATE_EPOCH
# (EPOCH). It gives no start or end of the build: the one time it knows is
# the commit's, and a time of the build would make it differ at each run.
# KEY (from greet_signing_key) signs it at TIME; with no KEY the envelope
# has no signature.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-sign.cmake)

# What the release step's externalParameters mean is this script's to say;
# there is no page or hosted builder to name instead.
set(GREET_BUILD_TYPE "pkg:generic/greet#cmake/scripts/release.cmake")

# A file's bytes in base64, which neither CMake nor a Debian base system has.
function(greet_base64 out file)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR rest "${length} % 6")
  math(EXPR whole "${length} - ${rest}")
  string(SUBSTRING "${hex}" ${whole} -1 tail)
  string(SUBSTRING "${hex}" 0 ${whole} hex)
  # A last one or two bytes as a group of three, less the letters they lack.
  set(padding "")
  if(rest EQUAL 2)
    string(APPEND hex "${tail}0000")
    set(padding "==")
  elseif(rest EQUAL 4)
    string(APPEND hex "${tail}00")
    set(padding "=")
  endif()
  string(REGEX MATCHALL "......" groups "${hex}")
  set(encoded "")
  foreach(group IN LISTS groups)
    math(EXPR bits "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR i "(${bits} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${i} 1 c)
      string(APPEND encoded "${c}")
    endforeach()
  endforeach()
  string(LENGTH "${padding}" cut)
  if(cut)
    string(LENGTH "${encoded}" length)
    math(EXPR length "${length} - ${cut}")
    string(SUBSTRING "${encoded}" 0 ${length} encoded)
  endif()
  set(${out} "${encoded}${padding}" PARENT_SCOPE)
endfunction()

# The installed packages that dpkg-query finds for NAME: "package|version|
# architecture" each. A name without an architecture is the host's, as apt
# reads it, though dpkg-query lists every architecture's.
function(installed out name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-query -W
      "-f=\${db:Status-Abbrev}|\${binary:Package}|\${Version}|\${Architecture}\n" ${name}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_QUIET)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE host
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCHALL "ii [^|]*\\|[^\n]*" lines "${listing}")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ii [^|]*\\|" "" line "${line}")
    if(name MATCHES ":" OR line MATCHES "\\|(${host}|all)$")
      list(APPEND found "${line}")
    endif()
  endforeach()
  if(failed OR NOT found)
    message(FATAL_ERROR "provenance: dpkg-query finds no installed ${name}")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The SHA-256 of each package's .deb as the archive lists it, from apt's
# lists here, as archive_sha256_ID, ID the C identifier (string's
# MAKE_C_IDENTIFIER) of NAME:ARCH=VERSION: one apt-cache for them
# all, which reads every architecture's lists each time it starts. Of its
# records, only the lines that name them and the hash are read, in their
# order; the first record of a version is taken, as any other of it is the
# same file.
#   archive_sha256s(NAME:ARCH=VERSION...)
function(archive_sha256s)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C apt-cache show ${ARGN}
    OUTPUT_VARIABLE records ERROR_QUIET)
  string(REGEX MATCHALL "\n(Package|Architecture|Version|SHA256): [^\n]*" lines "\n${records}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^\n([A-Za-z0-9]+): (.*)$" _ "${line}")
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    string(MAKE_C_IDENTIFIER "${Package}:${Architecture}=${Version}" id)
    if(CMAKE_MATCH_1 STREQUAL "SHA256" AND NOT DEFINED found_${id})
      set(found_${id} ${SHA256})
      set(archive_sha256_${id} ${SHA256} PARENT_SCOPE)
    endif()
  endforeach()
  foreach(wanted IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${wanted}" id)
    if(NOT DEFINED found_${id})
      message(FATAL_ERROR "provenance: apt-cache has no archive's SHA-256 of ${wanted}: "
        "a package not from the archive, or apt's lists not updated")
    endif()
  endforeach()
endfunction()

# The packages a preset's build used: those its toolchain file names for
# its build, not those its tests alone need; those that hold the compilers,
# linker and archiver that CMake found; and every one that the SBOMs of its
# packages name: linked in, packed, or the libc6 that greet needs where it
# runs, which dpkg-shlibdeps read. Sets OUT_sources to "name|version" of
# each Debian source package that they name as built here from source.
function(toolchain_packages out source preset toolchain)
  set(names "")
  set(sources "")
  if(NOT toolchain STREQUAL "")
    file(STRINGS ${source}/${toolchain} line REGEX "^set\\(GREET_DEBIAN_PACKAGES ")
    if(line MATCHES "^set\\(GREET_DEBIAN_PACKAGES (.*)\\)$")
      string(REPLACE " " ";" names "${CMAKE_MATCH_1}")
    endif()
  endif()
  file(GLOB found ${source}/build/${preset}/CMakeFiles/*/CMake*Compiler.cmake)
  set(tools "")
  foreach(file IN LISTS found)
    file(STRINGS ${file} lines REGEX "^set\\(CMAKE_(CXX_COMPILER|RC_COMPILER|AR|LINKER) \"")
    list(APPEND tools ${lines})
  endforeach()
  foreach(tool IN LISTS tools)
    string(REGEX MATCH "\"(.*)\"" tool "${tool}")
    unset(path)
    find_program(path ${CMAKE_MATCH_1} NO_CACHE REQUIRED)
    file(REAL_PATH ${path} tool)
    # "a, b: FILE": each package that has it, one that diverts it among
    # them; lines on the diversion, in the builder's language, come first.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-query -S ${tool}
      OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_QUIET)
    string(REGEX MATCH "(^|\n)[^d\n][^\n]*: /" owners "${listing}")
    string(REGEX REPLACE "^\n|: /$" "" owners "${owners}")
    if(failed OR owners STREQUAL "")
      message(FATAL_ERROR "provenance: no installed package holds ${tool}, which ${preset} used")
    endif()
    string(REPLACE ", " ";" owners "${owners}")
    list(APPEND names ${owners})
  endforeach()
  file(GLOB sboms ${source}/build/${preset}/packages/*.cdx.json)
  foreach(sbom IN LISTS sboms)
    file(READ ${sbom} bom)
    string(JSON count LENGTH "${bom}" components)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON purl ERROR_VARIABLE none GET "${bom}" components ${i} purl)
      if(purl MATCHES "^pkg:deb/.*[?&]arch=([^&]+)")
        string(JSON name GET "${bom}" components ${i} name)
        if(CMAKE_MATCH_1 STREQUAL "source")
          string(JSON version GET "${bom}" components ${i} version)
          list(APPEND sources "${name}|${version}")
        else()
          list(APPEND names ${name}:${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
  endforeach()
  set(packages "")
  foreach(name IN LISTS names)
    installed(found ${name})
    list(APPEND packages ${found})
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(REMOVE_DUPLICATES sources)
  set(${out} "${packages}" PARENT_SCOPE)
  set(${out}_sources "${sources}" PARENT_SCOPE)
endfunction()

function(greet_provenance file release source commit epoch url repository previous gpg key
    time)
  cmake_path(GET file FILENAME own)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${release} ${release}/*)
  # What the publisher signs again on a schedule would go stale here.
  list(REMOVE_ITEM files ${GREET_REFRESHED})
  list(REMOVE_ITEM files ${own})
  list(SORT files)
  set(subjects "[]")
  foreach(name IN LISTS files)
    file(SHA256 ${release}/${name} hash)
    greet_json_string(quoted "${name}")
    string(JSON n LENGTH "${subjects}")
    string(JSON subjects SET "${subjects}" ${n}
      "{\"name\": ${quoted}, \"digest\": {\"sha256\": \"${hash}\"}}")
  endforeach()

  # Each preset's options, its toolchain file as the tree names it rather
  # than where this clone is; and which presets each package served.
  set(presets "[]")
  set(packages "")
  set(sources "")
  while(ARGN)
    list(POP_FRONT ARGN preset cache)
    string(JSON toolchain ERROR_VARIABLE none GET "${cache}" CMAKE_TOOLCHAIN_FILE)
    if(none)
      set(toolchain "")
    else()
      cmake_path(RELATIVE_PATH toolchain BASE_DIRECTORY ${source})
      string(JSON cache SET "${cache}" CMAKE_TOOLCHAIN_FILE "\"${toolchain}\"")
    endif()
    string(JSON n LENGTH "${presets}")
    string(JSON presets SET "${presets}" ${n}
      "{\"name\": \"${preset}\", \"cacheVariables\": ${cache}}")
    toolchain_packages(used ${source} ${preset} "${toolchain}")
    foreach(package IN LISTS used used_sources)
      string(MAKE_C_IDENTIFIER "${package}" id)
      list(APPEND served_${id} "\"${preset}\"")
    endforeach()
    list(APPEND packages ${used})
    list(APPEND sources ${used_sources})
  endwhile()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(wanted "")
  foreach(package IN LISTS packages)
    string(REGEX REPLACE "^([^:|]+)(:[^|]*)?\\|([^|]*)\\|(.*)$" "\\1:\\4=\\3" package "${package}")
    list(APPEND wanted "${package}")
  endforeach()
  archive_sha256s(${wanted})

  file(GLOB tarball RELATIVE ${release} ${release}/greet-*.tar.gz)
  list(FILTER tarball INCLUDE REGEX "^greet-[^-]+\\.tar\\.gz$")
  file(SHA256 ${release}/${tarball} tarball_hash)
  # The commit as SLSA's own examples name one: git+ and the repository's
  # URI, less the ref they add, since the commit is what was built and a
  # clone's branch names are its own.
  set(git "${repository}")
  if(NOT git MATCHES "^git\\+")
    set(git "git+${git}")
  endif()
  greet_json_string(git_uri "${git}")
  set(dependencies "[{\"name\": \"greet\", \"uri\": ${git_uri},
      \"digest\": {\"gitCommit\": \"${commit}\"}},
    {\"name\": \"${tarball}\", \"digest\": {\"sha256\": \"${tarball_hash}\"}}]")
  foreach(package IN LISTS packages)
    string(REPLACE "|" ";" fields "${package}")
    list(GET fields 0 name)
    list(GET fields 1 version)
    list(GET fields 2 arch)
    string(REGEX REPLACE ":.*" "" bare "${name}")
    greet_purl_encode(encoded "${version}")
    greet_purl_encode(purl_name "${bare}")
    string(MAKE_C_IDENTIFIER "${package}" id)
    list(JOIN served_${id} ", " served)
    string(MAKE_C_IDENTIFIER "${bare}:${arch}=${version}" id)
    set(sha256 "${archive_sha256_${id}}")
    string(JSON n LENGTH "${dependencies}")
    string(JSON dependencies SET "${dependencies}" ${n}
      "{\"name\": \"${name}\", \"uri\": \"pkg:deb/debian/${purl_name}@${encoded}?arch=${arch}\",
        \"digest\": {\"sha256\": \"${sha256}\"},
        \"annotations\": {\"version\": \"${version}\", \"architecture\": \"${arch}\",
        \"presets\": [${served}]}}")
  endforeach()

  # NSIS, built here from Debian's source (win/build-nsis.sh), by the .dsc
  # kept beside it, which names every file of that source with its SHA-256.
  list(REMOVE_DUPLICATES sources)
  foreach(built IN LISTS sources)
    string(REPLACE "|" ";" fields "${built}")
    list(GET fields 0 name)
    list(GET fields 1 version)
    greet_nsis_dir(nsis)
    set(dsc "${nsis}/${name}.dsc")
    file(STRINGS "${dsc}" kept REGEX "^Version: ")
    if(NOT kept STREQUAL "Version: ${version}")
      message(FATAL_ERROR "provenance: the SBOMs name ${name} ${version}, and ${dsc} is of "
        "${kept}: it was built again since")
    endif()
    file(SHA256 "${dsc}" hash)
    greet_purl_encode(encoded "${version}")
    string(MAKE_C_IDENTIFIER "${built}" id)
    list(JOIN served_${id} ", " served)
    string(JSON n LENGTH "${dependencies}")
    string(JSON dependencies SET "${dependencies}" ${n}
      "{\"name\": \"${name}_${version}.dsc\", \"uri\": \"pkg:deb/debian/${name}@${encoded}?arch=source\",
        \"digest\": {\"sha256\": \"${hash}\"},
        \"annotations\": {\"version\": \"${version}\", \"architecture\": \"source\",
        \"presets\": [${served}]}}")
  endforeach()

  if(NOT previous STREQUAL "")
    # Named by its version, not by the folder it was kept in.
    file(GLOB before RELATIVE ${previous} ${previous}/greet-*.tar.gz)
    list(FILTER before INCLUDE REGEX "^greet-[^-]+\\.tar\\.gz$")
    string(REGEX REPLACE "\\.tar\\.gz$" "" before "${before}")
    file(SHA256 ${previous}/SHA256SUMS hash)
    greet_json_string(quoted "${before} SHA256SUMS")
    string(JSON n LENGTH "${dependencies}")
    string(JSON dependencies SET "${dependencies}" ${n} "{\"name\": ${quoted},
      \"digest\": {\"sha256\": \"${hash}\"}, \"annotations\": {\"role\": \"previous release\"}}")
  endif()

  greet_json_string(quoted "${url}")
  greet_json_string(repository "${repository}")
  set(external "{\"commit\": \"${commit}\", \"sourceUrl\": ${repository},
    \"releaseUrl\": ${quoted}, \"presets\": ${presets}}")
  # Tracked files changed since the commit are built, though the source
  # release holds the commit: the statement says so rather than hide it.
  execute_process(COMMAND git status --porcelain --untracked-files=no
    WORKING_DIRECTORY ${source} OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
  set(internal "{\"SOURCE_DATE_EPOCH\": \"${epoch}\"}")
  if(NOT changed STREQUAL "")
    string(REGEX REPLACE "\n$" "" changed "${changed}")
    string(REPLACE "\n" ";" changed "${changed}")
    set(list "[]")
    foreach(line IN LISTS changed)
      greet_json_string(quoted "${line}")
      string(JSON n LENGTH "${list}")
      string(JSON list SET "${list}" ${n} "${quoted}")
    endforeach()
    string(JSON internal SET "${internal}" uncommitted "${list}")
    message(WARNING "provenance: built with changes not committed, which it lists:\n${changed}")
  endif()

  # The builder is the release step of this repository, which a releaser
  # runs on a machine of theirs: named by the script, not by the key that
  # signs, which is rotated.
  string(REGEX REPLACE "!$" "" fingerprint "${key}")
  greet_json_string(builder "${git}#cmake/scripts/release.cmake")
  set(definition "{}")
  string(JSON definition SET "${definition}" buildType "\"${GREET_BUILD_TYPE}\"")
  string(JSON definition SET "${definition}" externalParameters "${external}")
  string(JSON definition SET "${definition}" internalParameters "${internal}")
  string(JSON definition SET "${definition}" resolvedDependencies "${dependencies}")
  set(details "{}")
  string(JSON details SET "${details}" builder
    "{\"id\": ${builder}, \"version\": {\"cmake\": \"${CMAKE_VERSION}\"}}")
  string(JSON details SET "${details}" metadata "{\"invocationId\": \"${commit}\"}")
  set(statement "{}")
  string(JSON statement SET "${statement}" _type "\"https://in-toto.io/Statement/v1\"")
  string(JSON statement SET "${statement}" subject "${subjects}")
  string(JSON statement SET "${statement}" predicateType "\"https://slsa.dev/provenance/v1\"")
  string(JSON statement SET "${statement}" predicate
    "{\"buildDefinition\": ${definition}, \"runDetails\": ${details}}")

  # DSSE signs its pre-authentication encoding, which binds the type.
  set(work ${source}/build/provenance)
  file(REMOVE_RECURSE ${work})
  file(WRITE ${work}/statement.json "${statement}")
  file(SIZE ${work}/statement.json size)
  set(type "application/vnd.in-toto+json")
  string(LENGTH "${type}" type_size)
  file(WRITE ${work}/statement.pae "DSSEv1 ${type_size} ${type} ${size} ")
  file(APPEND ${work}/statement.pae "${statement}")
  greet_base64(payload ${work}/statement.json)
  set(signatures "")
  if(NOT key STREQUAL "")
    greet_openpgp_sign(${gpg} ${key} ${time} ${work}/statement.pae)
    # The armor's body is the signature in base64, 64 letters a line; its
    # checksum line begins with "=", as no line of the body can.
    file(STRINGS ${work}/statement.pae.asc armor)
    set(sig "")
    set(body NO)
    foreach(line IN LISTS armor)
      if(body AND line MATCHES "^(=|-----END)")
        break()
      elseif(body)
        string(APPEND sig "${line}")
      elseif(line STREQUAL "")
        set(body YES)
      endif()
    endforeach()
    set(signatures "{\"keyid\": \"${fingerprint}\", \"sig\": \"${sig}\"}")
  endif()
  file(WRITE ${file} "{\"payload\": \"${payload}\", \"payloadType\": \"${type}\", \"signatures\": [${signatures}]}\n")
  file(REMOVE_RECURSE ${work})
endfunction()

cmake_policy(POP)
