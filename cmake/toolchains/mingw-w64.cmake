# SPDX-License-Identifier: GPL-3.0-or-later
# Windows on x86-64, built with Debian's mingw-w64 (its POSIX-threads
# flavour, for std::thread), against the libraries scripts/deps.sh windows
# builds from Debian's source packages into VELOTA_WINDOWS_PREFIX. The
# programs the build runs itself (the artwork's painters, the font table's
# maker) and the tests run under Wine (wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(velota_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${velota_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${velota_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${velota_triplet}-windres)

if(NOT VELOTA_WINDOWS_PREFIX)
  get_filename_component(VELOTA_WINDOWS_PREFIX
                         ${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps/prefix ABSOLUTE)
endif()
set(VELOTA_WINDOWS_PREFIX ${VELOTA_WINDOWS_PREFIX} CACHE PATH
    "Where the Windows builds of SDL2, libpng and GoogleTest are")
# The compiler's own libraries and headers (and Debian's zlib for it), then
# those built for the game; programs of the build machine, not of Windows.
set(CMAKE_FIND_ROOT_PATH /usr/${velota_triplet} ${VELOTA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing to install beside the programs: the C and C++ runtimes and the
# threads library are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# pkg-config answers for Windows only, from the libraries built for it.
set(ENV{PKG_CONFIG_LIBDIR} ${VELOTA_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# zlib linked in, not beside the programs as a DLL.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
