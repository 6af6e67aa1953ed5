# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when host-only code appears outside hosts/: SDL,
# the wall clock, threads, the file system (files are the machine's data
# files), or a call that opens a file; or when the hosts' shared part
# (hosts/common/) takes on what a single-threaded host without
# SDL cannot compile. ROOT names the tree to check.
set(forbidden_headers "SDL|hosts/|<chrono>|<ctime>|<time\\.h>|<sys/time\\.h>|<thread>|<unistd\\.h>|<termios\\.h>|<fcntl\\.h>|<filesystem>|<fstream>|<dirent\\.h>|<sys/stat\\.h>")
set(forbidden_calls "(^|[^A-Za-z0-9_])(fopen|freopen|fdopen|opendir)[ \t]*\\(")
set(forbidden_in_shared "SDL|hosts/desktop/|hosts/sim/|hosts/web/|<thread>|<mutex>|<shared_mutex>|<condition_variable>|<future>|<atomic>|<pthread\\.h>")
file(GLOB_RECURSE sources
  ${ROOT}/game/*.h ${ROOT}/game/*.cpp
  ${ROOT}/input/*.h ${ROOT}/input/*.cpp
  ${ROOT}/assets/*.h ${ROOT}/assets/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
  ${ROOT}/hosts/common/*.h ${ROOT}/hosts/common/*.cpp)
set(bad "")
foreach(f IN LISTS sources)
  if(f MATCHES "/hosts/common/")
    set(headers "${forbidden_in_shared}")
    set(calls "")
  else()
    set(headers "${forbidden_headers}")
    set(calls "${forbidden_calls}")
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${headers}")
      string(APPEND bad "  ${f}: ${line}\n")
    endif()
  endforeach()
  if(calls)
    file(STRINGS ${f} lines REGEX "${calls}")
    foreach(line IN LISTS lines)
      string(APPEND bad "  ${f}: ${line}\n")
    endforeach()
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "host code outside the backends:\n${bad}")
endif()
