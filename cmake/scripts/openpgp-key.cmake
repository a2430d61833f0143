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
# gpg's GNUPGHOME lacks, or cannot unlock, is fatal, and so is a
# GREET_RETIRING_KEY that greet_retiring_key refuses.
#   greet_anchored_key(GPG KEY SOURCE)
# is fatal unless KEY belongs to the primary key that SOURCE's
# SIGNING-KEY-FINGERPRINT names.
#   greet_retiring_key(GPG KEY retiring)
# sets retiring to GREET_RETIRING_KEY from the environment (empty without
# it): during a change of signing subkey, the old one, which signs the
# repositories' metadata beside KEY, and the .rpm packages, so that
# keyrings that know only it still upgrade. It must be another signing
# subkey of KEY's certificate, with a "!" after it, that gpg can sign with.
#   greet_openpgp_certificate(GPG KEY FILE ARMOR|BINARY)
# writes the certificate that holds KEY to FILE, as users fetch it: every
# subkey but those revoked.

include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

function(greet_signing_key gpg epoch key_out time_out)
  set(key "$ENV{GREET_SIGNING_KEY}")
  set(${key_out} "${key}" PARENT_SCOPE)
  if(key STREQUAL "")
    greet_retiring_key("${gpg}" "" retiring)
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
  greet_signer(${gpg} ${key} signer)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(sec|ssb):[^:]*:[^:]*:[^:]*:[^:]*:([0-9]+):")
      set(created ${CMAKE_MATCH_2})
    elseif(line MATCHES "^fpr:+${signer}:")
      greet_signing_time(time ${epoch} ${created})
      set(${time_out} ${time} PARENT_SCOPE)
      greet_retiring_key("${gpg}" "${key}" retiring)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "GREET_SIGNING_KEY ${key}: gpg signs with ${signer}, which it does not list")
endfunction()

# The subkey that signs for KEY, as gpg chooses it: asked with a
# signature of nothing made now, which is also where a passphrase is
# first asked for.
function(greet_signer gpg key out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --local-user ${key} --detach-sign --output - /dev/null
    COMMAND ${gpg} --batch --list-packets
    OUTPUT_VARIABLE packets ERROR_VARIABLE why RESULT_VARIABLE failed)
  if(failed OR NOT packets MATCHES "issuer fpr v[45] ([0-9A-F]+)")
    message(FATAL_ERROR "GREET_SIGNING_KEY ${key}: gpg cannot sign with it:\n${why}"
      "A key with a passphrase is unlocked by gpg-agent: on a terminal with "
      "GPG_TTY=$(tty) set, or with the passphrase preset (docs/RELEASING.md).")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# gpg's listing of KEY's certificate, in its colon form.
function(greet_key_listing gpg key out)
  string(REPLACE "!" "" certificate "${key}")
  execute_process(COMMAND ${gpg} --batch --with-colons --list-keys ${certificate}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# The revoked subkeys of KEY's certificate: those retired.
function(greet_retired_subkeys gpg key out)
  greet_key_listing(${gpg} ${key} listing)
  string(REGEX MATCHALL "\nsub:r:[^\n]*\nfpr:+[0-9A-F]+" revoked "${listing}")
  list(TRANSFORM revoked REPLACE ".*:([0-9A-F]+)$" "\\1")
  set(${out} "${revoked}" PARENT_SCOPE)
endfunction()

# The primary key of KEY's certificate.
function(greet_primary_key gpg key out)
  greet_key_listing(${gpg} ${key} listing)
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

function(greet_retiring_key gpg key out)
  set(retiring "$ENV{GREET_RETIRING_KEY}")
  set(${out} "${retiring}" PARENT_SCOPE)
  if(retiring STREQUAL "")
    return()
  endif()
  set(said "GREET_RETIRING_KEY ${retiring}")
  if(key STREQUAL "")
    message(FATAL_ERROR "${said} is set, but GREET_SIGNING_KEY, the key that replaces it, is not")
  endif()
  string(REPLACE "!" "" fingerprint "${retiring}")
  if(NOT retiring STREQUAL "${fingerprint}!" OR retiring STREQUAL key)
    message(FATAL_ERROR "${said}: not a subkey's fingerprint with a \"!\" after it, other than "
      "GREET_SIGNING_KEY's")
  endif()
  greet_primary_key("${gpg}" "${key}" primary)
  greet_primary_key("${gpg}" "${retiring}" theirs)
  if(NOT theirs STREQUAL primary)
    message(FATAL_ERROR "${said} belongs to ${theirs}, not to GREET_SIGNING_KEY's primary key "
      "${primary}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
      ${gpg} --batch --local-user ${retiring} --detach-sign --output - /dev/null
    OUTPUT_QUIET ERROR_VARIABLE why RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${said}: gpg cannot sign with it:\n${why}")
  endif()
endfunction()

# Expired subkeys stay, which export-minimal would drop: a release signed
# before the expiry still checks. A revoked one goes: gpgv, and uscan with
# it, take a revoked subkey's signature as good, so a retired subkey must
# not be in the keys that users check with at all. gpg's export filter
# drops one subkey per export, so the certificate passes through a
# throwaway keyring for each.
function(greet_openpgp_certificate gpg key file form)
  string(REPLACE "!" "" certificate "${key}")
  greet_retired_subkeys(${gpg} ${key} revoked)
  set(armor "")
  if(form STREQUAL "ARMOR")
    set(armor --armor)
  endif()
  if(NOT revoked)
    execute_process(COMMAND ${gpg} --batch ${armor} --export ${certificate}
      OUTPUT_FILE ${file} COMMAND_ERROR_IS_FATAL ANY)
    return()
  endif()
  # Short, as gpg's sockets there must be; and no gpg-agent is started.
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(input ${work}/certificate)
  execute_process(COMMAND ${gpg} --batch --export ${certificate}
    OUTPUT_FILE ${input} COMMAND_ERROR_IS_FATAL ANY)
  list(LENGTH revoked left)
  foreach(subkey IN LISTS revoked)
    math(EXPR left "${left} - 1")
    set(home ${work}/${left})
    file(MAKE_DIRECTORY ${home})
    file(CHMOD ${home} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND ${gpg} --batch --quiet --no-autostart --homedir ${home}
        --import ${input}
      OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    set(output ${home}.gpg)
    set(form "")
    if(left EQUAL 0)
      set(output ${file})
      set(form ${armor})
    endif()
    execute_process(COMMAND ${gpg} --batch --no-autostart --homedir ${home} ${form}
        --export-filter "drop-subkey=fpr = ${subkey}" --export ${certificate}
      OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
    set(input ${output})
  endforeach()
  file(REMOVE_RECURSE ${work})
endfunction()
