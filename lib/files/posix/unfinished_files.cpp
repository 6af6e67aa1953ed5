#include "lib/files/unfinished_files.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace velota {

namespace {

constexpr std::size_t kSlots = 64;
constexpr std::size_t kMostPathBytes = 4096;

// A slot is free, being filled or cleared by the program, or ready: the
// handler only reads a ready one, so it never sees half a path.
enum SlotState : int { kFree, kBusy, kReady };

struct Slot {
  std::atomic<int> state{kFree};
  std::array<char, kMostPathBytes> path{};
};

std::array<Slot, kSlots> slots;

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void remove_and_die(int signal_number) {
  const int saved_errno = errno;
  for (Slot& slot : slots) {
    if (slot.state.load() == kReady) unlink(slot.path.data());
  }
  // Blocked while the handler runs, the signal raised again ends the
  // program by its default action as soon as the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void remove_unfinished_files_at_end_signals() {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = remove_and_die;
    sigemptyset(&handler.sa_mask);
    sigaddset(&handler.sa_mask, SIGTERM);
    sigaddset(&handler.sa_mask, SIGINT);
    sigaddset(&handler.sa_mask, SIGHUP);
    sigaction(signal_number, &handler, nullptr);
  }
}

UnfinishedFile::UnfinishedFile(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= kMostPathBytes) return;
  for (std::size_t k = 0; k < kSlots; ++k) {
    int expected = kFree;
    if (!slots[k].state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(slots[k].path.data(), path, length + 1);
    slots[k].state.store(kReady);
    slot_ = static_cast<int>(k);
    return;
  }
}

UnfinishedFile::~UnfinishedFile() {
  if (slot_ >= 0) slots[static_cast<std::size_t>(slot_)].state.store(kFree);
}

}  // namespace velota
