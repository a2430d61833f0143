#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# Builds NSIS from Debian's source package of it, as unstable has it, and
# installs makensis, both targets' stubs and plug-ins, and the headers and
# pages the installer includes under PREFIX (/usr/local unless given), with
# the package's .dsc as NSISDIR/nsis.dsc, which the SBOMs and the release's
# provenance name it by.
#
#	win/build-nsis.sh [PREFIX]
#
# Debian 12's nsis 3.08 lacks the fixes of 3.11 and 3.12 for a setup run
# as SYSTEM (its plug-ins folder, and the Low temp folder): the release
# takes none older than win/installer.cmake says. apt fetches the source with lists of its own, so that the
# machine's sources and lists stay as they are, and checks it against
# Debian's archive keys, as it checks every package. The build needs scons
# and both mingw-w64 compilers.
set -euo pipefail
prefix=${1:-/usr/local}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "deb-src http://deb.debian.org/debian sid main" >"$work/sources.list"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
apt=(apt-get -qq -o "Dir::Etc::sourcelist=$work/sources.list" -o Dir::Etc::sourceparts=/nonexistent
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Dir::Cache::pkgcache=
  -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
"${apt[@]}" update
(cd "$work" && "${apt[@]}" source --download-only nsis)
dsc=$(echo "$work"/nsis_*.dsc)
dpkg-source --no-copy -x "$dsc" "$work/src" >/dev/null

version=$(sed -n 's/^Version: //p' "$dsc")
upstream=${version%-*}
upstream=${upstream#*:}
# As debian/rules gives the version: makensis -VERSION prints it.
IFS=.+~ read -r major minor revision _ <<<"$upstream"
common=(-Q -j "$(nproc)" "VERSION=$upstream" "VER_MAJOR=$major" "VER_MINOR=$minor"
  "VER_REVISION=${revision:-0}" "PREFIX=$prefix" "PREFIX_CONF=$prefix/etc" UNICODE=yes STRIP_CP=no
  "SKIPUTILS=Library/RegTool,MakeLangId,Makensisw,NSIS Menu,SubStart,VPatch/Source/GenPat,zip2exe"
  SKIPDOC=all SKIPMISC=VPatch)
cd "$work/src"
scons "${common[@]}" XGCC_W32_PREFIX=i686-w64-mingw32- TARGET_ARCH=x86 \
  install-compiler install-stubs install-plugins install-utils install-data >"$work/x86.log" 2>&1 ||
  { cat "$work/x86.log"; exit 1; }
scons "${common[@]}" XGCC_W32_PREFIX=x86_64-w64-mingw32- TARGET_ARCH=amd64 \
  install-stubs install-plugins >"$work/amd64.log" 2>&1 ||
  { cat "$work/amd64.log"; exit 1; }
install -m 644 "$dsc" "$prefix/share/nsis/nsis.dsc"
"$prefix/bin/makensis" -VERSION
echo " from Debian's nsis $version, in $prefix"
