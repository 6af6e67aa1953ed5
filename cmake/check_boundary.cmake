# Fails when host-only headers appear outside platform/backends/ and app/,
# or when the hosts' shared part (platform/backends/shared/) takes on what a
# single-threaded host without SDL cannot compile.
set(forbidden "SDL|backends/|<chrono>|<ctime>|<time\\.h>|<sys/time\\.h>|<thread>|<unistd\\.h>|<termios\\.h>")
set(forbidden_in_shared "SDL|backends/sdl/|backends/sim/|<thread>|<mutex>|<shared_mutex>|<condition_variable>|<future>|<atomic>|<pthread\\.h>")
file(GLOB_RECURSE sources
  ${ROOT}/game/*.h ${ROOT}/game/*.cpp
  ${ROOT}/input/*.h ${ROOT}/input/*.cpp
  ${ROOT}/assets/*.h ${ROOT}/assets/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
set(bad "")
foreach(f IN LISTS sources)
  if(f MATCHES "/platform/backends/shared/")
    set(rule "${forbidden_in_shared}")
  elseif(f MATCHES "/platform/backends/")
    continue()
  else()
    set(rule "${forbidden}")
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${rule}")
      string(APPEND bad "  ${f}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "host code outside the backends:\n${bad}")
endif()
