/*
 * Runs a private sound server as a group of child processes and hands out the environment that
 * leads clients to it. start() fills environment_ and unset_ ahead of each launch(), because a
 * child is started with the lists as they stand then, and at last asks through pactl whether the
 * sink is the default. A failure on the way returns null, and the destructor then ends whatever
 * had been started. processes_ and names_ run in parallel, which freeze() relies on to spare the
 * session bus.
 */
#include "tests/support/sound_server.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <thread>

#include "tests/support/wait_until.h"

namespace velota::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A sink that plays to nothing, on PipeWire: what module-null-sink is on
// PulseAudio.
void write_pipewire_sink(const fs::path& config) {
  fs::create_directories(config / "pipewire" / "pipewire.conf.d");
  std::ofstream out(config / "pipewire" / "pipewire.conf.d" / "velota-test-sink.conf");
  out << "context.objects = [\n"
         "  { factory = adapter\n"
         "    args = { factory.name = support.null-audio-sink node.name = "
      << SoundServer::kSink
      << "\n"
         "             media.class = Audio/Sink audio.position = [ MONO ] audio.rate = 48000\n"
         "             monitor.channel-volumes = true } }\n"
         "]\n";
}

bool wait_for_file(const fs::path& path) {
  return wait_until([&] { return fs::exists(path); }, 5s, 25ms);
}

}  // namespace

std::unique_ptr<SoundServer> SoundServer::start(Kind kind, const fs::path& dir, std::string& why) {
  std::unique_ptr<SoundServer> server(new SoundServer());
  server->dir_ = dir;
  const fs::path run = dir / "run";
  fs::create_directories(run);
  fs::create_directories(dir / "home");
  // A runtime directory is meant for its owner alone (mode 0700); replace drops whatever group and
  // other bits the umask left.
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  server->environment_ = {{"XDG_RUNTIME_DIR", run.string()},
                          {"XDG_CONFIG_HOME", (dir / "config").string()},
                          {"XDG_STATE_HOME", (dir / "state").string()},
                          {"HOME", (dir / "home").string()}};
  server->unset_ = {"PIPEWIRE_REMOTE", "SDL_AUDIODRIVER"};
  if (kind == Kind::pulse) {
    // The protocol module below listens on this same path: with dir /tmp/a, both name
    // /tmp/a/run/native.
    std::string socket = "unix:";
    socket.append((run / "native").string());
    server->environment_.emplace_back("PULSE_SERVER", socket);
    server->unset_.push_back("DBUS_SESSION_BUS_ADDRESS");
    std::string sink = "module-null-sink rate=48000 sink_name=";
    sink.append(kSink);
    std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=";
    protocol.append((run / "native").string());
    // -n leaves out the default script, so the two -L modules are what gets loaded; staying in the
    // foreground keeps the server the very process that freeze() signals.
    if (!server->launch({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                         "--use-pid-file=no", "-L", sink, "-L", protocol},
                        "pulseaudio")) {
      why = "pulseaudio is not installed";
      return nullptr;
    }
  } else {
    // Written before pipewire is launched, which reads its configuration at start, from the
    // XDG_CONFIG_HOME set above.
    write_pipewire_sink(dir / "config");
    server->unset_.push_back("PULSE_SERVER");
    std::string bus = "unix:path=";
    bus.append((run / "bus").string());
    server->environment_.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus);
    // The session manager wants a session bus; the person's is not ours.
    if (!server->launch({"dbus-daemon", "--session", "--nofork", "--address=" + bus},
                        "dbus-daemon") ||
        !wait_for_file(run / "bus")) {
      why = "no session bus (dbus-daemon) could start";
      return nullptr;
    }
    // A true from launch() only means that the program started; the socket shows that pipewire can
    // be reached, which the next two programs need.
    if (!server->launch({"pipewire"}, "pipewire") || !wait_for_file(run / "pipewire-0")) {
      why = "pipewire did not start (see its log in the test's directory)";
      return nullptr;
    }
    if (!server->launch({"wireplumber"}, "wireplumber") ||
        !server->launch({"pipewire-pulse"}, "pipewire-pulse")) {
      why = "wireplumber or pipewire-pulse is not installed";
      return nullptr;
    }
  }
  std::string needle = "Default Sink: ";
  needle.append(kSink);
  if (!server->answers(needle, why)) return nullptr;
  return server;
}

// Popping from the back ends clients before the servers they use; the vector's own destruction
// would leave the order open.
SoundServer::~SoundServer() {
  thaw();  // a stopped process would take its whole grace to end
  while (!processes_.empty()) processes_.pop_back();
}

void SoundServer::freeze() {
  for (std::size_t i = 0; i < processes_.size(); ++i) {
    if (names_[i] != "dbus-daemon") processes_[i]->signal(SIGSTOP);
  }
  frozen_ = true;
}

void SoundServer::thaw() {
  if (!frozen_) return;
  for (const auto& process : processes_) process->signal(SIGCONT);
  frozen_ = false;
}

// Nothing restores the old values, and setenv is not thread-safe: call it before other threads
// read the environment.
void SoundServer::enter() const {
  for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : unset_) unsetenv(name.c_str());
}

bool SoundServer::launch(const std::vector<std::string>& argv, const std::string& log_name) {
  // Recorded whether or not the program starts, so that both lists keep the same length and index.
  names_.push_back(log_name);
  processes_.push_back(std::make_unique<ChildProcess>(
      argv, ChildProcess::Setup{environment_, unset_, {}}, dir_, log_name));
  // A program that is not there is known at once; one that ends at start is
  // found by answers().
  return processes_.back()->started();
}

// Asks the server through pactl until it names the sink as the default
// (PipeWire's session manager takes a moment to pick it), at most 10 s.
bool SoundServer::answers(const std::string& needle, std::string& why) {
  for (int i = 0; i < 40; ++i) {
    ChildProcess pactl({"pactl", "info"}, ChildProcess::Setup{environment_, unset_, {}}, dir_,
                       "pactl");
    // A pactl that hangs past 5 s gives an empty optional, which is not equal to 0, so it counts
    // as no answer yet.
    if (pactl.ended_within(5s) == 0 && pactl.out().find(needle) != std::string::npos) return true;
    for (const auto& process : processes_) {
      if (!process->running()) {
        why = "the sound server ended at start (see its logs in the test's directory)";
        return false;
      }
    }
    std::this_thread::sleep_for(250ms);
  }
  why = "the sound server did not answer with its sink in 10 s";
  return false;
}

}  // namespace velota::testing
