// The program shows a record's bytes as text: valid UTF-8 as it is, every other byte as its
// Windows-1252 character. A text typed in goes back as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QString;

namespace qm {

// Returns the text a widget shows for the bytes.
QString BytesToDisplay(std::string_view bytes);
// Does the same as UTF-16 units written to units, which has room for bytes.size(), and returns their count.
std::size_t BytesToUtf16(std::string_view bytes, char16_t* units);
// Returns the bytes (UTF-8) of a shown text.
std::string DisplayToBytes(const QString& text);

}  // namespace qm
