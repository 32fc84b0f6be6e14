#include "text/BytesAsText.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace qm {
namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0)
        return kCp1252High[b - 0x80];
    return b;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when none starts there.
size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t* cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    size_t n;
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
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // reject overlong forms, surrogates and values beyond U+10FFFF
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *cp = c;
    return n;
}

}  // namespace

std::size_t BytesToUtf16(std::string_view s, char16_t* units)
{
    std::size_t count = 0;
    size_t i = 0;
    // eight ASCII bytes at a time, as most names begin
    for (uint64_t word; i + 8 <= s.size(); i += 8, count += 8) {
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        for (size_t k = 0; k < 8; ++k)
            units[count + k] = static_cast<unsigned char>(s[i + k]);
    }
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            units[count++] = b;
            ++i;
            continue;
        }
        char32_t cp;
        const size_t n = Utf8SequenceAt(s, i, &cp);
        if (n == 0) {
            units[count++] = Cp1252(b);
            ++i;
        } else if (cp >= 0x10000) {
            units[count++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units[count++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += n;
        } else {
            units[count++] = static_cast<char16_t>(cp);
            i += n;
        }
    }
    return count;
}

QString BytesToDisplay(std::string_view s)
{
    bool ascii = true;
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    // a valid sequence is at least as long in bytes as in UTF-16 units, and a byte that is none is one unit
    QString out(static_cast<qsizetype>(s.size()), Qt::Uninitialized);
    out.truncate(static_cast<qsizetype>(BytesToUtf16(s, reinterpret_cast<char16_t*>(out.data()))));
    return out;
}

std::string DisplayToBytes(const QString& text)
{
    const QByteArray u = text.toUtf8();
    return std::string(u.constData(), static_cast<size_t>(u.size()));
}

}  // namespace qm
