/*
 * Converts text between UTF-8 and Windows-1252, and checks UTF-8 that arrives whole or in pieces.
 * Reading rests on Utf8SequenceAt, whose result is the length of the sequence at a position or 0
 * where there is none; writing goes through AppendUtf8, one character at a time. Utf8Check carries
 * a cut sequence from one call to the next, so pieces must be fed in order and Finish asked after
 * the last.
 */
#include "TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace text {
namespace {

using encoding::kWindows1252High;
using encoding::Windows1252Char;

// Characters outside 0x80 to 0x9F and below 0x100 are their own byte. The rest are looked up, and
// the index gives the byte: U+20AC, the euro sign, is found at 0 and becomes 0x80.
std::optional<unsigned char> Windows1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (unsigned i = 0; i < 32; ++i)
        if (kWindows1252High[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

}  // namespace

bool IsUtf8(std::string_view s)
{
    Utf8Check check;
    // Feed accepts a text ending in E2 82, since more could follow; Finish is what rejects it. An
    // empty text passes.
    return check.Feed(s) && check.Finish();
}

// The range of cp sets the length: U+20AC takes the third branch and gives E2 82 AC. Surrogates
// and values above 0x10FFFF are not checked for, so callers must not pass them.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string ShownAsUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp;
        if (const std::size_t n = Utf8SequenceAt(bytes, i, cp)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // Just one byte is consumed, so a sequence starting at the next byte is still found:
            // E9 41 becomes C3 A9 41.
            AppendUtf8(out, Windows1252Char(static_cast<unsigned char>(bytes[i++])));
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        AppendUtf8(out, Windows1252Char(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const std::size_t n = Utf8SequenceAt(utf8, i, cp);
        // One malformed sequence or unmapped character discards the whole result; an empty text
        // gives an empty string, not nullopt.
        if (n == 0)
            return std::nullopt;
        const std::optional<unsigned char> b = Windows1252Byte(cp);
        if (!b)
            return std::nullopt;
        out.push_back(static_cast<char>(*b));
        i += n;
    }
    return out;
}

bool Utf8Check::Feed(std::string_view bytes)
{
    std::size_t i = 0;
    if (!m_pending.empty()) {
        // The cut sequence is joined with as much of this piece as it can need.
        const std::size_t take = std::min<std::size_t>(bytes.size(), 4 - m_pending.size());
        std::string joined = m_pending + std::string(bytes.substr(0, take));
        char32_t cp;
        const std::size_t n = Utf8SequenceAt(joined, 0, cp);
        if (n == 0) {
            if (joined.size() < 4 && take == bytes.size()) {
                m_pending = joined;  // It may yet be whole.
                return true;
            }
            return false;
        }
        // Skips the bytes of this piece that completed the sequence: with E2 82 pending and AC 41
        // arriving, n is 3 and i becomes 1.
        i = n - m_pending.size();
        m_pending.clear();
    }
    const char* const s = bytes.data();
    const std::size_t size = bytes.size();
    while (i < size) {
        // ASCII is checked eight bytes at a time.
        while (i + 8 <= size) {
            unsigned long long word;
            // Copying avoids a misaligned read, as s + i can be any address.
            std::memcpy(&word, s + i, 8);
            // The mask holds the top bit of each byte, so a word with any non-ASCII byte is left
            // to the steps below.
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t n = Utf8SequenceAt(bytes, i, cp);
        if (n == 0) {
            if (size - i < 4) {
                // The piece may have cut a sequence, which may be whole once the next piece comes.
                const auto b0 = static_cast<unsigned char>(s[i]);
                // The lead byte tells how many bytes are needed: a tail of E2 82 has two of three,
                // so it is kept for the next call.
                const std::size_t want = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
                if (b0 >= 0xC2 && b0 <= 0xF4 && size - i < want) {
                    bool continuing = true;
                    for (std::size_t k = i + 1; k < size; ++k)
                        continuing = continuing && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
                    if (continuing) {
                        m_pending.assign(s + i, size - i);
                        return true;
                    }
                }
            }
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace text
