# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Signatures with the releaser's OpenPGP key (GREET_SIGNING_KEY, read from
# the environment when signing, never from the build), at the fixed time
# that openpgp-key.cmake gives, so that signing again gives the same bytes:
#   include(openpgp-sign.cmake)
#   greet_openpgp_sign(GPG KEYS TIME FILE)   FILE.asc, detached and armored
#   greet_openpgp_clearsign(GPG KEYS TIME FILE OUT)   OUT, FILE clear-signed
# each with a signature by every key of the list KEYS;
#   greet_rpm_sign(GPG KEY TIME PACKAGE signer)   the .rpm PACKAGE, signed in
# place, by GREET_RETIRING_KEY where one is given, else KEY: signer says which.
# CPack's packages are signed by rpm-sign.cmake.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-key.cmake)

function(greet_openpgp_sign gpg keys time file)
  list(TRANSFORM keys PREPEND --local-user= OUTPUT_VARIABLE users)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --yes ${users} --faked-system-time=${time}!
      --armor --detach-sign --output ${file}.asc ${file}
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "Signing ${file} with ${keys} failed:\n${why}")
  endif()
endfunction()

function(greet_openpgp_clearsign gpg keys time file out)
  list(TRANSFORM keys PREPEND --local-user= OUTPUT_VARIABLE users)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --yes ${users} --faked-system-time=${time}!
      --clearsign --output ${out} ${file}
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "Signing ${file} with ${keys} failed:\n${why}")
  endif()
endfunction()

# An .rpm's own signature, in its header. It holds one, so while the
# signing subkey changes it is the old one's, which both the keyrings
# from before the change and those after it hold.
function(greet_rpm_sign gpg key time package signer)
  greet_retiring_key(${gpg} ${key} retiring)
  if(NOT retiring STREQUAL "")
    set(key ${retiring})
  endif()
  set(${signer} ${key} PARENT_SCOPE)
  find_program(rpmsign rpmsign)
  if(NOT rpmsign)
    message(FATAL_ERROR "GREET_SIGNING_KEY is set, but there is no rpmsign (Debian: rpm)")
  endif()
  # Debian's rpm names no gpg of its own.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${rpmsign} --addsign
      --define "_gpg_name ${key}" --define "__gpg ${gpg}"
      --define "_gpg_sign_cmd_extra_args --faked-system-time=${time}!" ${package}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "Signing ${package} with ${key} failed:\n${out}")
  endif()
endfunction()

cmake_policy(POP)
