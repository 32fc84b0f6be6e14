// With quillmere --server ADDRESS --import-roster FILE, a roster file's students are added to a
// server's roster without a window, so that an administrator can move a roster there on a
// machine with no display, every byte of each record kept.
#pragma once

#include <string>

// Adds the students of the roster file at path to the end of the roster at address, in one
// transaction, and says what it did on stdout (or why not on stderr). It returns the program's
// exit status: 0 when they were added, 1 when nothing was.
int ImportRosterFile(const std::string& path, const std::string& address);
