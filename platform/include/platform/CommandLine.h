// The program's command-line arguments, without those the toolkit took for itself.
#pragma once

#include <string>
#include <vector>

namespace qm {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> ProgramArguments();

}  // namespace qm
