# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The apt and rpm repositories of a release, for release.cmake:
#   include(repositories.cmake)
#   greet_repositories(RELEASE PREVIOUS URL EPOCH GPG KEY TIME)
# adds to the folder RELEASE apt/ (dists/stable, its pool and, with a KEY,
# InRelease, Release.gpg and greet-archive-keyring.gpg; greet.sources) and
# rpm/ (every .rpm, repodata/ by createrepo_c, with a KEY repomd.xml.asc;
# greet.repo), holding the .deb and .rpm files of RELEASE, with a KEY the
# keyring packages (keyring-packages.cmake), and those of the repositories
# of the release folder PREVIOUS, if not empty, which
# greet_previous_release(PREVIOUS GPG KEY) checks first, and earlier/, the
# SHA256SUMS of PREVIOUS and of every release before it. URL is where
# the release folder is served. Every time they hold is EPOCH's, and KEY
# signs at TIME (greet_signing_key), so that the same folder gives the
# same bytes. Release is valid for GREET_VALID_DAYS after EPOCH; the
# publisher signs it again, and repomd.xml, with a later date on a schedule
# of their own (greet_sign_metadata, refresh-repositories.cmake): those
# files, GREET_REFRESHED, are not for SHA256SUMS or the provenance. Or, on
# a folder of packages, as a later release's would be:
#   cmake -DRELEASE=DIR [-DPREVIOUS=DIR] -DGREET_RELEASE_URL=URL -DEPOCH=N -P repositories.cmake

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-sign.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/keyring-packages.cmake)

# A week: long enough for a publisher who refreshes daily to miss a few
# days, short enough that a mirror cannot hold users on an old release
# for longer unseen (apt says the Release has expired).
set(GREET_VALID_DAYS 7)
set(GREET_REFRESHED apt/dists/stable/Release apt/dists/stable/InRelease
  apt/dists/stable/Release.gpg rpm/repodata/repomd.xml.asc)

# The previous release folder PREVIOUS, checked before anything is taken
# from it, since its packages are published again under this release's
# signature, and a .deb carries none of its own: each file that its
# SHA256SUMS lists has that hash, each package it holds is listed, and with
# a KEY, SHA256SUMS.asc is a good signature by a key of KEY's certificate.
function(greet_previous_release previous gpg key)
  set(said "release: PREVIOUS=${previous}")
  if(NOT IS_DIRECTORY "${previous}/apt" OR NOT IS_DIRECTORY "${previous}/rpm"
      OR NOT EXISTS "${previous}/SHA256SUMS")
    message(FATAL_ERROR "${said} is not a release folder with apt/, rpm/ and SHA256SUMS")
  endif()
  file(STRINGS ${previous}/SHA256SUMS lines)
  set(listed "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
      message(FATAL_ERROR "${said}: its SHA256SUMS is not in sha256sum's form: ${line}")
    endif()
    set(wanted ${CMAKE_MATCH_1})
    set(name "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${previous}/${name}")
      message(FATAL_ERROR "${said}: its SHA256SUMS lists ${name}, which it does not hold")
    endif()
    file(SHA256 "${previous}/${name}" hash)
    if(NOT hash STREQUAL wanted)
      message(FATAL_ERROR "${said}: ${name} is not the file that its SHA256SUMS lists")
    endif()
    list(APPEND listed "${name}")
  endforeach()
  file(GLOB_RECURSE packages LIST_DIRECTORIES false RELATIVE ${previous}
    ${previous}/apt/pool/* ${previous}/rpm/*.rpm)
  foreach(name IN LISTS packages)
    if(NOT name IN_LIST listed)
      message(FATAL_ERROR "${said}: ${name} is not listed in its SHA256SUMS")
    endif()
  endforeach()
  if(key STREQUAL "")
    return()
  endif()
  greet_primary_key(${gpg} ${key} primary)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --status-fd 1 --verify SHA256SUMS.asc SHA256SUMS
    WORKING_DIRECTORY ${previous} OUTPUT_VARIABLE status ERROR_VARIABLE why
    RESULT_VARIABLE failed)
  # gpg calls a revoked subkey's signature good, and says so apart.
  if(failed OR NOT status MATCHES "\\[GNUPG:\\] VALIDSIG [^\n]* ${primary}\n"
      OR status MATCHES "\\[GNUPG:\\] REVKEYSIG ")
    message(FATAL_ERROR "${said}: its SHA256SUMS.asc is no good signature by a subkey of "
      "${primary} that is not retired (docs/RELEASING.md, \"A new signing subkey\", says "
      "what to do when it is by one since retired):\n${why}")
  endif()
endfunction()

# Every subkey that signed the InRelease FILE, but those retired, must sign
# again, with KEY or as GREET_RETIRING_KEY: a release or a refresh that
# forgot the old subkey during a change of subkey would strand every
# machine whose keyring knows only it.
function(greet_signers_kept gpg key file)
  if(key STREQUAL "" OR NOT EXISTS ${file})
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --status-fd 1 --verify ${file} OUTPUT_VARIABLE status ERROR_QUIET)
  string(REGEX MATCHALL "\\[GNUPG:\\] VALIDSIG [0-9A-F]+" before "${status}")
  list(TRANSFORM before REPLACE ".* " "")
  greet_retiring_key(${gpg} ${key} retiring)
  greet_retired_subkeys(${gpg} ${key} retired)
  set(now "")
  foreach(signing IN ITEMS ${key} ${retiring})
    greet_signer(${gpg} ${signing} signer)
    list(APPEND now ${signer})
  endforeach()
  foreach(signer IN LISTS before)
    if(NOT signer IN_LIST now AND NOT signer IN_LIST retired)
      message(FATAL_ERROR "${file} is signed by ${signer} too, which is not retired: "
        "give it as GREET_RETIRING_KEY=${signer}! while the signing subkey changes, or retire "
        "it (docs/RELEASING.md, \"A new signing subkey\"), so that no machine whose keyring "
        "knows only it is left behind")
    endif()
  endforeach()
endfunction()

function(greet_repositories release previous url epoch gpg key time)
  if(url STREQUAL "")
    message(FATAL_ERROR "release: GREET_RELEASE_URL, where the release folder is served, is not given")
  endif()
  string(REGEX REPLACE "/+$" "" url "${url}")
  foreach(tool IN ITEMS apt-ftparchive createrepo_c)
    find_program(${tool} ${tool})
    if(NOT ${tool})
      message(FATAL_ERROR "release: there is no ${tool} (Debian: apt-utils, createrepo-c)")
    endif()
  endforeach()
  if(NOT previous STREQUAL "")
    greet_signers_kept("${gpg}" "${key}" ${previous}/apt/dists/stable/InRelease)
  endif()
  foreach(kind IN ITEMS apt rpm)
    file(REMOVE_RECURSE ${release}/${kind})
  endforeach()

  # The pool keeps every release's packages. A name published once is
  # never given other bytes: apt would refuse them.
  set(apt ${release}/apt)
  if(NOT previous STREQUAL "")
    file(COPY ${previous}/apt/pool DESTINATION ${apt})
  endif()
  file(GLOB debs LIST_DIRECTORIES false ${release}/*.deb)
  foreach(deb IN LISTS debs)
    cmake_path(GET deb FILENAME name)
    string(REGEX REPLACE "_.*" "" package "${name}")
    string(SUBSTRING "${package}" 0 1 initial)
    set(pooled ${apt}/pool/main/${initial}/${package}/${name})
    if(EXISTS ${pooled})
      file(SHA256 ${pooled} was)
      file(SHA256 ${deb} now)
      if(NOT was STREQUAL now)
        message(FATAL_ERROR "release: ${name} is already published, with other bytes")
      endif()
    endif()
    file(COPY ${deb} DESTINATION ${apt}/pool/main/${initial}/${package})
  endforeach()
  set(rpm ${release}/rpm)
  file(MAKE_DIRECTORY ${apt} ${rpm})
  greet_repository_files(${apt} ${rpm} ${url})
  if(NOT key STREQUAL "")
    # The version and maintainer of greet's own packages.
    if(NOT debs MATCHES "([^;]*/greet_([^_/;]+)_[^/;]+\\.deb)(;|$)")
      message(FATAL_ERROR "release: no greet .deb in ${release}, to take the version from")
    endif()
    set(version ${CMAKE_MATCH_2})
    execute_process(COMMAND dpkg-deb --field ${CMAKE_MATCH_1} Maintainer OUTPUT_VARIABLE maintainer
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    greet_keyring_packages(${apt} ${rpm} ${version} "${maintainer}" ${epoch} ${gpg} ${key}
      ${time})
  endif()
  file(GLOB_RECURSE pool LIST_DIRECTORIES false RELATIVE ${apt} ${apt}/pool/*.deb)
  list(SORT pool)
  set(architectures "")
  foreach(deb IN LISTS pool)
    if(deb MATCHES "_([a-z0-9]+)\\.deb$" AND NOT CMAKE_MATCH_1 STREQUAL "all")
      list(APPEND architectures ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES architectures)
  list(SORT architectures)
  if(NOT architectures)
    message(FATAL_ERROR "release: no .deb to publish")
  endif()

  # apt-ftparchive walks a folder in the order the file system lists it:
  # each index is made from a sorted list of files instead.
  set(work ${release}/apt-work)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(config "Dir { ArchiveDir \"${apt}\"; CacheDir \"${work}\"; FileListDir \"${work}\"; };\n")
  string(APPEND config "Default { Packages::Compress \". xz\"; };\n")
  foreach(arch IN LISTS architectures)
    set(list "")
    foreach(deb IN LISTS pool)
      if(deb MATCHES "_(${arch}|all)\\.deb$")
        string(APPEND list "${deb}\n")
      endif()
    endforeach()
    file(WRITE ${work}/${arch}.list "${list}")
    file(MAKE_DIRECTORY ${apt}/dists/stable/main/binary-${arch})
  endforeach()
  list(JOIN architectures " " listed)
  string(APPEND config "Tree \"dists/stable\" { Sections \"main\"; Architectures \"${listed}\";"
    " FileList \"$(ARCH).list\"; };\n")
  file(WRITE ${work}/generate.conf "${config}")
  execute_process(COMMAND ${apt-ftparchive} --quiet=2 --no-contents generate ${work}/generate.conf
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "release: apt-ftparchive generate failed:\n${why}")
  endif()

  file(REMOVE_RECURSE ${work})

  # rpm/ holds the packages themselves: primary.xml records each file's
  # time, which is set to the release's.
  if(NOT previous STREQUAL "")
    file(GLOB rpms LIST_DIRECTORIES false ${previous}/rpm/*.rpm)
    file(COPY ${rpms} DESTINATION ${rpm})
  endif()
  file(GLOB rpms LIST_DIRECTORIES false ${release}/*.rpm)
  file(COPY ${rpms} DESTINATION ${rpm})
  file(GLOB rpms LIST_DIRECTORIES false ${rpm}/*.rpm)
  foreach(package IN LISTS rpms)
    execute_process(COMMAND touch --no-dereference --date=@${epoch} ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  execute_process(COMMAND ${createrepo_c} --quiet --no-database --revision ${epoch}
      --set-timestamp-to-revision --workers 1 ${rpm}
    RESULT_VARIABLE failed OUTPUT_VARIABLE why ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "release: createrepo_c failed:\n${why}")
  endif()
  greet_sign_metadata(${release} ${epoch} "${gpg}" "${key}" "${time}")
  greet_earlier_lists(${release} "${previous}")
  if(NOT key STREQUAL "")
    # The keyring apt is given before the keyring package is installed.
    greet_openpgp_certificate(${gpg} ${key} ${apt}/greet-archive-keyring.gpg BINARY)
  endif()
endfunction()

# Each earlier release's SHA256SUMS, as earlier/<version>/SHA256SUMS, which
# this release's SHA256SUMS lists: whichever subkey signed an earlier
# release, and even once that subkey is retired, the newest release's
# signature vouches for every file of it.
function(greet_earlier_lists release previous)
  file(REMOVE_RECURSE ${release}/earlier)
  if(previous STREQUAL "")
    return()
  endif()
  file(GLOB debs LIST_DIRECTORIES false ${previous}/greet_*.deb)
  if(NOT debs MATCHES "/greet_([^_/;]+)_[^/;]+\\.deb(;|$)")
    message(FATAL_ERROR "release: PREVIOUS=${previous} holds no greet .deb to take its version from")
  endif()
  if(IS_DIRECTORY ${previous}/earlier)
    file(COPY ${previous}/earlier DESTINATION ${release})
  endif()
  # COPY_FILE, which copies whatever the times: file(COPY) skips a file
  # whose copy has the same time.
  file(MAKE_DIRECTORY ${release}/earlier/${CMAKE_MATCH_1})
  file(COPY_FILE ${previous}/SHA256SUMS ${release}/earlier/${CMAKE_MATCH_1}/SHA256SUMS)
endfunction()

# apt's Release of RELEASE's indexes, dated DATE (seconds since 1970) and
# valid for GREET_VALID_DAYS after it, with InRelease and Release.gpg; and
# repomd.xml.asc: each signed by KEY at TIME, if there is a KEY, and by
# GREET_RETIRING_KEY beside it, which keyrings from before a change of
# subkey hold: apt and dnf take the metadata when one signature is good.
function(greet_sign_metadata release date gpg key time)
  find_program(apt-ftparchive apt-ftparchive REQUIRED)
  set(stable ${release}/apt/dists/stable)
  file(REMOVE ${stable}/Release ${stable}/InRelease ${stable}/Release.gpg
    ${release}/rpm/repodata/repomd.xml.asc)
  file(GLOB indexes LIST_DIRECTORIES true RELATIVE ${stable}/main ${stable}/main/binary-*)
  list(TRANSFORM indexes REPLACE "^binary-" "")
  list(SORT indexes)
  list(JOIN indexes " " architectures)
  math(EXPR until "${date} + ${GREET_VALID_DAYS} * 86400")
  # In RFC 2822's form, as apt reads it.
  foreach(when IN ITEMS date until)
    greet_format_epoch(${when} ${${when}} "%a, %d %b %Y %H:%M:%S UTC")
  endforeach()
  set(fields "")
  foreach(field IN ITEMS "Origin=greet" "Label=greet" "Suite=stable" "Codename=stable"
      "Date=${date}" "Architectures=${architectures}"
      "Components=main" "Description=greet, the releases of its developers")
    list(APPEND fields -o "APT::FTPArchive::Release::${field}")
  endforeach()
  execute_process(COMMAND ${apt-ftparchive} ${fields} release .
    WORKING_DIRECTORY ${stable} OUTPUT_VARIABLE text
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "release: apt-ftparchive release failed:\n${why}")
  endif()
  # apt-ftparchive counts a Valid-Until of its own from the time it runs.
  string(REPLACE "\nDate: ${date}\n" "\nDate: ${date}\nValid-Until: ${until}\n" text "${text}")
  file(WRITE ${stable}/Release "${text}")
  if(NOT key STREQUAL "")
    greet_retiring_key(${gpg} ${key} retiring)
    set(keys ${key} ${retiring})
    greet_openpgp_clearsign(${gpg} "${keys}" ${time} ${stable}/Release ${stable}/InRelease)
    greet_openpgp_sign(${gpg} "${keys}" ${time} ${stable}/Release)
    file(RENAME ${stable}/Release.asc ${stable}/Release.gpg)
    greet_openpgp_sign(${gpg} "${keys}" ${time} ${release}/rpm/repodata/repomd.xml)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED RELEASE OR NOT DEFINED EPOCH)
    message(FATAL_ERROR "usage: cmake -DRELEASE=DIR [-DPREVIOUS=DIR] -DGREET_RELEASE_URL=URL "
      "-DEPOCH=N -P repositories.cmake")
  endif()
  file(REAL_PATH "${RELEASE}" RELEASE)
  find_program(gpg gpg)
  greet_signing_key("${gpg}" ${EPOCH} key time)
  if(NOT "${PREVIOUS}" STREQUAL "")
    file(REAL_PATH "${PREVIOUS}" PREVIOUS)
    greet_previous_release(${PREVIOUS} "${gpg}" "${key}")
  endif()
  greet_repositories(${RELEASE} "${PREVIOUS}" "${GREET_RELEASE_URL}" ${EPOCH} "${gpg}"
    "${key}" "${time}")
endif()

cmake_policy(POP)
