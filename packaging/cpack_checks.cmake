# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it packages: a Debian package whose dependencies
# cannot be worked out is no package. Without dpkg-shlibdeps CPack would
# only warn and write one with no Depends at all.
if(CPACK_GENERATOR STREQUAL "DEB")
  cmake_policy(SET CMP0109 NEW)  # a program is what may be run, as for CPack's own look
  find_program(velota_shlibdeps dpkg-shlibdeps)
  if(NOT velota_shlibdeps)
    message(FATAL_ERROR "velota: dpkg-shlibdeps is missing, so the package's dependencies "
                        "cannot be found; install dpkg-dev (scripts/deps.sh deb)")
  endif()
endif()
