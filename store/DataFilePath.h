#pragma once

#include <string>

// The roster's path as the program names it may be a drive path ("c:\students.bin"); such a
// path lives in the program's data directory, $XDG_DATA_HOME/quillmere (by default
// ~/.local/share/quillmere). Any other path is used as it stands. The result is empty when no
// data directory can be found.
std::string NativeDataPath(const std::string& storedPath);

// Returns the user's data folder: $XDG_DATA_HOME, by default ~/.local/share. It is empty when
// neither XDG_DATA_HOME nor a home directory can be found.
std::string DataHome();

// Returns the program's data directory, or empty when neither XDG_DATA_HOME nor a home
// directory can be found.
std::string DataDirectory();
