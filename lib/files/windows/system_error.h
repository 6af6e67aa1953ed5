// Windows' reasons for a failed call, as the errno values the portable code
// names its failures by.
#pragma once

#include <windows.h>

namespace velota {

int errno_of(DWORD windows_error);

}  // namespace velota
