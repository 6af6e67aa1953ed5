# SPDX-License-Identifier: GPL-3.0-or-later
# The order of the layers, in one place: which folder's code may include
# which folder's headers, and what the folders below the hosts may not
# call or include, with the service to use instead. cmake/check_layers.cmake
# checks the tree against it before anything compiles.
#
# A file belongs to the longest folder of VELOTA_LAYERS its path starts
# with; an include "a/b.h" belongs to a folder the same way. Project headers
# are named from the tree's root (#include "platform/display.h"), never
# with "..".

set(VELOTA_LAYERS
    platform input assets game hosts/common hosts/desktop hosts/sim hosts/web
    lib tools art tests bench)

# The folders each may include ("*": any). Below the hosts each layer
# stands only on those before it: platform < input, assets < game <
# hosts/common < each host.
set(VELOTA_MAY_INCLUDE_platform platform)
set(VELOTA_MAY_INCLUDE_input input platform)
set(VELOTA_MAY_INCLUDE_assets assets platform)
set(VELOTA_MAY_INCLUDE_game game assets input platform)
set(VELOTA_MAY_INCLUDE_hosts/common hosts/common game assets input platform)
# The desktop sets the window icon the artwork's painter made at build time
# and writes screenshots through lib/png; the simulator writes its files
# through lib/.
set(VELOTA_MAY_INCLUDE_hosts/desktop hosts/desktop hosts/common game assets input platform lib art)
set(VELOTA_MAY_INCLUDE_hosts/sim hosts/sim hosts/common game assets input platform lib)
set(VELOTA_MAY_INCLUDE_hosts/web hosts/web hosts/common game assets input platform)
# The libraries programs share stand on nothing of the game.
set(VELOTA_MAY_INCLUDE_lib lib)
# The picture tool reads and writes the game's data files with its readers
# and its display's palette; the artwork is painted with the tool's codec.
set(VELOTA_MAY_INCLUDE_tools tools lib assets platform)
set(VELOTA_MAY_INCLUDE_art art tools lib platform)
# Tests and benchmarks reach every part they measure.
set(VELOTA_MAY_INCLUDE_tests *)
set(VELOTA_MAY_INCLUDE_bench *)

# Below the hosts the code runs on whatever machine a host gives it: it
# reads no environment, ends only through Failures, writes nothing itself,
# reads no clock, opens no file and starts no thread.
set(VELOTA_BELOW_HOSTS platform input assets game)

# Calls refused below the hosts: "names => the service to use". A name
# ending in "(" is refused as a call (not as a member, obj.name( or
# p->name(), nor in a // comment); any other name wherever it stands.
set(VELOTA_REFUSED_CALLS
    "getenv( secure_getenv( => settings come from the host: pass them in as options"
    "exit( _Exit( quick_exit( abort( => end through Failures::raise or Failures::end_program (platform/failure.h)"
    "system( popen( fork( => only a host starts other programs"
    "printf( vprintf( puts( fputs( fprintf( putchar( fputc( putc( fwrite( perror( cout cerr clog => the console: Machine::write_output, through Text (platform/text.h) or Failures"
    "time( clock( gettimeofday( clock_gettime( timespec_get( => the clock: Clock (platform/clock.h), fed by Machine::now"
    "rand( srand( => random numbers: Random (platform/random.h)"
    "fopen( freopen( fdopen( opendir( tmpfile( => data files: platform/data_files.h (InputFiles, assets/input_file.h, for the game)")

# Headers refused below the hosts: "regex => the service to use", matched
# against the include's name in its brackets.
set(VELOTA_REFUSED_HEADERS
    "^[<\"](SDL2?/)?SDL => SDL belongs to hosts/desktop"
    "^<(chrono|ctime|time\\.h|sys/time\\.h)> => the clock: Clock (platform/clock.h), fed by Machine::now"
    "^<(thread|mutex|shared_mutex|condition_variable|future|atomic|pthread\\.h)> => one thread: the game waits through Machine::wait"
    "^<(filesystem|fstream|fcntl\\.h|unistd\\.h|dirent\\.h|sys/stat\\.h|termios\\.h)> => data files: platform/data_files.h (InputFiles, assets/input_file.h, for the game)"
    "^<iostream> => the console: Machine::write_output, through Text (platform/text.h) or Failures")

# hosts/common is compiled by every host, the web page's too: no SDL, and
# one thread.
set(VELOTA_REFUSED_HEADERS_hosts/common
    "^[<\"](SDL2?/)?SDL => SDL belongs to hosts/desktop"
    "^<(thread|mutex|shared_mutex|condition_variable|future|atomic|pthread\\.h)> => the web page has one thread: threads stay in hosts/desktop")

# The exceptions, each with its reason: "file header-or-name => why".
set(VELOTA_LAYER_EXCEPTIONS
    "platform/display.cpp <atomic> => picture numbers stay unique whichever thread makes a display")
