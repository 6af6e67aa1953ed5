# SPDX-License-Identifier: GPL-3.0-or-later
# The rules and the services never touch the host: only hosts/ may include SDL or read the wall clock. The check runs before the
# libraries compile, so a stray include fails the build.
add_custom_target(velota_boundary
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_boundary.cmake
  COMMENT "Checking that game, input, assets and platform stay off the host"
  VERBATIM)
