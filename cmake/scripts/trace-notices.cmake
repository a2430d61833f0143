# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The third-party code linked into greet, and the notices owed for it, read
# from the linker's map rather than written by hand:
#   cmake -DMAP=greet.map -DDPKG=dpkg -DNAME=greet -P trace-notices.cmake
# dpkg -S names the Debian package of each file linked in from outside the
# build; the component table says what that package's code is. Writes, in
# the current folder:
#   THIRD-PARTY-NOTICES  each component, its licence, the files linked in,
#                        and its Debian copyright file where the licence
#                        asks a binary to carry its notice;
#   third-party.dep5     greet's paragraph for the Debian copyright file,
#                        and one for each licence besides greet's, with
#                        @holder@ for greet's own copyright holder;
#   licence.spdx         the SPDX expression of greet's licence and theirs,
#                        each term once;
#   third-party.json     the same components for the SBOMs: each with its
#                        licence and the files linked in, each file with
#                        its hashes and its Debian package's name, version,
#                        architecture, maintainer and source package.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)
# COMPONENTS: another component table, for the tests.
if(NOT COMPONENTS)
  set(COMPONENTS ${CMAKE_CURRENT_LIST_DIR}/../modules/components.cmake)
endif()
include(${COMPONENTS})

include(${CMAKE_CURRENT_LIST_DIR}/link-inputs.cmake)
greet_link_inputs(${MAP} inputs)

foreach(c IN LISTS GREET_COMPONENTS)
  set(${c}_files)
  set(${c}_packages)
endforeach()
set(unknown)
# Each input as the map names it and as it really is: dpkg may know either.
set(normal)
set(reals)
foreach(input IN LISTS inputs)
  cmake_path(NORMAL_PATH input)
  file(REAL_PATH ${input} real)
  list(APPEND normal ${input})
  list(APPEND reals ${real})
endforeach()
greet_debian_owners(owner ${DPKG} ${normal} ${reals})
foreach(input real IN ZIP_LISTS normal reals)
  set(package)
  foreach(path IN ITEMS ${input} ${real})
    string(SHA1 key ${path})
    if(DEFINED owner_package_${key})
      set(qualified ${owner_package_${key}})
      string(REGEX REPLACE ":.*" "" package ${qualified})
      set(status_${qualified} "${owner_status_${key}}")
      break()
    endif()
  endforeach()
  cmake_path(GET input FILENAME file)
  set(found NO)
  foreach(c IN LISTS GREET_COMPONENTS)
    if(package MATCHES "${GREET_COMPONENT_${c}_PACKAGE}" AND
        file MATCHES "${GREET_COMPONENT_${c}_FILES}")
      list(APPEND ${c}_files ${file})
      list(APPEND ${c}_packages ${package})
      list(APPEND ${c}_links "${qualified}|${file}|${real}")
      set(found YES)
      break()
    endif()
  endforeach()
  if(NOT found)
    list(APPEND unknown "${input} (${package})")
  endif()
endforeach()
if(unknown)
  list(JOIN unknown "\n  " unknown)
  message(WARNING "${NAME}: no notice is known for these inputs of the link:\n  ${unknown}")
endif()

set(notices "\
Code of others in ${NAME}

The program holds, besides its own code, code that its link took from
the following components (the Debian packages that supplied it are in
brackets).  Where a licence asks a binary to carry its notice, the text
follows in full, as the package gives it.
")
set(dep5 "")
set(holders "@holder@")
set(comment "")
set(licences)
set(copied)
set(stated MIT)
set(json "[]")
foreach(c IN LISTS GREET_COMPONENTS)
  if(NOT ${c}_files)
    continue()
  endif()
  list(REMOVE_DUPLICATES ${c}_files)
  list(REMOVE_DUPLICATES ${c}_packages)
  list(SORT ${c}_files)
  list(SORT ${c}_packages)
  list(JOIN ${c}_files ", " files)
  list(JOIN ${c}_packages ", " packages)
  list(APPEND licences "${GREET_COMPONENT_${c}_LICENCE}")
  string(APPEND notices "\n\n== ${GREET_COMPONENT_${c}_WHAT} [${packages}] ==\n\n"
    "Licence: ${GREET_COMPONENT_${c}_LICENCE}\nLinked in: ${files}\n\n")
  list(GET ${c}_packages 0 package)
  if(GREET_COMPONENT_${c}_NOTICE)
    # A package's notice is given in full once, however many components
    # it holds.
    if(package IN_LIST copied)
      string(APPEND notices "Its notice is that of ${package}, given in full above.\n")
    else()
      file(READ /usr/share/doc/${package}/copyright copyright)
      string(APPEND notices "${copyright}")
      list(APPEND copied ${package})
    endif()
    set(terms "Its terms and notice are those of Debian's /usr/share/doc/${package}/copyright.")
  else()
    set(terms "\
This licence's exception asks nothing of a program built with these files:
no notice is owed.  They are named here so that they are not passed over.")
    string(APPEND notices "${terms}\n")
  endif()
  # One stand-alone paragraph a licence: MIT's text is greet's own.
  if(NOT GREET_COMPONENT_${c}_LICENCE IN_LIST stated)
    string(REPLACE "\n" "\n " terms "${terms}")
    string(APPEND dep5 "\nLicense: ${GREET_COMPONENT_${c}_LICENCE}\n ${terms}\n")
    list(APPEND stated "${GREET_COMPONENT_${c}_LICENCE}")
  endif()
  list(APPEND holders "${GREET_COMPONENT_${c}_HOLDER}")
  string(APPEND comment "\n ${GREET_COMPONENT_${c}_WHAT}, from ${packages}: ${files}")

  set(entry "{}")
  foreach(field name what licence)
    set(value ${c})
    if(NOT field STREQUAL "name")
      string(TOUPPER ${field} upper)
      set(value "${GREET_COMPONENT_${c}_${upper}}")
    endif()
    greet_json_string(value "${value}")
    string(JSON entry SET "${entry}" ${field} "${value}")
  endforeach()
  string(JSON entry SET "${entry}" files "[]")
  list(REMOVE_DUPLICATES ${c}_links)
  list(SORT ${c}_links)
  foreach(link IN LISTS ${c}_links)
    string(REPLACE "|" ";" link "${link}")
    list(GET link 0 q)
    list(GET link 1 file)
    list(GET link 2 path)
    string(REGEX REPLACE ":.*" "" package ${q})
    set(linked "{}")
    foreach(field IN ITEMS Version Architecture Maintainer)
      string(REGEX MATCH "\n${field}: ([^\n]+)" _ "${status_${q}}")
      string(TOLOWER ${field} key)
      greet_json_string(value "${CMAKE_MATCH_1}")
      string(JSON linked SET "${linked}" ${key} "${value}")
    endforeach()
    greet_debian_source(source "${status_${q}}")
    file(SHA256 "${path}" sha256)
    file(SHA512 "${path}" sha512)
    foreach(field IN ITEMS file package source sha256 sha512)
      greet_json_string(value "${${field}}")
      string(JSON linked SET "${linked}" ${field} "${value}")
    endforeach()
    string(JSON n LENGTH "${entry}" files)
    string(JSON entry SET "${entry}" files ${n} "${linked}")
  endforeach()
  string(JSON n LENGTH "${json}")
  string(JSON json SET "${json}" ${n} "${entry}")
endforeach()

# Each term once, greet's own first: the program's licence, and the .rpm's.
set(program MIT ${licences})
list(REMOVE_DUPLICATES program)
list(JOIN program " AND " program)
list(REMOVE_DUPLICATES licences)
list(JOIN licences " AND " licences)
if(licences)
  list(REMOVE_DUPLICATES holders)
  list(JOIN holders "\n " holders)
  string(PREPEND dep5 "\nFiles: usr/bin/${NAME}\nCopyright: ${holders}\n"
    "License: ${program}\nComment: Besides its own code, its link took:${comment}\n")
endif()
file(WRITE THIRD-PARTY-NOTICES "${notices}")
file(WRITE third-party.dep5 "${dep5}")
file(WRITE licence.spdx "${program}")
file(WRITE third-party.json "${json}\n")
