/*
 * Reduces text to a form in which case and accents no longer count, and appends it as UTF-8 to the
 * caller's string. ASCII text is lowered byte by byte; other text goes through QString, is walked
 * by code point, and takes its non-ASCII foldings from a table that fills as characters turn up.
 */
#include "text/TextFolding.h"

#include "text/BytesAsText.h"

#include <QString>

#include <unordered_map>

namespace qm {
namespace {

// Folds one character: its compatibility decomposition without the marks, case-folded.
std::string FoldCharacter(char32_t c)
{
    // "É" decomposes into "E" and a combining accent; the loop drops the accent and the case
    // folding leaves "e".
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QString kept;
    for (const QChar ch : decomposed)
        if (ch.category() != QChar::Mark_NonSpacing && ch.category() != QChar::Mark_Enclosing)
            kept.append(ch);
    return kept.toCaseFolded().toUtf8().toStdString();
}

// Returns each character's folding, worked out once.
const std::string& Folded(char32_t c)
{
    static std::unordered_map<char32_t, std::string> folded;
    auto it = folded.find(c);
    // The reference returned stays valid as the table grows, since an unordered_map does not move
    // its elements when it rehashes.
    if (it == folded.end())
        it = folded.emplace(c, FoldCharacter(c)).first;
    return it->second;
}

}  // namespace

void AppendFolded(std::string& out, std::string_view bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (const char c : bytes)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return;
    }
    const QString text = BytesToDisplay(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is one character in two units, so the index steps once more.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c < 0x80)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
        else
            out.append(Folded(c));
    }
}

}  // namespace qm
