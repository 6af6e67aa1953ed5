// A thread the desktop starts, as Linux knows it: by the name it was given
// (what top -H and a debugger show), with the least timer slack once its
// sleeps are asked to be exact, and no other thread changed.
#include "hosts/desktop/this_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <string>
#include <thread>

namespace velota {
namespace {

std::string this_threads_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(DesktopThreadLinux, ANamedThreadIsKnownByItsNameAndSleepsExactly) {
  const std::string before = this_threads_name();
  const int slack_before = prctl(PR_GET_TIMERSLACK);
  std::string name;
  int slack = 0;
  std::thread thread([&] {
    name_this_thread("velota-sound-up");
    sleep_exactly_on_this_thread();
    sleep_exactly_on_this_thread();  // asked again, as the game thread does at every wait
    name = this_threads_name();
    slack = prctl(PR_GET_TIMERSLACK);
  });
  thread.join();
  EXPECT_EQ(name, "velota-sound-up");
  EXPECT_EQ(slack, 1);
  EXPECT_EQ(this_threads_name(), before);
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK), slack_before);
}

}  // namespace
}  // namespace velota
