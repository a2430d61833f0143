# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The releaser's OpenPGP key, for the scripts that sign with it:
#   include(openpgp-key.cmake)
#   greet_signing_key(GPG EPOCH key time)
# sets key to GREET_SIGNING_KEY from the environment (empty without it;
# a key that gpg's GNUPGHOME lacks is fatal), and time to the time its
# signatures carry: the release's, EPOCH, or the key's creation where that
# is later, since a signature older than its key does not verify. One time
# for every signing makes signing again give the same bytes.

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
  set(time ${epoch})
  if(CMAKE_MATCH_2 GREATER time)
    set(time ${CMAKE_MATCH_2})
  endif()
  set(${time_out} ${time} PARENT_SCOPE)
endfunction()
