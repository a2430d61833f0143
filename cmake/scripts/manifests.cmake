# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The package managers' manifests of a release, for release.cmake:
#   include(manifests.cmake)
#   greet_manifests(RELEASE URL CONFIG...)
# writes into the folder RELEASE winget's multi-file manifest, in winget/
# (Greet.Greet.yaml, Greet.Greet.installer.yaml and
# Greet.Greet.locale.en-US.yaml: `winget install --manifest winget`), and
# Scoop's, scoop/greet.json (`scoop install URL/scoop/greet.json`), for the
# installers and zips of the Windows builds whose CPackConfig.cmake files
# are CONFIG, as they are in RELEASE: signed, if they are. URL is where
# RELEASE is served. What the installer registers, and under which key, is
# read from each CONFIG, where win/installer.cmake set it. The same inputs
# give the same bytes: no time but the release's own.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../shared.cmake)

# winget's package identifier: Publisher.Package, both greet's, as the
# greet developers have no name of their own but greet's. It is case
# sensitive and never changes: winget matches upgrades by it.
set(GREET_WINGET_ID Greet.Greet)
# The newest manifest schema that a released winget reads, 1.10.
set(GREET_WINGET_SCHEMA 1.10.0)

# What setup's exit statuses (docs/WINDOWS.md) tell winget. 3, installed
# but a PATH not changed, is a success: greet is installed and registered,
# and winget upgrades and removes it as any other; winget documents that it
# does not change the PATH itself and that a new shell may be needed before
# a command is found, so whether a console finds greet is not what its
# status says. 3010 is Uninstall.exe's alone, and done once Windows
# restarts. Every other status left greet as it was: 4 is a folder that
# cannot take greet, which winget's --location gives; 5, a write that
# failed midway and was undone, is nothing a user can mend by the command
# line.
set(GREET_WINGET_SUCCESS 3)
set(GREET_WINGET_RETURNS
  1 cancelledByUser
  2 packageInUse
  4 invalidParameter
  5 contactSupport
  112 diskFull
  1639 invalidParameter
  3010 rebootRequiredToFinish)

# A YAML scalar: a double-quoted string, as JSON writes one, so that no
# value is ever read as a number, a list or a comment.
function(yaml out text)
  greet_json_string(quoted "${text}")
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

# What CPack was told for one Windows build, into the caller's scope.
macro(windows_build config)
  include(${config})
  if(NOT CPACK_GENERATOR MATCHES "NSIS")
    message(FATAL_ERROR "manifests: ${config} makes no installer")
  endif()
  file(READ ${CPACK_GREET_BINARY_DIR}/licence.spdx licence)
  string(STRIP "${licence}" licence)
  if(CPACK_GREET_BITS EQUAL 64)
    set(winget_arch x64)
    set(scoop_arch 64bit)
  else()
    set(winget_arch x86)
    set(scoop_arch 32bit)
  endif()
  set(zip ${CPACK_PACKAGE_FILE_NAME}.zip)
  file(GLOB setup RELATIVE ${release} ${release}/${CPACK_PACKAGE_FILE_NAME}*.exe)
  list(LENGTH setup count)
  if(NOT count EQUAL 1 OR NOT EXISTS ${release}/${zip})
    message(FATAL_ERROR "manifests: ${release} holds ${setup} and not one installer and "
      "${zip} of ${CPACK_PACKAGE_FILE_NAME}")
  endif()
endmacro()

function(greet_manifests release url)
  string(REGEX REPLACE "/+$" "" url "${url}")
  set(installers "")
  set(architectures "")
  set(updates "")
  set(version "")
  foreach(config IN LISTS ARGN)
    windows_build(${config})
    if(version STREQUAL "")
      set(version ${CPACK_PACKAGE_VERSION})
      set(first ${config})
    elseif(NOT version STREQUAL CPACK_PACKAGE_VERSION)
      message(FATAL_ERROR "manifests: ${first} is of greet ${version}, ${config} of "
        "${CPACK_PACKAGE_VERSION}")
    endif()

    # One installer for each scope: winget picks by it, and passes the
    # switch that makes setup install there.
    file(SHA256 ${release}/${setup} hash)
    string(TOUPPER ${hash} hash)
    foreach(scope IN ITEMS machine user)
      if(scope STREQUAL "machine")
        set(switch /ALLUSERS)
      else()
        set(switch /CURRENTUSER)
      endif()
      yaml(name "${CPACK_NSIS_DISPLAY_NAME}")
      yaml(vendor "${CPACK_PACKAGE_VENDOR}")
      yaml(key "${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
      yaml(at "${url}/${setup}")
      # NSIS has no silent mode that shows progress: /S, which needs no
      # one, is the nearest; /D= must come last, as NSIS reads it.
      string(APPEND installers "- Architecture: ${winget_arch}
  Scope: ${scope}
  InstallerUrl: ${at}
  InstallerSha256: \"${hash}\"
  InstallerSwitches:
    Silent: \"/S\"
    SilentWithProgress: \"/S\"
    Custom: \"${switch}\"
    InstallLocation: \"/D=<INSTALLPATH>\"
  ProductCode: ${key}
  AppsAndFeaturesEntries:
  - DisplayName: ${name}
    DisplayVersion: \"${version}\"
    Publisher: ${vendor}
    ProductCode: ${key}
")
    endforeach()

    # The zip holds one folder, named as the zip is, and a new version's
    # names differ by the version alone.
    file(SHA256 ${release}/${zip} hash)
    string(REPLACE "${version}" "$version" next "${CPACK_PACKAGE_FILE_NAME}")
    string(REPLACE "\\" "\\\\" bin "${CPACK_GREET_BINDIR}\\${CPACK_PACKAGE_NAME}.exe")
    set(separator "")
    if(NOT architectures STREQUAL "")
      set(separator ",")
    endif()
    string(APPEND architectures "${separator}
    \"${scoop_arch}\": {
      \"url\": \"${url}/${zip}\",
      \"hash\": \"${hash}\",
      \"extract_dir\": \"${CPACK_PACKAGE_FILE_NAME}\"
    }")
    string(APPEND updates "${separator}
      \"${scoop_arch}\": {
        \"url\": \"${url}/${next}.zip\",
        \"hash\": {
          \"url\": \"$url.sha256\",
          \"regex\": \"^([a-fA-F0-9]{64})  $basename\"
        },
        \"extract_dir\": \"${next}\"
      }")
    # What names this release's version in SHA256SUMS, which lists the
    # zips of the newest release served from URL.
    string(REPLACE "." "\\." pattern "${CPACK_PACKAGE_FILE_NAME}.zip")
    string(REPLACE "." "\\." escaped "${version}")
    string(REPLACE "${escaped}" "([0-9.]+)" pattern "${pattern}")
  endforeach()
  if(version STREQUAL "")
    message(FATAL_ERROR "manifests: no Windows build given")
  endif()

  yaml(id ${GREET_WINGET_ID})
  yaml(quoted_version ${version})
  set(head "# Written by greet's release step, cmake/scripts/manifests.cmake.
PackageIdentifier: ${id}
PackageVersion: ${quoted_version}
")
  set(tail "ManifestVersion: ${GREET_WINGET_SCHEMA}\n")

  set(successes "")
  foreach(code IN LISTS GREET_WINGET_SUCCESS)
    string(APPEND successes "- ${code}\n")
  endforeach()
  set(returns "")
  set(codes ${GREET_WINGET_RETURNS})
  while(codes)
    list(POP_FRONT codes code response)
    string(APPEND returns "- InstallerReturnCode: ${code}\n  ReturnResponse: ${response}\n")
  endwhile()
  # The day of the release's commit, in UTC, as every time of the release.
  greet_format_epoch(day ${CPACK_GREET_SOURCE_DATE_EPOCH} "%Y-%m-%d")

  set(folder ${release}/winget)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/${GREET_WINGET_ID}.yaml "${head}DefaultLocale: en-US
ManifestType: version
${tail}")
  # Setup replaces the greet installed, in place or by removing it first,
  # whatever its version, so winget runs the new setup alone.
  file(WRITE ${folder}/${GREET_WINGET_ID}.installer.yaml "${head}InstallerType: nullsoft
InstallModes:
- interactive
- silent
- silentWithProgress
UpgradeBehavior: install
InstallerSuccessCodes:
${successes}ExpectedReturnCodes:
${returns}ReleaseDate: \"${day}\"
Installers:
${installers}ManifestType: installer
${tail}")
  string(REPLACE "\n" " " description "${CPACK_PACKAGE_DESCRIPTION}")
  string(STRIP "${description}" description)
  yaml(description "${description}")
  yaml(summary "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
  yaml(vendor "${CPACK_PACKAGE_VENDOR}")
  yaml(package "${CPACK_PACKAGE_NAME}")
  yaml(licence_string "${licence}")
  yaml(copyright "${CPACK_GREET_COPYRIGHT}")
  # greet has no web page: no PackageUrl, PublisherUrl or homepage.
  file(WRITE ${folder}/${GREET_WINGET_ID}.locale.en-US.yaml "${head}PackageLocale: en-US
Publisher: ${vendor}
PackageName: ${package}
License: ${licence_string}
Copyright: ${copyright}
ShortDescription: ${summary}
Description: ${description}
Moniker: ${package}
ManifestType: defaultLocale
${tail}")

  greet_json_string(scoop_description "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
  greet_json_string(scoop_licence "${licence}")
  greet_json_string(checkver "${pattern}")
  file(WRITE ${release}/scoop/greet.json "{
  \"version\": \"${version}\",
  \"description\": ${scoop_description},
  \"license\": ${scoop_licence},
  \"architecture\": {${architectures}
  },
  \"bin\": \"${bin}\",
  \"checkver\": {
    \"url\": \"${url}/SHA256SUMS\",
    \"regex\": ${checkver}
  },
  \"autoupdate\": {
    \"architecture\": {${updates}
    }
  }
}
")
endfunction()

cmake_policy(POP)
