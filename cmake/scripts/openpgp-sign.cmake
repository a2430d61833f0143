# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Signatures with the releaser's OpenPGP key (GREET_SIGNING_KEY, read from
# the environment when signing, never from the build), at the fixed time
# that openpgp-key.cmake gives, so that signing again gives the same bytes:
#   include(openpgp-sign.cmake)
#   greet_openpgp_sign(GPG KEY TIME FILE)   FILE.asc, detached and armored
#   greet_openpgp_clearsign(GPG KEY TIME FILE OUT)   OUT, FILE clear-signed
#   greet_rpm_sign(GPG KEY TIME PACKAGE)   the .rpm PACKAGE, signed in place
# CPack's packages are signed by rpm-sign.cmake.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-key.cmake)

function(greet_openpgp_sign gpg key time file)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --yes --local-user ${key} --faked-system-time=${time}!
      --armor --detach-sign --output ${file}.asc ${file}
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "Signing ${file} with ${key} failed:\n${why}")
  endif()
endfunction()

function(greet_openpgp_clearsign gpg key time file out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --yes --local-user ${key} --faked-system-time=${time}!
      --clearsign --output ${out} ${file}
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "Signing ${file} with ${key} failed:\n${why}")
  endif()
endfunction()

# An .rpm's own signature, in its header.
function(greet_rpm_sign gpg key time package)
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
