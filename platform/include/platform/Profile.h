// The user's settings for this program (window size, column widths, the last folder), kept
// in an INI file of its own: $XDG_CONFIG_HOME/<title>/<title>.conf, by default
// ~/.config/quillmere/quillmere.conf. A section and an entry name each value.
#pragma once

#include <string>

namespace qm {
std::string ProfileString(const char* section, const char* entry, const std::string& fallback = {});
// Returns false when the file could not be written.
bool WriteProfileString(const char* section, const char* entry, const std::string& value);
int ProfileInt(const char* section, const char* entry, int fallback);
bool WriteProfileInt(const char* section, const char* entry, int value);
// Returns where the settings live, for the tests and the README.
std::string ProfilePath();
}  // namespace qm
