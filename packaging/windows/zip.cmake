# SPDX-License-Identifier: GPL-3.0-or-later
# The zip for Windows: `cmake --workflow --preset windows-zip` writes
# build/windows/velota-<version>-windows-x86_64.zip, one folder holding the
# three programs (their C and C++ runtimes and libraries linked in), the
# data in data\, the licence and a README.txt for the player.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(TARGETS velota velota-sim velota-img RUNTIME DESTINATION .)
install(FILES ${velota_data_paths} DESTINATION data)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME velota)
set(CPACK_PACKAGE_VENDOR "the Velota developers")
set(CPACK_PACKAGE_FILE_NAME velota-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
