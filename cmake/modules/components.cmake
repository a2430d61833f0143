# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The third-party code a link can put into greet, one entry a component.
# Read when greet is configured, which checks every entry, and again by
# scripts/trace-notices.cmake, which files each linked-in file under the
# first entry whose PACKAGE (and FILES, where given) it matches. So order
# matters: an entry that claims some files of a package comes before the
# one that claims the rest.
#
#   greet_component(NAME
#     PACKAGE regex    the Debian packages that ship it
#     [FILES regex]    which of their files it is, if not all
#     WHAT text        what it is, for a reader of the notices
#     HOLDER text      its copyright holders
#     LICENCE spdx     its licence, as an SPDX expression
#     NOTICE YES|NO)   whether its licence asks a binary to carry its notice
#
# Sets GREET_COMPONENTS, in order, and GREET_COMPONENT_<NAME>_<FIELD>.

function(greet_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PACKAGE;FILES;WHAT;HOLDER;LICENCE;NOTICE" "")
  set(problems)
  foreach(field IN ITEMS PACKAGE WHAT HOLDER LICENCE)
    if("${arg_${field}}" STREQUAL "")
      list(APPEND problems "no ${field}")
    endif()
  endforeach()
  if(NOT "${arg_NOTICE}" MATCHES "^(YES|NO)$")
    list(APPEND problems "NOTICE is \"${arg_NOTICE}\", not YES or NO")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    list(APPEND problems "unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(name IN_LIST GREET_COMPONENTS)
    list(APPEND problems "named twice")
  endif()
  if(problems)
    list(JOIN problems "; " problems)
    message(FATAL_ERROR "component ${name}: ${problems}")
  endif()
  foreach(field IN ITEMS PACKAGE FILES WHAT HOLDER LICENCE NOTICE)
    set(GREET_COMPONENT_${name}_${field} "${arg_${field}}" PARENT_SCOPE)
  endforeach()
  set(GREET_COMPONENTS ${GREET_COMPONENTS} ${name} PARENT_SCOPE)
endfunction()

set(GREET_COMPONENTS)
greet_component(musl
  PACKAGE "^musl-dev$"
  WHAT "musl, the C library"
  HOLDER "2005-2020 Rich Felker and many other contributors"
  LICENCE "MIT"
  NOTICE YES)
greet_component(mingw
  PACKAGE "^mingw-w64-.*-dev$"
  WHAT "the mingw-w64 runtime"
  HOLDER "2009-2016 the mingw-w64 project"
  LICENCE "ZPL-2.1"
  NOTICE YES)
greet_component(glibc_start
  PACKAGE "^libc6-dev"
  FILES "^([SMgr]?crt1|crt[in]|libc_nonshared)\\.[ao]$"
  WHAT "the GNU C Library's start-up files"
  HOLDER "Free Software Foundation, Inc."
  LICENCE "LGPL-2.1-or-later WITH GCC-exception-2.0"
  NOTICE NO)
greet_component(glibc
  PACKAGE "^libc6-dev"
  WHAT "the GNU C Library"
  HOLDER "Free Software Foundation, Inc."
  LICENCE "LGPL-2.1-or-later"
  NOTICE YES)
greet_component(gcc
  PACKAGE "^(libgcc-[0-9]+-dev|libstdc\\+\\+-[0-9]+-dev|gcc-mingw-w64-)"
  WHAT "GCC's runtime library and start-up files"
  HOLDER "Free Software Foundation, Inc."
  LICENCE "GPL-3.0-or-later WITH GCC-exception-3.1"
  NOTICE NO)
greet_component(llvm
  PACKAGE "^libclang-rt-[0-9]+-dev$"
  WHAT "LLVM's compiler runtime"
  HOLDER "LLVM Project contributors"
  LICENCE "Apache-2.0 WITH LLVM-exception"
  NOTICE NO)
