// Whether another open file (this program's or another's) holds a lock on
// some part of an open file that keeps readers out: the data files refuse
// such a file as the PC did. Each system's part is in its folder.
#pragma once

#include <cstdio>

namespace velota {

bool locked_against_reading(std::FILE* file);

}  // namespace velota
