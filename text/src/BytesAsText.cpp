#include "text/BytesAsText.h"

#include "Utf8AndWindows1252.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace qm {

std::size_t BytesToUtf16(std::string_view s, char16_t* units)
{
    std::size_t count = 0;
    size_t i = 0;
    // Eight ASCII bytes are taken at a time, as most names begin with them.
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
        const size_t n = encoding::Utf8SequenceAt(s, i, cp);
        if (n == 0) {
            units[count++] = encoding::Windows1252Char(b);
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
    // A valid sequence is at least as long in bytes as in UTF-16 units, and a byte that is none is one unit.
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
