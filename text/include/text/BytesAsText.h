// A record's bytes as the program shows them: valid UTF-8 as it is, every other byte as its
// Windows-1252 character; a text typed in goes back as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QString;

namespace qm {

// Bytes -> the text a widget shows.
QString BytesToDisplay(std::string_view bytes);
// The same as UTF-16 units written to units, which has room for bytes.size(); their count.
std::size_t BytesToUtf16(std::string_view bytes, char16_t* units);
// Shown text -> bytes (UTF-8).
std::string DisplayToBytes(const QString& text);

}  // namespace qm
