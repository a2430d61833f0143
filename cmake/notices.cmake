# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What of others' code the link put into greet, and the notices it owes,
# read from the linker's map rather than written by hand:
#   cmake -DMAP=greet.map -DDPKG=dpkg -DNAME=greet -P notices.cmake
# Each input from outside the build is traced to its Debian package with
# dpkg -S.  Writes, in the current folder:
#   THIRD-PARTY-NOTICES  each component, its licence, the files linked, and
#                        its Debian copyright file where the licence asks
#                        for its notice in a binary;
#   third-party.dep5     the program's Debian copyright paragraph, and one
#                        for each licence besides greet's; @holder@ is to
#                        be filled in with greet's copyright holder;
#   third-party.spdx     the SPDX expression of the components.

# What is known of the code a link can take, by "package:file": what it is,
# its copyright holders, its licence, and whether a binary must carry its
# notice.  A component missing here is left out with a warning, and the
# package test then fails on it.
set(components musl mingw glibc_start glibc gcc llvm)
set(musl_match "^musl-dev:")
set(musl_what "musl, the C library")
set(musl_holder "2005-2020 Rich Felker and many other contributors")
set(musl_licence "MIT")
set(musl_notice YES)
set(mingw_match "^mingw-w64-[^:]*-dev:")
set(mingw_what "the mingw-w64 runtime")
set(mingw_holder "2009-2016 the mingw-w64 project")
set(mingw_licence "ZPL-2.1")
set(mingw_notice YES)
set(glibc_start_match "^libc6-dev[^:]*:([SMgr]?crt1|crt[in]|libc_nonshared)\\.[ao]$")
set(glibc_start_what "the GNU C Library's start-up files")
set(glibc_start_holder "Free Software Foundation, Inc.")
set(glibc_start_licence "LGPL-2.1-or-later WITH GCC-exception-2.0")
set(glibc_start_notice NO)
set(glibc_match "^libc6-dev[^:]*:")
set(glibc_what "the GNU C Library")
set(glibc_holder "Free Software Foundation, Inc.")
set(glibc_licence "LGPL-2.1-or-later")
set(glibc_notice YES)
set(gcc_match "^(libgcc-[0-9]+-dev|libstdc\\+\\+-[0-9]+-dev|gcc-mingw-w64-)[^:]*:")
set(gcc_what "GCC's runtime library and start-up files")
set(gcc_holder "Free Software Foundation, Inc.")
set(gcc_licence "GPL-3.0-or-later WITH GCC-exception-3.1")
set(gcc_notice NO)
set(llvm_match "^libclang-rt-[0-9]+-dev:")
set(llvm_what "LLVM's compiler runtime")
set(llvm_holder "LLVM Project contributors")
set(llvm_licence "Apache-2.0 WITH LLVM-exception")
set(llvm_notice NO)

# The inputs the link used: every object named, and every archive that
# gave a member.  Shared libraries are not part of greet and stay out.
file(STRINGS ${MAP} lines)
set(inputs)
set(members NO)
foreach(line IN LISTS lines)
  if(line MATCHES "^Archive member included")
    set(members YES)
  elseif(line MATCHES "^[A-Z][a-z]+( [a-z-]+)+")  # the next part's heading
    set(members NO)
  endif()
  if(members AND line MATCHES "^(/.*\\.a)\\(")
    list(APPEND inputs "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^LOAD (/.*\\.o)$")
    list(APPEND inputs "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES inputs)

foreach(c IN LISTS components)
  set(${c}_files)
  set(${c}_packages)
endforeach()
set(unknown)
foreach(input IN LISTS inputs)
  cmake_path(NORMAL_PATH input)
  file(REAL_PATH ${input} real)
  set(package)
  foreach(path IN ITEMS ${input} ${real})
    execute_process(COMMAND ${DPKG} -S ${path}
      OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND owner MATCHES "^([^ ,:]+)")
      set(package ${CMAKE_MATCH_1})
      break()
    endif()
  endforeach()
  cmake_path(GET input FILENAME file)
  set(found NO)
  foreach(c IN LISTS components)
    if(package AND "${package}:${file}" MATCHES "${${c}_match}")
      list(APPEND ${c}_files ${file})
      list(APPEND ${c}_packages ${package})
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
foreach(c IN LISTS components)
  if(NOT ${c}_files)
    continue()
  endif()
  list(REMOVE_DUPLICATES ${c}_files)
  list(REMOVE_DUPLICATES ${c}_packages)
  list(SORT ${c}_files)
  list(SORT ${c}_packages)
  list(JOIN ${c}_files ", " files)
  list(JOIN ${c}_packages ", " packages)
  list(APPEND licences "${${c}_licence}")
  string(APPEND notices "\n\n== ${${c}_what} [${packages}] ==\n\n"
    "Licence: ${${c}_licence}\nLinked in: ${files}\n\n")
  list(GET ${c}_packages 0 package)
  if(${c}_notice)
    file(READ /usr/share/doc/${package}/copyright copyright)
    string(APPEND notices "${copyright}")
    set(terms "Its terms and notice are those of Debian's /usr/share/doc/${package}/copyright.")
  else()
    set(terms "\
This licence's exception asks nothing of a program built with these files:
no notice is owed.  They are named here so that they are not passed over.")
    string(APPEND notices "${terms}\n")
  endif()
  string(REPLACE "\n" "\n " terms "${terms}")
  string(APPEND dep5 "\nLicense: ${${c}_licence}\n ${terms}\n")
  list(APPEND holders "${${c}_holder}")
  string(APPEND comment "\n ${${c}_what}, from ${packages}: ${files}")
endforeach()

list(REMOVE_DUPLICATES licences)
list(JOIN licences " AND " licences)
if(licences)
  list(REMOVE_DUPLICATES holders)
  list(JOIN holders "\n " holders)
  string(PREPEND dep5 "\nFiles: usr/bin/${NAME}\nCopyright: ${holders}\n"
    "License: MIT AND ${licences}\nComment: Besides its own code, its link took:${comment}\n")
endif()
file(WRITE THIRD-PARTY-NOTICES "${notices}")
file(WRITE third-party.dep5 "${dep5}")
file(WRITE third-party.spdx "${licences}")
