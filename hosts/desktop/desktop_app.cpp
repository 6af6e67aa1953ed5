#include "hosts/desktop/desktop_app.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "hosts/common/plain_failure.h"
#include "hosts/desktop/start_trace.h"
#include "hosts/desktop/this_thread.h"
#include "hosts/desktop/window_icon.h"
#include "hosts/desktop/window_system.h"

#ifndef VELOTA_VERSION
#define VELOTA_VERSION "unknown"
#endif

namespace velota {

namespace {

// The report as a message box shows it: without carriage returns and the
// blank line it starts with.
std::string box_text(const std::string& report) {
  std::string text;
  for (const char c : report) {
    if (c != '\r') text.push_back(c);
  }
  const auto first = text.find_first_not_of('\n');
  const auto last = text.find_last_not_of('\n');
  if (first == std::string::npos) return {};
  return text.substr(first, last - first + 1);
}

}  // namespace

DesktopApp::DesktopApp(const DesktopOptions& options, std::filesystem::path data_dir)
    : machine_(options),
      session_(machine_, GameSession::record(std::move(data_dir), VELOTA_VERSION)) {
  signals_.watch([this] {
    // The game is over and being kept, which takes moments: it ends as it
    // was going to, with the game's code.
    if (keeping_.load()) return;
    signalled_.store(true);
    // After the game, only the report's message box is left to close: its
    // process dies with this one.
    if (game_done_.load()) std::_Exit(exit_code_.load());
    machine_.request_end();
  });
}

int DesktopApp::run(GameHooks* hooks) {
  GameSession::Result result;
  std::thread game([&] {
    name_this_thread("velota-game");
    // The data files' fingerprint is read there, beside the window's last
    // steps, not before the game may start.
    result = session_.run(hooks);
    machine_.game_finished();
  });
  watch_window_system_connection([this] { end_at_a_lost_display(); });
  // While the game reads its pictures; the window is still hidden, so no
  // task bar shows it without.
  set_window_icon(machine_.window());
  start_stamp("icon");
  machine_.run_window();
  game.join();
  if (result.broken) {
    exit_code_.store(kExitInternalError);
    game_done_.store(true);
    std::cerr << internal_error_line("velota", *result.broken) << std::endl;
    return kExitInternalError;
  }
  // The run's record has the last word on the end, also when a forced end
  // cut the run short.
  const Ending ending = result.ending;
  const std::optional<std::string> line =
      plain_failure_line("velota", ending, result.file_at_end, session_.data_directory());
  const int code = exit_code_for(ending.reason);
  exit_code_.store(code);
  game_done_.store(true);
  // Without a window the machine has already said why on standard error.
  if (line && machine_.window()) std::cerr << *line << std::endl;
  show_report_box(line && machine_.window() ? *line : std::string());
  keeping_.store(true);
  return code;
}

void DesktopApp::end_at_a_lost_display() {
  // The thread that met it holds the window: nothing more of it is shown.
  constexpr Nanoseconds kMostGameEnd = 10'000'000'000;
  signalled_.store(true);
  std::cerr << "velota: the connection to the display was lost" << std::endl;
  if (machine_.end_without_window(kMostGameEnd) && keep_) keep_();
  std::_Exit(1);
}

void DesktopApp::show_report_box(const std::string& line) {
  // Asked to end (a signal even before the failure): nobody waits for a box.
  if (machine_.console().output_is_terminal() || signalled_.load()) return;
  std::string text = box_text(machine_.console().written());
  if (!line.empty()) text += (text.empty() ? "" : "\n\n") + line;
  if (text.empty()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velota", text.c_str(), machine_.window());
}

}  // namespace velota
