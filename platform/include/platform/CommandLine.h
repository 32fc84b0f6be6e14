// The program gets its command-line arguments here, without those the toolkit took for itself.
#pragma once

#include <string>
#include <vector>

namespace qm {

// Returns the arguments after the program's name, as UTF-8.
std::vector<std::string> ProgramArguments();

// A check looks at the arguments before the toolkit starts, which needs a display, so that what
// only prints (--help) works without one. A check returns the exit code to end the program with
// there, or -1 to go on. The program sets it during its static initialisation; main() runs it.
using EarlyArgumentCheck = int (*)(const std::vector<std::string>& arguments);
void SetEarlyArgumentCheck(EarlyArgumentCheck check);
int RunEarlyArgumentCheck(int argc, char** argv);

}  // namespace qm
