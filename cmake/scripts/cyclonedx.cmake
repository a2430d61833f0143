# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# What the SBOM writers share (sbom.cmake for the packages, source-release.cmake
# for the source release): CycloneDX 1.7 JSON, built up in CMake strings.
#   include(cyclonedx.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

# An object from NAME VALUE pairs, each VALUE JSON text with no semicolon.
function(object out)
  set(json "{}")
  while(ARGN)
    list(POP_FRONT ARGN name value)
    string(JSON json SET "${json}" ${name} "${value}")
  endwhile()
  set(${out} "${json}" PARENT_SCOPE)
endfunction()

# Appends VALUE (JSON) to the array at the path in JSON.
function(append json_var value)
  string(JSON n LENGTH "${${json_var}}" ${ARGN})
  string(JSON json SET "${${json_var}}" ${ARGN} ${n} "${value}")
  set(${json_var} "${json}" PARENT_SCOPE)
endfunction()

# "Name <address>" as a contact: {"name", "email"}.
function(cdx_contact out text)
  if(NOT text MATCHES "^(.*[^ ]) *<([^>]+)>$")
    message(FATAL_ERROR "SBOM: \"${text}\" is not \"Name <address>\"")
  endif()
  greet_json_string(name "${CMAKE_MATCH_1}")
  greet_json_string(email "${CMAKE_MATCH_2}")
  set(${out} "{\"name\": ${name}, \"email\": ${email}}" PARENT_SCOPE)
endfunction()

# greet's supplier, VENDOR, whose contact is the packager, CONTACT ("Name
# <address>"): greet has no address of its own.
function(cdx_greet out vendor contact)
  cdx_contact(contact "${contact}")
  greet_json_string(vendor "${vendor}")
  set(${out} "{\"name\": ${vendor}, \"contact\": [${contact}]}" PARENT_SCOPE)
endfunction()

# Debian, which supplies every package a build takes, with the maintainer
# of the package in question: "Name <address>".
function(cdx_debian out maintainer)
  cdx_contact(contact "${maintainer}")
  set(${out} "{\"name\": \"Debian\", \"url\": [\"https://www.debian.org/\"], \"contact\": [${contact}]}"
    PARENT_SCOPE)
endfunction()

# The purl qualifier of the Debian release this runs on: debian-12.
function(cdx_distro out)
  file(STRINGS /etc/os-release release REGEX "^(ID|VERSION_ID)=")
  set(id)
  set(version)
  foreach(line IN LISTS release)
    if(line MATCHES "^ID=\"?([^\"]*)\"?$")
      set(id ${CMAKE_MATCH_1})
    elseif(line MATCHES "^VERSION_ID=\"?([^\"]*)\"?$")
      set(version ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT id STREQUAL "debian" OR version STREQUAL "")
    message(FATAL_ERROR "SBOM: not on a Debian release (/etc/os-release: ${release})")
  endif()
  set(${out} "debian-${version}" PARENT_SCOPE)
endfunction()

# The purl of a Debian package: NAME, at VERSION unless that is empty (a
# package not shipped, of no one version), of ARCH, from the Debian release
# DISTRO (cdx_distro's), and its SOURCE package as upstream, which is what
# scanners key Debian's security advisories on.
function(cdx_debian_purl out name version arch source distro)
  greet_purl_encode(name "${name}")
  greet_purl_encode(source "${source}")
  set(at "")
  if(NOT version STREQUAL "")
    greet_purl_encode(at "${version}")
    set(at "@${at}")
  endif()
  set(${out} "pkg:deb/debian/${name}${at}?arch=${arch}&distro=${distro}&upstream=${source}"
    PARENT_SCOPE)
endfunction()

# A component:
#   cdx_component(OUT TYPE type REF ref NAME name VERSION version|RANGE vers
#     SUPPLIER json [DESCRIPTION text] [PURL purl] [CPE cpe] LICENCE spdx
#     FILENAME name [FILE path] EXECUTABLE YES|NO ARCHIVE YES|NO
#     STRUCTURED YES|NO [EXTERNAL] [PROPERTIES json...])
# FILE is the file as shipped, whose SHA-256 and SHA-512 it gives; an
# EXTERNAL component is one that greet needs where it runs, which is not
# shipped, and so of no one version: RANGE gives the versions it takes, in
# the vers syntax (vers:deb/>=2.34). The supplier is also the manufacturer:
# each component here is named by those who make it available.
function(cdx_component out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXTERNAL"
    "TYPE;REF;NAME;VERSION;RANGE;SUPPLIER;DESCRIPTION;PURL;CPE;LICENCE;FILENAME;FILE;EXECUTABLE;ARCHIVE;STRUCTURED"
    "PROPERTIES")
  foreach(field IN ITEMS NAME VERSION RANGE DESCRIPTION PURL CPE LICENCE FILENAME)
    greet_json_string(${field} "${arg_${field}}")
  endforeach()
  object(c type "\"${arg_TYPE}\"" bom-ref "\"${arg_REF}\"" supplier "${arg_SUPPLIER}"
    manufacturer "${arg_SUPPLIER}" name "${NAME}")
  if(arg_RANGE)
    string(JSON c SET "${c}" versionRange "${RANGE}")
  else()
    string(JSON c SET "${c}" version "${VERSION}")
  endif()
  if(arg_DESCRIPTION)
    string(JSON c SET "${c}" description "${DESCRIPTION}")
  endif()
  if(arg_FILE)
    file(SHA256 "${arg_FILE}" sha256)
    file(SHA512 "${arg_FILE}" sha512)
    string(JSON c SET "${c}" hashes "[{\"alg\": \"SHA-256\", \"content\": \"${sha256}\"},
      {\"alg\": \"SHA-512\", \"content\": \"${sha512}\"}]")
  endif()
  string(JSON c SET "${c}" licenses
    "[{\"expression\": ${LICENCE}, \"acknowledgement\": \"concluded\"}]")
  if(arg_PURL)
    string(JSON c SET "${c}" purl "${PURL}")
  endif()
  if(arg_CPE)
    string(JSON c SET "${c}" cpe "${CPE}")
  endif()
  if(arg_EXTERNAL)
    string(JSON c SET "${c}" scope "\"required\"")
    string(JSON c SET "${c}" isExternal true)
  endif()
  set(executable non-executable)
  if(arg_EXECUTABLE)
    set(executable executable)
  endif()
  set(archive "no archive")
  if(arg_ARCHIVE)
    set(archive archive)
  endif()
  set(structured unstructured)
  if(arg_STRUCTURED)
    set(structured structured)
  endif()
  string(JSON c SET "${c}" properties "[
    {\"name\": \"bsi:component:filename\", \"value\": ${FILENAME}},
    {\"name\": \"bsi:component:executable\", \"value\": \"${executable}\"},
    {\"name\": \"bsi:component:archive\", \"value\": \"${archive}\"},
    {\"name\": \"bsi:component:structured\", \"value\": \"${structured}\"}]")
  foreach(property IN LISTS arg_PROPERTIES)
    append(c "${property}" properties)
  endforeach()
  set(${out} "${c}" PARENT_SCOPE)
endfunction()

# A document on SUBJECT (a component) with its COMPONENTS, DEPENDENCIES and
# COMPOSITIONS (JSON arrays): its authors the packager, CONTACT ("Name
# <address>"), its supplier and manufacturer SUPPLIER (cdx_greet's), its
# tools this writer, of greet's VERSION, and CMake; its time
# SOURCE_DATE_EPOCH's and its serial number from the subject's SHA-256, so
# that it is as reproducible as the subject.
#   cdx_document(OUT SUBJECT json CONTACT text SUPPLIER json VERSION v
#     COMPONENTS json DEPENDENCIES json COMPOSITIONS json)
function(cdx_document out)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "SUBJECT;CONTACT;SUPPLIER;VERSION;COMPONENTS;DEPENDENCIES;COMPOSITIONS" "")
  string(JSON digest GET "${arg_SUBJECT}" hashes 0 content)
  string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8
    NAME "${digest}" TYPE SHA1)
  string(TIMESTAMP now "%Y-%m-%dT%H:%M:%SZ" UTC)
  cdx_contact(author "${arg_CONTACT}")
  set(tools "{\"components\": [
    {\"type\": \"application\", \"name\": \"greet-sbom\", \"version\": \"${arg_VERSION}\",
     \"supplier\": ${arg_SUPPLIER}, \"description\": \"greet's own SBOM writer\"},
    {\"type\": \"application\", \"name\": \"cmake\", \"version\": \"${CMAKE_VERSION}\",
     \"supplier\": {\"name\": \"Kitware\", \"url\": [\"https://cmake.org/\"]}}]}")
  object(metadata timestamp "\"${now}\"" tools "${tools}" authors "[${author}]"
    component "${arg_SUBJECT}" manufacturer "${arg_SUPPLIER}" supplier "${arg_SUPPLIER}")
  object(bom bomFormat "\"CycloneDX\"" specVersion "\"1.7\""
    serialNumber "\"urn:uuid:${serial}\"" version 1 metadata "${metadata}"
    components "${arg_COMPONENTS}" dependencies "${arg_DEPENDENCIES}"
    compositions "${arg_COMPOSITIONS}")
  set(${out} "${bom}" PARENT_SCOPE)
endfunction()
