// A thread the desktop starts, as Windows knows it: by the name it was
// given (what a debugger and the task tools show), where the system names
// threads at all.
#include "hosts/desktop/this_thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace velota {
namespace {

using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

TEST(DesktopThreadWindows, ANamedThreadIsKnownByItsName) {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  const auto get_description = reinterpret_cast<GetDescription>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetThreadDescription")));
  if (get_description == nullptr) GTEST_SKIP() << "this Windows names no threads";
  std::wstring name;
  std::thread thread([&] {
    name_this_thread("velota-sound-up");
    sleep_exactly_on_this_thread();
    PWSTR description = nullptr;
    if (SUCCEEDED(get_description(GetCurrentThread(), &description))) {
      name = description;
      LocalFree(description);
    }
  });
  thread.join();
  EXPECT_EQ(name, L"velota-sound-up");
}

}  // namespace
}  // namespace velota
