// Drives a program through the X server as a player would and times it from
// outside: start-up to the first drawn pixels of its window (the first
// moment any pixel of it that is not black is on screen, learnt from the X
// server's word of what was drawn and when: bench/desktop/first_pixels.h), its CPU share
// and resident size while it stands, and, for the game, key press (injected
// through XTEST, as xdotool does) to the first frame that shows it, seen by
// polling the window's pixels, and to the tone it sounds, heard in a
// recording of the PulseAudio sink it plays to.
//
// velota-latency-probe [--seconds S] [--presses N] [--play S] [--monitor SOURCE]
//                      [--end int|term] [--server PID]... [--xserver PID]
//                      -- PROGRAM ARGS...
// Without --presses only start-up, CPU and resident size are measured. With
// --server, the sound server's processes' CPU share over the same time too.
// With --play, the program is played for that long after it stood, as a
// player plays with the X server's auto-repeat on: keys held 2.5 s at a
// time, walking right, jumping, walking left, throwing; its CPU share, each
// thread's, and with --xserver the X server's CPU that it added to the
// server's own idle share (measured before the program starts).
// One line of figures on standard output, "name value" pairs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop/first_pixels.h"
#include "bench/desktop/sound_recording.h"

namespace velota::bench {
namespace {

using namespace std::chrono_literals;

double ms_between(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of every thread of a process so far, in nanoseconds.
double cpu_ns(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Windows come and go while a program starts (one made to try a renderer,
// say): a request about one that is gone is no reason to stop.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct Options {
  double seconds = 10;
  int presses = 0;
  std::string monitor = "bench.monitor";
  int end_signal = SIGINT;
  std::vector<char*> command;
  std::vector<pid_t> servers;  // the sound server's processes
  double play_seconds = 0;
  pid_t x_server = 0;
};

// The window in `top` (itself, or under a window manager's frame) that says
// it is the process's (_NET_WM_PID): the one that takes the keyboard.
Window client_window(Display* x, Window top, pid_t pid) {
  const Atom property = XInternAtom(x, "_NET_WM_PID", True);
  std::vector<Window> todo = {top};
  while (property != None && !todo.empty()) {
    const Window w = todo.back();
    todo.pop_back();
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      const bool ours = format == 32 && items == 1 &&
                        static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      XFree(data);
      if (ours) return w;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
      todo.insert(todo.end(), children, children + count);
      XFree(children);
    }
  }
  return top;
}

// CPU time of each thread of a process so far, by thread name (numbered
// threads of one pool together), in nanoseconds.
std::map<std::string, double> thread_cpu_ns(pid_t pid) {
  std::map<std::string, double> threads;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream comm(task.path() / "comm"), stat(task.path() / "schedstat");
    std::string name;
    double ns = 0;
    if (!std::getline(comm, name) || !(stat >> ns)) continue;
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    threads[name] += ns;
  }
  return threads;
}

// CPU share of a process, its threads' and the X server's added share, over
// a stretch of wall time.
class CpuWatch {
 public:
  CpuWatch(pid_t pid, pid_t x_server)
      : pid_(pid),
        x_server_(x_server),
        threads_(thread_cpu_ns(pid)),
        all_(cpu_ns(pid)),
        x_(x_server ? cpu_ns(x_server) : 0),
        from_(SteadyClock::now()) {}
  // "<prefix>cpu_percent P <prefix>x_added_percent X <prefix>with_x_percent P+X
  // <prefix>thread_<name>_percent T ..."; the X figures only with an X
  // server, whose idle share is `x_idle`.
  void print(const char* prefix, double x_idle) const {
    const double wall =
        std::chrono::duration<double, std::nano>(SteadyClock::now() - from_).count();
    const double cpu = 100.0 * (cpu_ns(pid_) - all_) / wall;
    std::printf(" %scpu_percent %.3f", prefix, cpu);
    if (x_server_) {
      const double added = 100.0 * (cpu_ns(x_server_) - x_) / wall - x_idle;
      std::printf(" %sx_added_percent %.3f %swith_x_percent %.3f", prefix, added, prefix,
                  cpu + added);
    }
    for (const auto& [name, ns] : thread_cpu_ns(pid_)) {
      const auto before = threads_.find(name);
      const double used = ns - (before == threads_.end() ? 0.0 : before->second);
      if (used > 0)
        std::printf(" %sthread_%s_percent %.3f", prefix, name.c_str(), 100.0 * used / wall);
    }
  }

 private:
  pid_t pid_, x_server_;
  std::map<std::string, double> threads_;
  double all_, x_;
  SteadyClock::time_point from_;
};

double cpu_ns(const std::vector<pid_t>& pids) {
  double total = 0;
  for (const pid_t pid : pids) total += cpu_ns(pid);
  return total;
}

// Where a rectangle of the 640x350 page lies in the window: the page is
// shown at 4:3, as large as the window allows, centred.
struct PageRect {
  int left, top, width, height;
};
PageRect page_rect(Display* x, Window w, int px, int py, int pw, int ph) {
  XWindowAttributes a{};
  XGetWindowAttributes(x, w, &a);
  double shown_w = a.width, shown_h = a.width * 3.0 / 4.0;
  if (shown_h > a.height) {
    shown_h = a.height;
    shown_w = a.height * 4.0 / 3.0;
  }
  const double left = (a.width - shown_w) / 2, top = (a.height - shown_h) / 2;
  const double sx = shown_w / 640.0, sy = shown_h / 350.0;
  return {static_cast<int>(left + px * sx), static_cast<int>(top + py * sy),
          static_cast<int>(pw * sx), static_cast<int>(ph * sy)};
}

void print_summary(const char* name, std::vector<double> values) {
  if (values.empty()) {
    std::printf(" %s_median - %s_count 0", name, name);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf(" %s_median %.2f %s_min %.2f %s_max %.2f %s_count %zu", name,
              values[values.size() / 2], name, values.front(), name, values.back(), name,
              values.size());
}

int probe(const Options& options) {
  XSetErrorHandler(ignore_x_error);
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) {
    std::fprintf(stderr, "velota-latency-probe: no X display\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "velota-latency-probe: the X server has no XTEST\n");
    return 1;
  }
  std::unique_ptr<SoundRecording> recording;

  FirstPixels first_pixels(x);
  if (!first_pixels.usable()) {
    std::fprintf(stderr, "velota-latency-probe: the X server has no DAMAGE\n");
    return 1;
  }
  // The X server's own share, before the program is there.
  double x_idle = 0;
  if (options.x_server) {
    const double before = cpu_ns(options.x_server);
    const SteadyClock::time_point from = SteadyClock::now();
    std::this_thread::sleep_for(3s);
    x_idle = 100.0 * (cpu_ns(options.x_server) - before) /
             std::chrono::duration<double, std::nano>(SteadyClock::now() - from).count();
  }
  const SteadyClock::time_point started = SteadyClock::now();
  const pid_t child = fork();
  if (child == 0) {
    // Its output is not ours to pass on (its standard error is: what it
    // says of its sound output), and it goes when the probe goes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execvp(options.command[0], options.command.data());
    _exit(127);
  }
  const auto child_alive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };

  // Start-up: the first pixel of its window that is not black.
  const std::optional<SteadyClock::time_point> drawn = first_pixels.wait(child, started + 20s);
  const std::optional<Window> window = first_pixels.window();
  if (!drawn) {
    std::fprintf(stderr, "velota-latency-probe: nothing drawn within 20 s\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
  }
  std::printf("startup_ms %.2f", ms_between(started, *drawn));

  // Standing: CPU share and resident size.
  std::this_thread::sleep_for(2s);
  const CpuWatch standing(child, options.x_server);
  const double cpu_before = cpu_ns(child);
  const double server_before = cpu_ns(options.servers);
  const SteadyClock::time_point cpu_from = SteadyClock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  const double cpu_after = cpu_ns(child);
  const double server_after = cpu_ns(options.servers);
  const double wall_ns =
      std::chrono::duration<double, std::nano>(SteadyClock::now() - cpu_from).count();
  std::printf(" cpu_percent %.3f rss_kib %ld", 100.0 * (cpu_after - cpu_before) / wall_ns,
              resident_kib(child));
  if (!options.servers.empty()) {
    std::printf(" server_cpu_percent %.3f", 100.0 * (server_after - server_before) / wall_ns);
  }
  if (options.x_server) std::printf(" x_idle_percent %.3f", x_idle);
  standing.print("standing_", x_idle);

  // Keys: Alt throws a fire bomb, which shows right of the player in the
  // frame that reads the key and sounds three falling tones, 82 ms together,
  // far longer than a footstep.
  std::vector<double> to_frame, to_tone;
  // Recorded only now: the recorder is a client of the sound server too,
  // whose CPU it would add to the program's standing figures.
  if (options.presses > 0) {
    recording = std::make_unique<SoundRecording>(options.monitor);
    std::this_thread::sleep_for(500ms);
  }
  if (options.presses > 0) {
    XWarpPointer(x, None, *window, 0, 0, 0, 0, 20, 20);
    XSetInputFocus(x, *window, RevertToParent, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(500ms);
    const KeyCode alt = XKeysymToKeycode(x, XK_Alt_L);
    const PageRect r = page_rect(x, *window, 140, 176, 60, 36);
    std::vector<SteadyClock::time_point> presses;
    std::minstd_rand jitter(14);
    for (int i = 0; i < options.presses && child_alive(); ++i) {
      // Wait for the spot to stand still: no taxi or earlier bomb in it.
      std::vector<char> still = grab(x, *window, r.left, r.top, r.width, r.height);
      for (int tries = 0; tries < 40; ++tries) {
        std::this_thread::sleep_for(300ms);
        std::vector<char> again = grab(x, *window, r.left, r.top, r.width, r.height);
        if (again == still) break;
        still = std::move(again);
      }
      XTestFakeKeyEvent(x, alt, True, CurrentTime);
      XSync(x, False);
      const SteadyClock::time_point pressed = SteadyClock::now();
      presses.push_back(pressed);
      std::optional<SteadyClock::time_point> seen;
      while (SteadyClock::now() - pressed < 1s) {
        if (!seen && grab(x, *window, r.left, r.top, r.width, r.height) != still) {
          seen = SteadyClock::now();
        }
        // Held until its tone is heard, so that one frame reads it.
        if (seen && recording->onset_after(pressed, 40ms)) break;
      }
      XTestFakeKeyEvent(x, alt, False, CurrentTime);
      XSync(x, False);
      if (seen) to_frame.push_back(ms_between(pressed, *seen));
      // A pause of its own length each time, so that the presses fall on
      // every part of the game's frame period rather than on one.
      std::this_thread::sleep_for(700ms + std::chrono::milliseconds(jitter() % 400));
    }
    std::this_thread::sleep_for(500ms);
    for (const SteadyClock::time_point pressed : presses) {
      if (const auto heard = recording->onset_after(pressed, 40ms)) {
        const double ms = ms_between(pressed, *heard);
        if (ms < 1000) to_tone.push_back(ms);
      }
    }
    print_summary("key_to_frame_ms", to_frame);
    print_summary("key_to_tone_ms", to_tone);
  }
  // Played last: walking, the game is soon lost, and the presses above want it at play.
  if (options.play_seconds > 0) {
    const Window client = client_window(x, *window, child);
    XWarpPointer(x, None, client, 0, 0, 0, 0, 20, 20);
    XSetInputFocus(x, client, RevertToParent, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(500ms);
    const KeySym keys[] = {XK_Right, XK_Up, XK_Left, XK_Alt_L};
    const CpuWatch playing(child, options.x_server);
    const SteadyClock::time_point until =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(options.play_seconds));
    for (int i = 0; SteadyClock::now() < until && child_alive(); ++i) {
      const KeyCode key = XKeysymToKeycode(x, keys[i % 4]);
      XTestFakeKeyEvent(x, key, True, CurrentTime);
      XSync(x, False);
      std::this_thread::sleep_for(2500ms);
      XTestFakeKeyEvent(x, key, False, CurrentTime);
      XSync(x, False);
      std::this_thread::sleep_for(200ms);
    }
    playing.print("playing_", x_idle);
  }
  std::printf("\n");
  std::fflush(stdout);

  kill(child, options.end_signal);
  for (int i = 0; i < 100 && child_alive(); ++i) std::this_thread::sleep_for(50ms);
  if (child_alive()) kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(x);
  return 0;
}

}  // namespace
}  // namespace velota::bench

int main(int argc, char** argv) {
  velota::bench::Options options;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (arg == "--seconds")
      options.seconds = std::stod(argv[++i]);
    else if (arg == "--presses")
      options.presses = std::stoi(argv[++i]);
    else if (arg == "--monitor")
      options.monitor = argv[++i];
    else if (arg == "--end")
      options.end_signal = std::string(argv[++i]) == "term" ? SIGTERM : SIGINT;
    else if (arg == "--server")
      options.servers.push_back(static_cast<pid_t>(std::stol(argv[++i])));
    else if (arg == "--play")
      options.play_seconds = std::stod(argv[++i]);
    else if (arg == "--xserver")
      options.x_server = static_cast<pid_t>(std::stol(argv[++i]));
  }
  for (; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty()) {
    std::fprintf(stderr,
                 "usage: velota-latency-probe [--seconds S] [--presses N] [--play S] "
                 "[--monitor SOURCE] [--end int|term] [--server PID]... [--xserver PID] "
                 "-- PROGRAM ARGS...\n");
    return 2;
  }
  options.command.push_back(nullptr);
  return velota::bench::probe(options);
}
