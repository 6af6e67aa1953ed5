# SPDX-License-Identifier: GPL-3.0-or-later
# The build's layer check (cmake/check_layers.cmake) run on small trees of
# one file each: it must refuse an include against the order of the layers
# and, below the hosts, the calls and headers that belong to a host, naming
# what to use instead; in code every host compiles, any header but the
# standard library's; anywhere, a system's headers, or a test of which
# system it is, outside its folder; and leave alone what each folder may
# do. CHECK is the check's script, WORK a directory for the trees.
cmake_minimum_required(VERSION 3.25)
# expected|file|line|words the refusal must say (SEMI stands for a semicolon,
# which would split the list)
set(cases
  # The order of the layers.
  "fail|platform/display.cpp|#include \"game/game.h\"|platform/ may include only platform"
  "fail|game/rules.cpp|#include \"hosts/sim/driver.h\"|game/ may include only game, assets, input, platform"
  "fail|game/rules.h|#include \"hosts/common/system.h\"|game/ may include only"
  "fail|input/keys.cpp|#include \"game/game.h\"|input/ may include only input, platform"
  "fail|assets/reader.cpp|#include \"input/keyboard.h\"|assets/ may include only"
  "fail|hosts/common/keys.h|#include \"hosts/desktop/key_queue.h\"|hosts/common/ may include only"
  "fail|hosts/web/page.cpp|#include \"hosts/desktop/key_queue.h\"|hosts/web/ may include only"
  "fail|lib/png/png_io.cpp|#include \"platform/display.h\"|lib/ may include only lib"
  "fail|game/rules.cpp|#include \"../platform/display.h\"|without .."
  "fail|game/rules.cpp|#include \"display.h\"|from the tree's root"
  "pass|game/rules.cpp|#include \"assets/input_file.h\"|"
  "pass|hosts/common/system.h|#include \"game/main_program.h\"|"
  "pass|hosts/desktop/app.cpp|#include \"art/icon.h\"|"
  "pass|hosts/sim/main.cpp|#include \"lib/png/png_io.h\"|"
  "pass|tests/game/rules_test.cpp|#include \"hosts/desktop/key_queue.h\"|"
  "pass|tests/game/rules_test.cpp|#include \"support/child_process.h\"|"
  "pass|bench/frames.cpp|#include \"tests/support/game_data.h\"|"
  # Calls below the hosts.
  "fail|game/rules.cpp|  const char* home = std::getenv(\"HOME\")SEMI|settings come from the host"
  "fail|game/rules.cpp|if (getenv (\"X\")) returnSEMI|settings come from the host"
  "fail|game/rules.cpp|  std::exit(1)SEMI|Failures::raise or Failures::end_program"
  "fail|platform/tone.cpp|  abort()SEMI|Failures::raise"
  "fail|game/rules.cpp|  std::system(\"ls\")SEMI|only a host starts other programs"
  "fail|game/rules.cpp|  std::puts(\"won\")SEMI|Machine::write_output"
  "fail|platform/text.cpp|  std::fprintf(stderr, \"%d\", n)SEMI|Machine::write_output"
  "fail|game/rules.cpp|  std::cout << scoreSEMI|Machine::write_output"
  "fail|input/keys.cpp|  const auto t = std::time(nullptr)SEMI|Clock (platform/clock.h)"
  "fail|game/rules.cpp|  int r = rand() % 17SEMI|Random (platform/random.h)"
  "fail|assets/reader.cpp|  FILE* f = fopen(name, \"rb\")|platform/data_files.h"
  "fail|platform/text.cpp|auto* f = std::fopen (name, \"rb\")|platform/data_files.h"
  "pass|platform/text.cpp|  std::snprintf(digits, sizeof digits, \"%04X\", value)SEMI|"
  "pass|game/rules.cpp|  services_.clock.time()SEMI failures->exit()SEMI|"
  "pass|game/rules.cpp|  // not std::getenv(\"HOME\"): the host passes it in|"
  "pass|assets/reader.cpp|int my_fopen_count(int)|"
  "pass|hosts/common/data_directory.cpp|  const char* named = std::getenv(\"VELOTA_DATA\")SEMI|"
  "pass|hosts/desktop/main.cpp|  std::cerr << line << std::endlSEMI|"
  # Headers below the hosts, and in the part every host compiles.
  "pass|game/rules.cpp|#include <vector>|"
  "fail|game/rules.cpp|#include <filesystem>|platform/data_files.h"
  "fail|assets/reader.cpp|#include <fcntl.h>|platform/data_files.h"
  "fail|assets/reader.h|  #  include <fstream>|platform/data_files.h"
  "fail|platform/display.cpp|#include <sys/stat.h>|platform/data_files.h"
  "fail|input/keys.cpp|#include <chrono>|Clock (platform/clock.h)"
  "fail|game/rules.cpp|#include <iostream>|Machine::write_output"
  "fail|game/rules.cpp|#include <SDL.h>|SDL belongs to hosts/desktop"
  "fail|platform/tone.cpp|#include <thread>|one thread"
  "fail|platform/tone.cpp|#include <atomic>|one thread"
  "pass|platform/display.cpp|#include <atomic>|"
  "pass|hosts/desktop/machine.cpp|#include <SDL.h>|"
  "fail|hosts/common/files.cpp|#include <unistd.h>|a header of posix: only in a folder of that system (posix/, linux/)"
  "fail|hosts/common/files.cpp|#include <fcntl.h>|a header of crt: only in a folder of that system (posix/, linux/, windows/)"
  "pass|hosts/common/posix/files.cpp|#include <fcntl.h>|"
  "pass|hosts/common/files.cpp|auto* f = std::fopen(name, \"rb\")|"
  "pass|hosts/common/frame.cpp|#include <vector>|"
  "fail|hosts/common/keys.cpp|#include <mutex>|the web page has one thread"
  "fail|hosts/common/keys.h|#include <SDL.h>|SDL belongs to hosts/desktop"
  "pass|hosts/sim/main.cpp|#include <filesystem>|"
  "fail|game/rules.cpp|#include <random>|Random (platform/random.h)"
  "fail|platform/failure.cpp|#include <csignal>|signals and jumps belong to a host"
  # Only the standard library's headers in code every host compiles; a
  # system's headers only in its folder, wherever that is.
  "pass|platform/display.cpp|#include <cstdint>|"
  "pass|hosts/common/frame.h|#include <string.h>|"
  "fail|platform/display.cpp|#include <png.h>|not of the C or C++ standard library"
  "fail|hosts/common/frame.cpp|#include <zlib.h>|not of the C or C++ standard library"
  "fail|game/rules.cpp|#include <windows.h>|a header of windows: only in a folder of that system (windows/)"
  "fail|hosts/common/frame.cpp|#include <X11/Xlib.h>|a header of linux"
  "fail|hosts/common/keys.cpp|#include <emscripten.h>|a header of web"
  "fail|hosts/desktop/presenter.cpp|#include <X11/Xlib.h>|a header of linux: only in a folder of that system (linux/)"
  "fail|hosts/desktop/sound.cpp|#include <pipewire/pipewire.h>|a header of linux"
  "fail|hosts/desktop/paths.cpp|#include <windows.h>|a header of windows"
  "fail|hosts/desktop/windows/paths.cpp|#include <unistd.h>|a header of posix"
  "fail|hosts/desktop/linux/paths.cpp|#include <shlobj.h>|a header of windows"
  "fail|lib/files/new_file.cpp|#include <sys/mman.h>|a header of posix"
  "fail|tools/img/picture_file.cpp|#include <io.h>|a header of windows"
  "pass|hosts/desktop/linux/x11_window_loss.cpp|#include <X11/Xlib.h>|"
  # The desktop's portable files, whose systems' parts stand in linux/ and
  # windows/: a system's header put back into one is refused.
  "fail|hosts/desktop/key_queue.cpp|#include <sys/prctl.h>|a header of posix: only in a folder of that system (posix/, linux/)"
  "fail|hosts/desktop/desktop_app.cpp|#include <pthread.h>|a header of posix"
  "fail|hosts/desktop/window_area.cpp|#include <X11/Xlib.h>|a header of linux"
  "fail|hosts/desktop/speaker_output.cpp|#include <pulse/pulseaudio.h>|a header of linux"
  "pass|hosts/desktop/linux/this_thread.cpp|#include <sys/prctl.h>|"
  "pass|hosts/desktop/linux/pipewire_sound_device.cpp|#include <spa/param/audio/format-utils.h>|"
  "pass|hosts/desktop/windows/this_thread.cpp|#include <windows.h>|"
  # Nor, outside a system's folder, a preprocessor test of which system it is.
  "fail|hosts/desktop/key_queue.cpp|#if defined(__linux__)|a test of the system"
  "fail|hosts/common/data_directory.cpp|#ifdef _WIN32|a test of the system"
  "fail|lib/files/open_file.cpp|  #  ifndef _WIN32|a test of the system"
  "fail|game/rules.cpp|#elif !defined(__EMSCRIPTEN__) && 1|a test of the system"
  "pass|hosts/desktop/sound_choice.cpp|#ifdef VELOTA_HAVE_PIPEWIRE|"
  "pass|hosts/desktop/icon.cpp|#ifdef VELOTA_WIN32_ICON|"
  "pass|hosts/desktop/linux/start.cpp|#if defined(__linux__)|"
  "pass|tests/support/child_process.cpp|#ifdef _WIN32|"
  "pass|hosts/desktop/linux/signals.cpp|#include <pthread.h>|"
  "pass|hosts/desktop/windows/paths.cpp|#include <shlobj.h>|"
  "pass|lib/files/posix/output_file.cpp|#include <sys/stat.h>|"
  "pass|lib/files/windows/output_file.cpp|#include <windows.h>|"
  "pass|lib/files/windows/output_file.cpp|#include <fcntl.h>|"
  "fail|lib/files/windows/output_file.cpp|#include <unistd.h>|a header of posix"
  "pass|hosts/common/replay_file.cpp|#include \"lib/files/open_file.h\"|"
  "fail|hosts/common/replay_file.cpp|#include \"lib/png/png_io.h\"|hosts/common/ may include only"
  "pass|hosts/web/page_bridge.cpp|#include <emscripten.h>|"
  "pass|hosts/desktop/presenter.cpp|#include <SDL.h>|"
  "pass|lib/png/png_io.cpp|#include <png.h>|"
  "pass|tests/support/child_process.cpp|#include <unistd.h>|")
set(failures "")
set(n 0)
foreach(c IN LISTS cases)
  string(REGEX MATCH "^([a-z]+)[|]([^|]+)[|](.*)[|]([^|]*)$" _ "${c}")
  set(expected "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  string(REPLACE "SEMI" ";" line "${CMAKE_MATCH_3}")
  set(words "${CMAKE_MATCH_4}")
  math(EXPR n "${n} + 1")
  set(root ${WORK}/tree${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE said)
  if(result EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  if(NOT got STREQUAL expected)
    string(APPEND failures "  ${file}: '${line}' should ${expected} the check, does ${got}\n")
  elseif(words AND NOT said MATCHES "refused|may include|name the header|a header of|standard library|a test of the system")
    string(APPEND failures "  ${file}: '${line}' failed for another reason: ${said}\n")
  elseif(words)
    string(FIND "${said}" "${words}" at)
    if(at EQUAL -1)
      string(APPEND failures "  ${file}: '${line}': the refusal does not say '${words}': ${said}\n")
    endif()
  endif()
endforeach()
# And the tree itself keeps its layers.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SOURCE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT result EQUAL 0)
  string(APPEND failures "  the tree: ${said}\n")
endif()
if(failures)
  message(FATAL_ERROR "the layer check is wrong:\n${failures}")
endif()
message(STATUS "${n} cases")
