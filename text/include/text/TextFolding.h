// This folds texts as a search compares them: without case and accents (what the desktop's find
// ignores), as UTF-8. The bytes are taken as the program shows them (text/BytesAsText.h).
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Appends the folded form of the text to out.
void AppendFolded(std::string& out, std::string_view bytes);

}  // namespace qm
