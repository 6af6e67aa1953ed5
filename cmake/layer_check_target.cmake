# SPDX-License-Identifier: GPL-3.0-or-later
# The order of the layers (cmake/layers.cmake), checked before the libraries
# compile, so a stray include or call fails the build at once.
add_custom_target(velota_layers
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking the order of the layers"
  VERBATIM)
