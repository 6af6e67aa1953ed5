# Fails when host-only headers appear outside platform/backends/ and app/.
set(forbidden "SDL|backends/|<chrono>|<ctime>|<time\\.h>|<sys/time\\.h>|<thread>|<unistd\\.h>|<termios\\.h>")
file(GLOB_RECURSE sources
  ${ROOT}/game/*.h ${ROOT}/game/*.cpp
  ${ROOT}/input/*.h ${ROOT}/input/*.cpp
  ${ROOT}/assets/*.h ${ROOT}/assets/*.cpp
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
set(bad "")
foreach(f IN LISTS sources)
  if(f MATCHES "/platform/backends/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${forbidden}")
      string(APPEND bad "  ${f}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "host code outside the backends:\n${bad}")
endif()
