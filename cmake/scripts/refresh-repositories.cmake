# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
# The publisher's refresh of a release folder's repositories, between
# releases, on a schedule of their own (daily, say), with the key that
# signs releases now (and GREET_RETIRING_KEY while the signing subkey
# changes, as the release step has it):
#   GREET_SIGNING_KEY=<subkey>! cmake -DRELEASE=DIR -P cmake/scripts/refresh-repositories.cmake
# signs apt's Release again, dated now and valid for GREET_VALID_DAYS, and
# repomd.xml. apt refuses a Release past its Valid-Until, so a mirror that
# stops passing on new releases is noticed within that time; without a
# refresh, users would be refused once it has passed.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/repositories.cmake)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source)
cmake_path(GET source PARENT_PATH source)

if(DEFINED RELEASE)
  file(REAL_PATH "${RELEASE}" RELEASE)
endif()
if(NOT DEFINED RELEASE OR NOT IS_DIRECTORY "${RELEASE}/apt/dists/stable"
    OR NOT IS_DIRECTORY "${RELEASE}/rpm/repodata")
  message(FATAL_ERROR "usage: GREET_SIGNING_KEY=<key> cmake -DRELEASE=DIR "
    "-P refresh-repositories.cmake, DIR a release folder with apt/ and rpm/")
endif()
# Now, not a release's time.
unset(ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP now "%s" UTC)
find_program(gpg gpg)
greet_signing_key("${gpg}" ${now} key time)
if(key STREQUAL "")
  message(FATAL_ERROR "refresh: GREET_SIGNING_KEY is not set: there is nothing to sign with")
endif()
greet_anchored_key("${gpg}" "${key}" ${source})
greet_signers_kept("${gpg}" "${key}" ${RELEASE}/apt/dists/stable/InRelease)
greet_retiring_key("${gpg}" ${key} retiring)
greet_sign_metadata(${RELEASE} ${now} ${gpg} ${key} ${time})
file(STRINGS ${RELEASE}/apt/dists/stable/Release dates REGEX "^(Date|Valid-Until): ")
list(JOIN dates ", " dates)
set(keys ${key} ${retiring})
list(JOIN keys " and " keys)
message(STATUS "refresh: ${RELEASE}: ${dates}, signed by ${keys}")
