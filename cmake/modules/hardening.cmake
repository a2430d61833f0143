# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# greet hardened as distributions build their packages, with whatever of
# that this toolchain and target support.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

set_target_properties(greet PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Control-flow protection is -fcf-protection on x86, -mbranch-protection on ARM.
set(protections -fstack-protector-strong -fstack-clash-protection
  -fcf-protection -mbranch-protection=standard)
if(MINGW)
  # MinGW's stack guard comes from libssp, which imports ADVAPI32.dll;
  # greet.exe imports nothing but KERNEL32.dll and msvcrt.dll.
  list(REMOVE_ITEM protections -fstack-protector-strong)
endif()
# A flag the compiler only warns about, as clang does for another
# processor's, is one it does not support.
set(CMAKE_REQUIRED_FLAGS -Werror)
foreach(flag IN LISTS protections)
  string(MAKE_C_IDENTIFIER "GREET_HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have})
    target_compile_options(greet PRIVATE ${flag})
  endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)
foreach(flag IN ITEMS --as-needed -z,relro,-z,now -z,noexecstack)
  string(MAKE_C_IDENTIFIER "GREET_HAVE${flag}" have)
  check_linker_flag(CXX LINKER:${flag} ${have})
  if(${have})
    target_link_options(greet PRIVATE LINKER:${flag})
  endif()
endforeach()
# Fortification needs the optimiser. Undefine it first, as some compilers
# define it themselves.
set(fortified 0)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(fortified "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
endif()
target_compile_options(greet PRIVATE "$<${fortified}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

if(GREET_STATIC)
  check_linker_flag(CXX -static-pie GREET_HAVE_STATIC_PIE)
  if(NOT GREET_HAVE_STATIC_PIE)
    message(FATAL_ERROR "GREET_STATIC: this toolchain cannot link a static PIE")
  endif()
  target_link_options(greet PRIVATE -static-pie)
else()
  # Lets POSITION_INDEPENDENT_CODE link with -pie; with -static-pie that
  # would undo the static link.
  check_pie_supported()
endif()
