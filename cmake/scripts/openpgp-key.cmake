# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The releaser's OpenPGP key, for the scripts that sign with it:
#   include(openpgp-key.cmake)
#   greet_signing_key(GPG EPOCH key time)
# sets key to GREET_SIGNING_KEY from the environment (empty without it),
# a primary key's fingerprint or a signing subkey's with a "!" after it;
# and time to the time its signatures carry (greet_signing_time, from
# EPOCH and the creation of the key that actually signs, which for a
# primary key is its newest signing subkey, as gpg chooses). A key that
# gpg's GNUPGHOME lacks, or cannot unlock, is fatal.
#   greet_anchored_key(GPG KEY SOURCE)
# is fatal unless KEY belongs to the primary key that SOURCE's
# SIGNING-KEY-FINGERPRINT names.
#   greet_openpgp_certificate(GPG KEY FILE ARMOR|BINARY)
# writes the whole certificate that holds KEY to FILE, as users fetch it.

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
  if(failed OR NOT listing MATCHES "(^|\n)sec:")
    message(FATAL_ERROR "GREET_SIGNING_KEY ${key}: no such secret key in "
      "$ENV{GNUPGHOME} (gpg --list-secret-keys)")
  endif()
  # Which key signs is gpg's choice: ask it, with a signature of nothing
  # made now. This is also where a passphrase is first asked for.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --local-user ${key} --detach-sign --output - /dev/null
    COMMAND ${gpg} --batch --list-packets
    OUTPUT_VARIABLE packets ERROR_VARIABLE why RESULT_VARIABLE failed)
  if(failed OR NOT packets MATCHES "issuer fpr v[45] ([0-9A-F]+)")
    message(FATAL_ERROR "GREET_SIGNING_KEY ${key}: gpg cannot sign with it:\n${why}"
      "A key with a passphrase is unlocked by gpg-agent: on a terminal with "
      "GPG_TTY=$(tty) set, or with the passphrase preset (docs/RELEASING.md).")
  endif()
  set(signer ${CMAKE_MATCH_1})
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(sec|ssb):[^:]*:[^:]*:[^:]*:[^:]*:([0-9]+):")
      set(created ${CMAKE_MATCH_2})
    elseif(line MATCHES "^fpr:+${signer}:")
      greet_signing_time(time ${epoch} ${created})
      set(${time_out} ${time} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "GREET_SIGNING_KEY ${key}: gpg signs with ${signer}, which it does not list")
endfunction()

# The primary key of KEY's certificate.
function(greet_primary_key gpg key out)
  string(REPLACE "!" "" certificate "${key}")
  execute_process(COMMAND ${gpg} --batch --with-colons --list-keys ${certificate}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "\nfpr:+([0-9A-F]+):" _ "${listing}")
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Users hold a release's key against the fingerprint in the source tree,
# not against anything the release folder says, which whoever serves it
# can replace: a release signed by another certificate would be refused by
# every careful user, so it is not made.
function(greet_anchored_key gpg key source)
  file(STRINGS ${source}/SIGNING-KEY-FINGERPRINT anchor LIMIT_COUNT 1)
  greet_primary_key("${gpg}" "${key}" primary)
  if(NOT anchor STREQUAL primary)
    message(FATAL_ERROR "GREET_SIGNING_KEY ${key} belongs to the primary key ${primary}, "
      "not to the one that SIGNING-KEY-FINGERPRINT names: ${anchor}")
  endif()
endfunction()

# Every subkey, expired ones too, which export-minimal would drop: the
# newest release's key must still check the oldest release's signatures.
function(greet_openpgp_certificate gpg key file form)
  set(armor "")
  if(form STREQUAL "ARMOR")
    set(armor --armor)
  endif()
  string(REPLACE "!" "" certificate "${key}")
  execute_process(COMMAND ${gpg} --batch ${armor} --export ${certificate}
    OUTPUT_FILE ${file} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
