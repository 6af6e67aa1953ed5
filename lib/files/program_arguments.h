// The program's arguments as UTF-8 text, the program's name first, read once
// at the top of main. Windows hands main its arguments in the system's
// narrow code page, which has no letters for most names: there they are read
// again from the wide command line.
#pragma once

#include <string>
#include <vector>

namespace velota {

std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace velota
