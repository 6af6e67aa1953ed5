// On Windows SDL says all the desktop needs of the window system: only the
// window's own thread can destroy it (another program can ask it to close,
// which SDL says as closing it), SDL marks the presses a held key sends
// again (the window's loop drops them), and the size it reports is the
// window's.
#include "hosts/desktop/window_system.h"

namespace velota {

void watch_window_system_errors() {}
void watch_window_loss(SDL_Window* /*window*/) {}
bool window_lost() { return false; }
void watch_window_system_connection(std::function<void()> /*lost*/) {}

void drop_key_repeats(SDL_Window* /*window*/) {}
std::uint64_t key_repeats_dropped() { return 0; }

std::optional<VisibleSize> window_system_size(SDL_Window* /*window*/) { return std::nullopt; }
std::optional<VisibleSize> window_system_resize(const SDL_Event& /*event*/) { return std::nullopt; }

}  // namespace velota
