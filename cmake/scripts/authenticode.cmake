# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Authenticode for the Windows programs, with osslsigncode:
#   include(authenticode.cmake)
#   greet_codesign_mode(mode)        sign, attach or "" (unsigned)
#   greet_codesign(FILE DESCRIPTION SIGNATURES)
#   greet_authenticode_staged(ENTRIES)   from staging.cmake
#   greet_authenticode_hooks(out)        from package-format.cmake
# or, for makensis's !finalize and !uninstfinalize,
#   cmake -DFILE=F -DDESCRIPTION=D -DSIGNATURES=DIR -P authenticode.cmake
#
# With GREET_CODESIGN_CERT (a PEM file) and GREET_CODESIGN_KEY (a PEM file,
# or a pkcs11: URI of a key in the hardware module that
# GREET_CODESIGN_PKCS11_MODULE names), read from the environment now and
# kept in no build file, FILE is signed with SHA-256 at the release's time,
# timestamped by the RFC 3161 server GREET_CODESIGN_TIMESTAMP names, if
# any, and its signature is also written apart, as
# SIGNATURES/<SHA-256 of the unsigned FILE>.p7s. With
# GREET_CODESIGN_SIGNATURES instead, a folder of such published signatures,
# FILE gets the one made for these very bytes: a build without the keys
# then gives the releaser's signed files, byte for byte, timestamps and
# all; each is checked against GREET_CODESIGN_CA, or the system's CAs.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

function(greet_codesign_mode out)
  set(cert "$ENV{GREET_CODESIGN_CERT}")
  set(key "$ENV{GREET_CODESIGN_KEY}")
  if(cert STREQUAL "" AND key STREQUAL "")
    if("$ENV{GREET_CODESIGN_SIGNATURES}" STREQUAL "")
      set(${out} "" PARENT_SCOPE)
    else()
      set(${out} attach PARENT_SCOPE)
    endif()
    return()
  endif()
  if(cert STREQUAL "" OR key STREQUAL "")
    message(FATAL_ERROR "Authenticode needs both GREET_CODESIGN_CERT and GREET_CODESIGN_KEY")
  endif()
  set(files "${cert}")
  if(key MATCHES "^pkcs11:")
    set(module "$ENV{GREET_CODESIGN_PKCS11_MODULE}")
    if(module STREQUAL "")
      message(FATAL_ERROR "Authenticode: GREET_CODESIGN_KEY is a pkcs11: URI, but "
        "GREET_CODESIGN_PKCS11_MODULE names no module (SoftHSM2: /usr/lib/softhsm/libsofthsm2.so)")
    endif()
    list(APPEND files "${module}")
  else()
    list(APPEND files "${key}")
  endif()
  foreach(file IN LISTS files)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "Authenticode: ${file}: no such file")
    endif()
  endforeach()
  set(${out} sign PARENT_SCOPE)
endfunction()

# The signing time: SOURCE_DATE_EPOCH, or the certificate's start where that
# is later, since Windows refuses a signature made before its certificate.
# Without a timestamp, Windows holds the signature good only while the
# certificate is; with one, for as long as the timestamp's own certificate.
function(signing_time out cert)
  execute_process(COMMAND ${openssl} x509 -noout -startdate -dateopt iso_8601 -in ${cert}
    OUTPUT_VARIABLE start RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed OR NOT start MATCHES "notBefore=([0-9]+)-([0-9]+)-([0-9]+) ([0-9]+):([0-9]+):([0-9]+)Z")
    message(FATAL_ERROR "Authenticode: ${cert} is not a PEM certificate:\n${error}")
  endif()
  greet_epoch(start ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}
    ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6})
  greet_signing_time(time $ENV{SOURCE_DATE_EPOCH} ${start})
  set(${out} ${time} PARENT_SCOPE)
endfunction()

function(osslsigncode)
  find_program(osslsigncode osslsigncode)
  if(NOT osslsigncode)
    message(FATAL_ERROR "Authenticode: there is no osslsigncode (Debian: osslsigncode)")
  endif()
  execute_process(COMMAND ${osslsigncode} ${ARGN}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    # A PIN given in the key's URI is not shown.
    string(REGEX REPLACE "pin-value=[^;?&]*" "pin-value=..." command "${ARGN}")
    message(FATAL_ERROR "osslsigncode ${command} failed:\n${out}")
  endif()
endfunction()

function(greet_codesign file description signatures)
  greet_codesign_mode(mode)
  if(mode STREQUAL "")
    return()
  endif()
  find_program(openssl openssl)
  if(NOT openssl)
    message(FATAL_ERROR "Authenticode: there is no openssl to read certificates with")
  endif()
  file(SHA256 "${file}" hash)
  set(published "${signatures}/${hash}.p7s")
  set(signed "${file}.signed")
  file(REMOVE "${signed}")
  # The same bytes are signed once, by one certificate: the zip and the
  # installer hold the same greet.exe, and no two timestamps are the same.
  if(mode STREQUAL "sign")
    file(SHA256 "$ENV{GREET_CODESIGN_CERT}" cert_hash)
    set(kept "${signatures}/signed/${hash}-${cert_hash}")
  endif()
  if(mode STREQUAL "sign" AND EXISTS "${kept}")
    file(COPY_FILE "${kept}" "${signed}")
  elseif(mode STREQUAL "sign")
    signing_time(time "$ENV{GREET_CODESIGN_CERT}")
    set(module)
    if("$ENV{GREET_CODESIGN_KEY}" MATCHES "^pkcs11:")
      # osslsigncode reaches the module through OpenSSL's pkcs11 engine
      # (Debian: libengine-pkcs11-openssl).
      set(module -pkcs11module "$ENV{GREET_CODESIGN_PKCS11_MODULE}")
    endif()
    set(timestamp)
    if(NOT "$ENV{GREET_CODESIGN_TIMESTAMP}" STREQUAL "")
      set(timestamp -ts "$ENV{GREET_CODESIGN_TIMESTAMP}")
    endif()
    # A pkcs11: URI's attributes are parted by semicolons, which CMake
    # would take for a list's.
    string(REPLACE ";" "\\;" key "$ENV{GREET_CODESIGN_KEY}")
    osslsigncode(sign -certs "$ENV{GREET_CODESIGN_CERT}" ${module} -key "${key}"
      ${timestamp} -h sha256 -time ${time} -n "${description}" -in "${file}" -out "${signed}")
    file(MAKE_DIRECTORY "${signatures}/signed")
    file(REMOVE "${published}")
    osslsigncode(extract-signature -in "${signed}" -out "${published}")
    file(COPY_FILE "${signed}" "${kept}")
  else()
    set(signature "$ENV{GREET_CODESIGN_SIGNATURES}/${hash}.p7s")
    if(NOT EXISTS "${signature}")
      message(FATAL_ERROR "Authenticode: ${file} (SHA-256 ${hash}) has no signature "
        "in $ENV{GREET_CODESIGN_SIGNATURES}: it is not the file that was signed")
    endif()
    # Checked as it is attached, against the releaser's CA or the system's,
    # at the time it was made: a release outlives its certificate.
    execute_process(COMMAND ${openssl} pkcs7 -inform DER -print_certs -in "${signature}"
      -out "${signed}.pem" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Authenticode: ${signature} is not a signature")
    endif()
    signing_time(time "${signed}.pem")
    file(REMOVE "${signed}.pem")
    set(ca)
    if(NOT "$ENV{GREET_CODESIGN_CA}" STREQUAL "")
      set(ca -CAfile "$ENV{GREET_CODESIGN_CA}")
    endif()
    osslsigncode(attach-signature -sigin "${signature}" ${ca} -time ${time}
      -in "${file}" -out "${signed}")
    # Published again beside what it signs, as the releaser's build did.
    file(COPY "${signature}" DESTINATION "${signatures}")
  endif()
  file(RENAME "${signed}" "${file}")
  # osslsigncode wrote it under the builder's umask; a program is rwxr-xr-x,
  # as its install made it, and a zip keeps its mode.
  file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# What CPack packs: greet.exe in the zip and the installer, and what the
# installer carries and runs, which it takes from beside its script: the
# PATH helper and copies of the NSIS plug-ins it calls. These are copied
# signed or not, so that the installer is made the same way either way.
function(greet_authenticode_staged entries)
  set(signatures "${CPACK_PACKAGE_DIRECTORY}/authenticode")
  foreach(file IN LISTS entries)
    if(file MATCHES "\\.exe$")
      greet_codesign("${CPACK_TEMPORARY_DIRECTORY}/${file}" "${CPACK_PACKAGE_NAME}" "${signatures}")
    endif()
  endforeach()
  if(CPACK_GENERATOR STREQUAL "NSIS")
    file(COPY_FILE "${CPACK_GREET_PATHEDIT}" "${CPACK_TOPLEVEL_DIRECTORY}/pathedit.exe")
    greet_codesign("${CPACK_TOPLEVEL_DIRECTORY}/pathedit.exe" "${CPACK_PACKAGE_NAME} PATH editor"
      "${signatures}")
    greet_nsis_dir(nsis)
    string(APPEND nsis "/Plugins/${CPACK_GREET_NSIS_TARGET}")
    set(plugins "${CPACK_TOPLEVEL_DIRECTORY}/Plugins/${CPACK_GREET_NSIS_TARGET}")
    file(REMOVE_RECURSE "${plugins}")
    foreach(plugin IN LISTS CPACK_GREET_NSIS_PLUGINS)
      file(COPY "${nsis}/${plugin}.dll" DESTINATION "${plugins}")
      greet_codesign("${plugins}/${plugin}.dll" "NSIS ${plugin} plug-in" "${signatures}")
    endforeach()
  endif()
endfunction()

# Says how this package's programs are signed, and sets out to the lines
# that have makensis sign the installer and its uninstaller, %1, as it
# writes them; empty where nothing is signed.
function(greet_authenticode_hooks out)
  greet_codesign_mode(mode)
  if(mode STREQUAL "sign")
    set(how "Authenticode signatures by $ENV{GREET_CODESIGN_CERT}")
    if("$ENV{GREET_CODESIGN_KEY}" MATCHES "^pkcs11:")
      string(APPEND how ", its key in $ENV{GREET_CODESIGN_PKCS11_MODULE}")
    endif()
    if("$ENV{GREET_CODESIGN_TIMESTAMP}" STREQUAL "")
      string(APPEND how ", not timestamped (no GREET_CODESIGN_TIMESTAMP)")
    else()
      string(APPEND how ", timestamped by $ENV{GREET_CODESIGN_TIMESTAMP}")
    endif()
  elseif(mode STREQUAL "attach")
    set(how "Authenticode signatures from $ENV{GREET_CODESIGN_SIGNATURES}")
  else()
    set(how "not signed (no GREET_CODESIGN_CERT and GREET_CODESIGN_KEY)")
  endif()
  message(STATUS "${CPACK_GENERATOR}: ${how}")
  set(hooks "")
  if(mode AND CPACK_GENERATOR STREQUAL "NSIS")
    set(signatures "${CPACK_PACKAGE_DIRECTORY}/authenticode")
    foreach(hook IN ITEMS finalize:Setup uninstfinalize:Uninstall)
      string(REPLACE ":" ";" hook "${hook}")
      list(GET hook 0 command)
      list(GET hook 1 what)
      string(APPEND hooks "!${command} '\"${CMAKE_COMMAND}\" -DFILE=\"%1\" "
        "\"-DDESCRIPTION=greet ${CPACK_PACKAGE_VERSION} ${what}\" "
        "-DSIGNATURES=\"${signatures}\" -P \"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\"' = 0\n")
    endforeach()
  endif()
  set(${out} "${hooks}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  greet_codesign("${FILE}" "${DESCRIPTION}" "${SIGNATURES}")
endif()

cmake_policy(POP)
