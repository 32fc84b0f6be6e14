#include "TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace text {
namespace {

// Windows-1252 0x80..0x9F.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Windows1252(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

std::optional<unsigned char> Windows1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

}  // namespace

std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        c = b0 & 0x07;
    } else
        return 0;
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // overlong forms, surrogates and values beyond U+10FFFF are none
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    cp = c;
    return n;
}

bool IsUtf8(std::string_view s)
{
    Utf8Check check;
    return check.Feed(s) && check.Finish();
}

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
            AppendUtf8(out, Windows1252(static_cast<unsigned char>(bytes[i++])));
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        AppendUtf8(out, Windows1252(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        const std::size_t n = Utf8SequenceAt(utf8, i, cp);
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
        // the cut sequence with as much of this piece as it can need
        const std::size_t take = std::min<std::size_t>(bytes.size(), 4 - m_pending.size());
        std::string joined = m_pending + std::string(bytes.substr(0, take));
        char32_t cp;
        const std::size_t n = Utf8SequenceAt(joined, 0, cp);
        if (n == 0) {
            if (joined.size() < 4 && take == bytes.size()) {
                m_pending = joined;  // may yet be whole
                return true;
            }
            return false;
        }
        i = n - m_pending.size();
        m_pending.clear();
    }
    const char* const s = bytes.data();
    const std::size_t size = bytes.size();
    while (i < size) {
        // ASCII eight bytes at a time
        while (i + 8 <= size) {
            unsigned long long word;
            std::memcpy(&word, s + i, 8);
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
                // a sequence the piece may have cut: whole once the next piece comes?
                const auto b0 = static_cast<unsigned char>(s[i]);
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
