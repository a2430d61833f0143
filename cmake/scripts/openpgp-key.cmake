# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The releaser's OpenPGP key, for the scripts that sign with it:
#   include(openpgp-key.cmake)
#   greet_signing_key(GPG EPOCH key time)
# sets key to GREET_SIGNING_KEY from the environment (empty without it;
# a key that gpg's GNUPGHOME lacks is fatal), and time to the time its
# signatures carry (greet_signing_time, from EPOCH and the key's creation).

include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

function(greet_signing_key gpg epoch key_out time_out)
  set(key "$ENV{GREET_SIGNING_KEY}")
  set(${key_out} "${key}" PARENT_SCOPE)
  if(key STREQUAL "")
    return()
  endif()
  if(NOT gpg)
    message(FATAL_ERROR "GREET_SIGNING_KEY is set, but there is no gpg to sign with")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --with-colons --list-secret-keys ${key}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT listing MATCHES "(^|\n)sec:[^:]*:[^:]*:[^:]*:[^:]*:([0-9]+):")
    message(FATAL_ERROR "GREET_SIGNING_KEY ${key}: no such secret key in "
      "$ENV{GNUPGHOME} (gpg --list-secret-keys)")
  endif()
  greet_signing_time(time ${epoch} ${CMAKE_MATCH_2})
  set(${time_out} ${time} PARENT_SCOPE)
endfunction()
