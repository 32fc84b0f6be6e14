#include "platform/CString.h"

#include "platform/Resources.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <QWidget>

CString CString::Mid(int first) const {
    if (first < 0) first = 0;
    if (static_cast<size_t>(first) >= m_s.size()) return CString();
    return CString(m_s.substr(static_cast<size_t>(first)));
}

CString CString::Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (static_cast<size_t>(first) >= m_s.size()) return CString();
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

BOOL CString::LoadString(UINT nID) {
    const char* s = qm::FindStringResource(nID);
    if (!s) return FALSE;
    m_s = s;
    return TRUE;
}

namespace qm {
namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
    return b;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when none starts there.
size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { *cp = b0; return 1; }
    size_t n;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; c = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; c = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; c = b0 & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // reject overlong forms, surrogates and values beyond U+10FFFF
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *cp = c;
    return n;
}

const char* const kOrigBytes = "_qm_origBytes";
const char* const kShownText = "_qm_shownText";

}  // namespace

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        const size_t n = Utf8SequenceAt(s, i, &cp);
        if (!n) return false;
        i += n;
    }
    return true;
}

QString BytesToDisplay(std::string_view s) {
    bool ascii = true;
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) { ascii = false; break; }
    if (ascii) return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        const size_t n = Utf8SequenceAt(s, i, &cp);
        if (n) {
            if (cp >= 0x10000) {
                out.append(QChar(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10))));
                out.append(QChar(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))));
            } else {
                out.append(QChar(static_cast<char16_t>(cp)));
            }
            i += n;
        } else {
            out.append(QChar(Cp1252(static_cast<unsigned char>(s[i]))));
            ++i;
        }
    }
    return out;
}

std::string DisplayToBytes(const QString& text) {
    const QByteArray u = text.toUtf8();
    return std::string(u.constData(), static_cast<size_t>(u.size()));
}

static QString RawWidgetText(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (w->isWindow()) return w->windowTitle();
    return QString();
}

void SetWidgetText(QWidget* w, std::string_view bytes) {
    if (!w) return;
    const QString shown = BytesToDisplay(bytes);
    w->setProperty(kOrigBytes, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    w->setProperty(kShownText, shown);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(shown);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(shown);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(shown);
    } else if (w->isWindow()) {
        w->setWindowTitle(shown);
    }
    // if the widget did not take the text as it was shown (it refused part of it), the
    // original bytes no longer describe it: forget them
    if (RawWidgetText(w) != shown) {
        w->setProperty(kOrigBytes, QVariant());
        w->setProperty(kShownText, QVariant());
    }
}

CString GetWidgetText(const QWidget* w) {
    if (!w) return CString();
    const QString now = RawWidgetText(w);
    const QVariant shown = w->property(kShownText);
    if (shown.isValid() && shown.toString() == now) {
        const QByteArray orig = w->property(kOrigBytes).toByteArray();
        return CString(std::string_view(orig.constData(), static_cast<size_t>(orig.size())));
    }
    return CString(DisplayToBytes(now));
}

}  // namespace qm
