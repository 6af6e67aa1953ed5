# The build's boundary check (cmake/check_boundary.cmake) run on small trees
# of one file each: it must refuse host code in the rules and the services,
# and leave the hosts and the programs alone. CHECK is the check's script,
# WORK a directory for the trees.
cmake_minimum_required(VERSION 3.25)
set(cases
  "pass|game/rules.cpp|#include <vector>"
  "fail|game/rules.cpp|#include <filesystem>"
  "fail|assets/reader.cpp|#include <fcntl.h>"
  "fail|assets/reader.h|  #  include <fstream>"
  "fail|platform/display.cpp|#include <sys/stat.h>"
  "fail|input/keys.cpp|#include <chrono>"
  "fail|assets/reader.cpp|  FILE* f = fopen(name, \"rb\")"
  "fail|platform/text.cpp|auto* f = std::fopen (name, \"rb\")"
  "pass|assets/reader.cpp|int my_fopen_count(int)"
  "pass|hosts/desktop/machine.cpp|#include <SDL.h>"
  "pass|hosts/common/files.cpp|#include <fcntl.h>"
  "pass|hosts/common/files.cpp|auto* f = std::fopen(name, \"rb\")"
  "pass|hosts/common/frame.cpp|#include <vector>"
  "fail|hosts/common/keys.cpp|#include <mutex>"
  "fail|hosts/common/keys.h|#include <SDL.h>"
  "fail|hosts/common/keys.h|#include \"hosts/desktop/key_queue.h\""
  "pass|hosts/sim/main.cpp|#include <filesystem>")
set(failures "")
set(n 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 expected)
  list(GET parts 1 file)
  list(GET parts 2 line)
  math(EXPR n "${n} + 1")
  set(root ${WORK}/tree${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "  ${file}: '${line}' should ${expected} the check, does ${got}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the boundary check is wrong:\n${failures}")
endif()
message(STATUS "${n} cases")
