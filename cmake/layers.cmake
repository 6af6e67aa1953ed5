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
    lib lib/files tools art tests bench)

# The folders each may include ("*": any). Below the hosts each layer
# stands only on those before it: platform < input, assets < game <
# hosts/common < each host.
set(VELOTA_MAY_INCLUDE_platform platform)
set(VELOTA_MAY_INCLUDE_input input platform)
set(VELOTA_MAY_INCLUDE_assets assets platform)
set(VELOTA_MAY_INCLUDE_game game assets input platform)
# A directory's data files and the replays kept are opened through lib/files,
# by their paths as each system names them.
set(VELOTA_MAY_INCLUDE_hosts/common hosts/common game assets input platform lib/files)
# The desktop sets the window icon the artwork's painter made at build time
# and writes screenshots through lib/png; it makes a replay's video on the
# simulated machine, through the simulator's own driver; the simulator
# writes its files (and videos) through lib/.
set(VELOTA_MAY_INCLUDE_hosts/desktop hosts/desktop hosts/sim hosts/common game assets input platform
    lib lib/files art)
set(VELOTA_MAY_INCLUDE_hosts/sim hosts/sim hosts/common game assets input platform lib lib/files)
set(VELOTA_MAY_INCLUDE_hosts/web hosts/web hosts/common game assets input platform)
# The libraries programs share (output files, PNG, video) stand on nothing
# of the game.
set(VELOTA_MAY_INCLUDE_lib lib lib/files)
set(VELOTA_MAY_INCLUDE_lib/files lib/files)
# The picture tool reads and writes the game's data files with its readers
# and its display's palette; the artwork is painted with the tool's codec.
set(VELOTA_MAY_INCLUDE_tools tools lib lib/files assets platform)
set(VELOTA_MAY_INCLUDE_art art tools lib lib/files platform)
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
    "^<iostream> => the console: Machine::write_output, through Text (platform/text.h) or Failures"
    "^<random> => random numbers: Random (platform/random.h)"
    "^<(csignal|signal\\.h|csetjmp|setjmp\\.h)> => signals and jumps belong to a host: the game ends through Failures")

# The headers of the C and C++ standard library (C++20, and C's own): the
# only ones outside the tree that code every host compiles (below the hosts
# and hosts/common) may include, less those refused above.
set(VELOTA_STANDARD_HEADERS
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
    cwctype deque exception execution filesystem format forward_list fstream functional future
    initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
    memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
    regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
    stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version
    assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
    math.h setjmp.h signal.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
    string.h time.h uchar.h wchar.h wctype.h)

# A system's own headers: "system regex", matched against the include's
# name in its brackets. They stand only in a folder of that system
# (VELOTA_SYSTEM_FOLDERS_<system>: a folder of the path so named, e.g.
# hosts/desktop/linux/), so that a new system adds a folder beside the
# others and the code every system shares names none of them. Tests and
# benchmarks are exempt.
set(VELOTA_SYSTEM_HEADERS
    "crt ^<(fcntl|sys/stat|sys/types)\\.h>"
    "posix ^<(unistd|fcntl|poll|termios|dirent|pthread|spawn|dlfcn|pwd|grp|syslog)\\.h>"
    "posix ^<(sys|arpa|netinet)/"
    "linux ^<(X11|pipewire|spa|pulse|linux|xkbcommon|wayland-[a-z-]+)[/.]"
    "windows ^<(windows|winbase|winuser|wincon|winnls|shlobj|shellapi|knownfolders|objbase|combaseapi|io|direct|process|versionhelpers|xinput|mmsystem|dbghelp)\\.h>"
    "web ^<emscripten[/.]")
# Linux is a POSIX system; the web page is a system of its own; Windows' C
# runtime has a few of POSIX's headers too.
set(VELOTA_SYSTEM_FOLDERS_crt posix linux windows)
set(VELOTA_SYSTEM_FOLDERS_posix posix linux)
set(VELOTA_SYSTEM_FOLDERS_linux linux)
set(VELOTA_SYSTEM_FOLDERS_windows windows)
set(VELOTA_SYSTEM_FOLDERS_web web)
# The compilers' names of the systems, which a preprocessor test outside a
# system's folder may not ask for: what differs goes in each system's part.
set(VELOTA_SYSTEM_MACROS
    _WIN32 _WIN64 __CYGWIN__ __MINGW32__ __MINGW64__ _MSC_VER __linux__ __gnu_linux__ __unix__
    __APPLE__ __FreeBSD__ __EMSCRIPTEN__)

# hosts/common is compiled by every host, the web page's too: no SDL, and
# one thread.
set(VELOTA_REFUSED_HEADERS_hosts/common
    "^[<\"](SDL2?/)?SDL => SDL belongs to hosts/desktop"
    "^<(thread|mutex|shared_mutex|condition_variable|future|atomic|pthread\\.h)> => the web page has one thread: threads stay in hosts/desktop")

# The exceptions, each with its reason: "file header-or-name => why".
set(VELOTA_LAYER_EXCEPTIONS
    "platform/display.cpp <atomic> => picture numbers stay unique whichever thread makes a display"
    "platform/image_buffer.cpp <emmintrin.h> => the processor's own blends where the compiler has them (SSE2), with a portable loop beside")
