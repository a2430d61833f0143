# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The packages through which apt and dnf keep greet's key current, for
# repositories.cmake:
#   include(keyring-packages.cmake)
#   greet_repository_files(APT RPM URL)
# writes APT/greet.sources and RPM/greet.repo, which name the repositories
# served from URL and the key files below;
#   greet_keyring_packages(APT RPM VERSION MAINTAINER EPOCH GPG KEY TIME)
# adds to APT's pool greet-archive-keyring_VERSION_all.deb, holding KEY's
# certificate as /usr/share/keyrings/greet-archive-keyring.gpg and
# greet.sources, and to RPM greet-release-VERSION-1.noarch.rpm, holding
# greet.repo and the certificate as /etc/pki/rpm-gpg/RPM-GPG-KEY-greet,
# signed by KEY at TIME. Every time they hold is EPOCH's.
#
# A user who installs them is given each later certificate as an upgrade:
# a subkey extended, or a new one, reaches apt and dnf before anything is
# signed with it.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/openpgp-sign.cmake)

set(GREET_APT_KEYRING /usr/share/keyrings/greet-archive-keyring.gpg)
set(GREET_RPM_KEY /etc/pki/rpm-gpg/RPM-GPG-KEY-greet)

# A user who set the repositories up by hand has these very files where
# the packages put them, so that installing the packages asks nothing.
function(greet_repository_files apt rpm url)
  file(WRITE ${apt}/greet.sources "Types: deb\nURIs: ${url}/apt\nSuites: stable\n"
    "Components: main\nSigned-By: ${GREET_APT_KEYRING}\n")
  # dnf skips a repository that fails rather than say so, unless told;
  # and it looks for a new release once a day.
  file(WRITE ${rpm}/greet.repo "[greet]\nname=greet\nbaseurl=${url}/rpm\nenabled=1\n"
    "gpgcheck=1\nrepo_gpgcheck=1\ngpgkey=file://${GREET_RPM_KEY}\n"
    "skip_if_unavailable=0\nmetadata_expire=1d\n")
endfunction()

function(greet_keyring_packages apt rpm version maintainer epoch gpg key time)
  set(work ${apt}/../keyring-work)
  file(REMOVE_RECURSE ${work})
  set(was "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})

  set(name greet-archive-keyring)
  set(root ${work}/deb)
  set(doc ${root}/usr/share/doc/${name})
  file(MAKE_DIRECTORY ${root}/DEBIAN ${root}/usr/share/keyrings
    ${root}/etc/apt/sources.list.d ${doc})
  greet_openpgp_certificate(${gpg} ${key} ${root}${GREET_APT_KEYRING} BINARY)
  file(COPY ${apt}/greet.sources DESTINATION ${root}/etc/apt/sources.list.d)
  # The licence's text as a field goes on: each line indented, a blank one a dot.
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../LICENSES/MIT.txt licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence " ${licence}")
  file(WRITE ${doc}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: greet\n\nFiles: *\nCopyright: 2026 The greet developers\n"
    "License: MIT\n${licence}\n")
  set(sums "")
  foreach(path IN ITEMS ${GREET_APT_KEYRING} etc/apt/sources.list.d/greet.sources
      usr/share/doc/${name}/copyright)
    string(REGEX REPLACE "^/" "" path "${path}")
    file(MD5 ${root}/${path} md5)
    string(APPEND sums "${md5}  ${path}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")
  file(WRITE ${root}/DEBIAN/conffiles "/etc/apt/sources.list.d/greet.sources\n")
  file(WRITE ${root}/DEBIAN/control "Package: ${name}\nVersion: ${version}\n"
    "Architecture: all\nMaintainer: ${maintainer}\nMulti-Arch: foreign\nSection: misc\n"
    "Priority: optional\nDescription: OpenPGP key of greet's apt repository\n"
    " The key that greet's releases are signed with, and the apt source that\n"
    " names it. Installed, it brings each change of the key, a subkey extended\n"
    " or a new one, before anything is signed with it.\n")
  # Fixed modes and times, whatever the builder's umask and clock.
  execute_process(COMMAND find ${root} -type d -exec chmod 0755 {} +
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${root} -type f -exec chmod 0644 {} +
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${root} -exec touch -h -d @${epoch} {} +
    COMMAND_ERROR_IS_FATAL ANY)
  set(pool ${apt}/pool/main/g/${name})
  file(MAKE_DIRECTORY ${pool})
  execute_process(COMMAND dpkg-deb --build --root-owner-group -Zgzip ${root}
      ${pool}/${name}_${version}_all.deb
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "release: dpkg-deb, for ${name}:\n${out}")
  endif()

  find_program(rpmbuild rpmbuild)
  if(NOT rpmbuild)
    message(FATAL_ERROR "release: there is no rpmbuild (Debian: rpm)")
  endif()
  greet_openpgp_certificate(${gpg} ${key} ${work}/key.asc ARMOR)
  file(WRITE ${work}/greet-release.spec "Name: greet-release\nVersion: ${version}\n"
    "Release: 1\nSummary: greet's rpm repository and the key it is signed with\n"
    "License: MIT\nBuildArch: noarch\n\n%description\n"
    "The repository that dnf installs and upgrades greet from, and the key that\n"
    "greet's releases are signed with. Installed, it brings each change of the\n"
    "key, a subkey extended or a new one, before anything is signed with it.\n\n"
    "%install\nmkdir -p %{buildroot}/etc/yum.repos.d %{buildroot}/etc/pki/rpm-gpg\n"
    "install -m 644 ${rpm}/greet.repo %{buildroot}/etc/yum.repos.d/greet.repo\n"
    "install -m 644 ${work}/key.asc %{buildroot}${GREET_RPM_KEY}\n\n"
    "%files\n%defattr(-,root,root,-)\n%config(noreplace) /etc/yum.repos.d/greet.repo\n"
    "${GREET_RPM_KEY}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${rpmbuild} --quiet -bb
      --define "_topdir ${work}/rpmbuild" --define "_rpmdir ${work}"
      --define "_rpmfilename %{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm"
      --define "_buildhost reproducible" --define "use_source_date_epoch_as_buildtime 1"
      --define "clamp_mtime_to_source_date_epoch 1" --define "_build_id_links none"
      ${work}/greet-release.spec
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(package ${work}/greet-release-${version}-1.noarch.rpm)
  if(failed OR NOT EXISTS ${package})
    message(FATAL_ERROR "release: rpmbuild, for greet-release:\n${out}")
  endif()
  greet_rpm_sign(${gpg} ${key} ${time} ${package} signer)
  file(COPY ${package} DESTINATION ${rpm})
  file(REMOVE_RECURSE ${work})
  set(ENV{SOURCE_DATE_EPOCH} "${was}")
endfunction()

cmake_policy(POP)
