# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Run by CPack once a package is made: beside each package, PACKAGE.cdx.json,
# its software bill of materials in CycloneDX 1.6. It names the package and
# the program in it, with their SHA-256, and every component that greet's
# link took, from the same trace as the notices (third-party.json): its
# Debian package, version and architecture, purl, licence and the files
# linked in. Its time is SOURCE_DATE_EPOCH's and its serial number comes
# from the package's hash, so that it is as reproducible as the package.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Text as a JSON string.
function(quoted out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Appends VALUE (JSON) to the array at the path in JSON.
function(append json_var value)
  string(JSON n LENGTH "${${json_var}}" ${ARGN})
  string(JSON json SET "${${json_var}}" ${ARGN} ${n} "${value}")
  set(${json_var} "${json}" PARENT_SCOPE)
endfunction()

# A purl's version: what is not a letter, digit or one of ._~- is
# percent-encoded (a Debian version may hold + and an epoch's colon).
function(purl_version out version)
  set(encoded "")
  string(LENGTH "${version}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${version}" ${i} 1 c)
    if(c MATCHES "[A-Za-z0-9._~-]")
      string(APPEND encoded "${c}")
    else()
      string(HEX "${c}" hex)
      string(TOUPPER "${hex}" hex)
      string(APPEND encoded "%${hex}")
    endif()
  endforeach()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

set(components "[]")
set(third_party "${CPACK_GREET_BINARY_DIR}/third-party.json")
if(EXISTS "${third_party}")
  file(READ "${third_party}" components)
endif()
string(TIMESTAMP now "%Y-%m-%dT%H:%M:%SZ" UTC)

foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  cmake_path(GET package_file FILENAME artifact)
  file(SHA256 "${package_file}" artifact_hash)
  # The program as packed: the staging tree's copy, stripped.
  file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*/greet"
    "${CPACK_TEMPORARY_DIRECTORY}/*/greet.exe")
  list(FILTER programs INCLUDE REGEX "/bin/greet(\\.exe)?$")
  list(LENGTH programs found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "SBOM for ${artifact}: ${found} programs in the staging tree: ${programs}")
  endif()
  file(SHA256 "${programs}" program_hash)
  cmake_path(GET programs FILENAME program)

  string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8
    NAME "${artifact_hash}" TYPE SHA1)
  set(bom "{}")
  string(JSON bom SET "${bom}" bomFormat "\"CycloneDX\"")
  string(JSON bom SET "${bom}" specVersion "\"1.6\"")
  string(JSON bom SET "${bom}" serialNumber "\"urn:uuid:${serial}\"")
  string(JSON bom SET "${bom}" version 1)

  quoted(name "${artifact}")
  set(subject "{}")
  string(JSON subject SET "${subject}" type "\"file\"")
  string(JSON subject SET "${subject}" bom-ref "\"artifact\"")
  string(JSON subject SET "${subject}" name "${name}")
  string(JSON subject SET "${subject}" version "\"${CPACK_PACKAGE_VERSION}\"")
  string(JSON subject SET "${subject}" hashes
    "[{\"alg\": \"SHA-256\", \"content\": \"${artifact_hash}\"}]")
  quoted(vendor "${CPACK_PACKAGE_VENDOR}")
  string(JSON bom SET "${bom}" metadata "{}")
  string(JSON bom SET "${bom}" metadata timestamp "\"${now}\"")
  string(JSON bom SET "${bom}" metadata component "${subject}")
  string(JSON bom SET "${bom}" metadata supplier "{\"name\": ${vendor}}")

  set(greet "{}")
  string(JSON greet SET "${greet}" type "\"application\"")
  string(JSON greet SET "${greet}" bom-ref "\"greet\"")
  string(JSON greet SET "${greet}" name "\"${CPACK_PACKAGE_NAME}\"")
  string(JSON greet SET "${greet}" version "\"${CPACK_PACKAGE_VERSION}\"")
  string(JSON greet SET "${greet}" supplier "{\"name\": ${vendor}}")
  string(JSON greet SET "${greet}" licenses "[{\"expression\": \"MIT\"}]")
  string(JSON greet SET "${greet}" hashes
    "[{\"alg\": \"SHA-256\", \"content\": \"${program_hash}\"}]")
  string(JSON greet SET "${greet}" properties
    "[{\"name\": \"greet:path\", \"value\": \"bin/${program}\"}]")
  string(JSON bom SET "${bom}" components "[]")
  append(bom "${greet}" components)

  set(linked "[]")
  string(JSON count LENGTH "${components}")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON c GET "${components}" ${i})
      string(JSON what GET "${c}" what)
      string(JSON licence GET "${c}" licence)
      string(JSON part GET "${c}" name)
      string(JSON files GET "${c}" files)
      string(JSON packages LENGTH "${c}" packages)
      math(EXPR last_package "${packages} - 1")
      foreach(j RANGE ${last_package})
        string(JSON name GET "${c}" packages ${j} name)
        string(JSON version GET "${c}" packages ${j} version)
        string(JSON arch GET "${c}" packages ${j} arch)
        purl_version(encoded "${version}")
        set(ref "${part}:${name}")
        quoted(description "${what}")
        quoted(expression "${licence}")
        set(library "{}")
        string(JSON library SET "${library}" type "\"library\"")
        string(JSON library SET "${library}" bom-ref "\"${ref}\"")
        string(JSON library SET "${library}" name "\"${name}\"")
        string(JSON library SET "${library}" version "\"${version}\"")
        string(JSON library SET "${library}" description "${description}")
        string(JSON library SET "${library}" purl
          "\"pkg:deb/debian/${name}@${encoded}?arch=${arch}\"")
        string(JSON library SET "${library}" licenses "[{\"expression\": ${expression}}]")
        string(JSON library SET "${library}" properties "[]")
        string(JSON nfiles LENGTH "${files}")
        math(EXPR last_file "${nfiles} - 1")
        foreach(k RANGE ${last_file})
          string(JSON file GET "${files}" ${k})
          append(library "{\"name\": \"greet:linked-file\", \"value\": \"${file}\"}" properties)
        endforeach()
        append(bom "${library}" components)
        append(linked "\"${ref}\"")
        set(dependency "{}")
        string(JSON dependency SET "${dependency}" ref "\"${ref}\"")
        string(JSON dependency SET "${dependency}" dependsOn "[]")
        list(APPEND leaves "${dependency}")
      endforeach()
    endforeach()
  endif()

  string(JSON bom SET "${bom}" dependencies "[]")
  append(bom "{\"ref\": \"artifact\", \"dependsOn\": [\"greet\"]}" dependencies)
  append(bom "{\"ref\": \"greet\", \"dependsOn\": ${linked}}" dependencies)
  foreach(leaf IN LISTS leaves)
    append(bom "${leaf}" dependencies)
  endforeach()
  set(leaves)
  # Where CPack is about to copy the package.
  set(out "${CPACK_PACKAGE_DIRECTORY}")
  if(CPACK_OUTPUT_FILE_PREFIX)
    set(out "${CPACK_OUTPUT_FILE_PREFIX}")
  endif()
  file(WRITE "${out}/${artifact}.cdx.json" "${bom}\n")
  message(STATUS "SBOM: ${out}/${artifact}.cdx.json")
endforeach()

cmake_policy(POP)
