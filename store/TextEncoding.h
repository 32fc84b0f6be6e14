// A spreadsheet's text comes in two encodings: UTF-8, and Windows-1252, which the roster window
// shows for any byte that is not part of a UTF-8 sequence.
#pragma once

#include "Utf8AndWindows1252.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

using encoding::Utf8SequenceAt;
bool IsUtf8(std::string_view s);
void AppendUtf8(std::string& out, char32_t cp);

// Returns the text as the window shows it, in UTF-8: each UTF-8 sequence as it stands, every
// other byte as Windows-1252 (its five unused bytes as the C1 controls of the same value).
std::string ShownAsUtf8(std::string_view bytes);
// Reads each byte as Windows-1252.
std::string Windows1252ToUtf8(std::string_view bytes);
// Returns the Windows-1252 bytes of a UTF-8 text, when every character has one.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// Checks UTF-8 that arrives in pieces.
class Utf8Check {
public:
    // Returns false once the bytes so far cannot be the start of UTF-8.
    bool Feed(std::string_view bytes);
    // Returns false when the text ends inside a sequence.
    bool Finish() const { return m_pending.empty(); }

private:
    std::string m_pending;  // A sequence the last piece cut keeps its start here.
};

}  // namespace text
