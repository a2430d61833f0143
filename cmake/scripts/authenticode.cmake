# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Authenticode for the Windows programs, with osslsigncode:
#   include(authenticode.cmake)
#   greet_codesign_mode(mode)        sign, attach or "" (unsigned)
#   greet_codesign(FILE DESCRIPTION SIGNATURES)
# or, for makensis's !finalize and !uninstfinalize,
#   cmake -DFILE=F -DDESCRIPTION=D -DSIGNATURES=DIR -P authenticode.cmake
#
# With GREET_CODESIGN_CERT and GREET_CODESIGN_KEY (PEM files, read from the
# environment now and kept in no build file), FILE is signed with SHA-256 at
# the release's time, and its signature is also written apart, as
# SIGNATURES/<SHA-256 of the unsigned FILE>.p7s. With
# GREET_CODESIGN_SIGNATURES instead, a folder of such published signatures,
# FILE gets the one made for these very bytes: a build without the keys
# then gives the releaser's signed files, byte for byte; each is checked
# against GREET_CODESIGN_CA, or the system's CAs. There is no
# timestamp server to ask, so the signing time is the one fixed below.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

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
  foreach(file IN ITEMS "${cert}" "${key}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "Authenticode: ${file}: no such file")
    endif()
  endforeach()
  set(${out} sign PARENT_SCOPE)
endfunction()

# The signing time: SOURCE_DATE_EPOCH, or the certificate's start where that
# is later, since Windows refuses a signature made before its certificate.
function(signing_time out cert)
  execute_process(COMMAND ${openssl} x509 -noout -startdate -dateopt iso_8601 -in ${cert}
    OUTPUT_VARIABLE start RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed OR NOT start MATCHES "notBefore=([0-9]+)-([0-9]+)-([0-9]+) ([0-9]+):([0-9]+):([0-9]+)Z")
    message(FATAL_ERROR "Authenticode: ${cert} is not a PEM certificate:\n${error}")
  endif()
  # Days since 1970 of a proleptic Gregorian date (years counted from March).
  set(y ${CMAKE_MATCH_1})
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ((${m} + 9) % 12) + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR start "(${era} * 146097 + ${doe} - 719468) * 86400
    + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  set(time $ENV{SOURCE_DATE_EPOCH})
  if(start GREATER time)
    set(time ${start})
  endif()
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
    message(FATAL_ERROR "osslsigncode ${ARGN} failed:\n${out}")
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
  if(mode STREQUAL "sign")
    signing_time(time "$ENV{GREET_CODESIGN_CERT}")
    osslsigncode(sign -certs "$ENV{GREET_CODESIGN_CERT}" -key "$ENV{GREET_CODESIGN_KEY}"
      -h sha256 -time ${time} -n "${description}" -in "${file}" -out "${signed}")
    file(MAKE_DIRECTORY "${signatures}")
    file(REMOVE "${published}")
    osslsigncode(extract-signature -in "${signed}" -out "${published}")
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
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  greet_codesign("${FILE}" "${DESCRIPTION}" "${SIGNATURES}")
endif()

cmake_policy(POP)
