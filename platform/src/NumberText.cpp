/*
 * Converts between numbers and text in the C locale's form, whatever locale the process has set,
 * so the decimal point is always '.'. Formatting goes through std::to_chars, and the C-style
 * conversions use an explicit C locale. The Scan functions read a number at the front of a text,
 * report where it ended, and return nullopt when there is none, whereas CAtoi and CAtof give 0 for
 * that.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace qm {
namespace {

// The locale object is created on the first call and then shared by all the conversions for the
// life of the process.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Keeps snprintf's contract: as much as fits and a terminating zero; the result is the whole length.
int Copy(char* buf, std::size_t size, const char* text, std::size_t length)
{
    // With size 4 and the text "12345" the buffer gets "123" and the result is 5, so a result of
    // size or more means the text was cut. A size of 0 writes nothing.
    if (size > 0) {
        const std::size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buf, text, n);
        buf[n] = '\0';
    }
    return static_cast<int>(length);
}

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatInt(int value)
{
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string FormatG(double value, int precision)
{
    // As in printf's %g, a negative precision means 6 and zero means 1. With 6, the value 1234567
    // becomes "1.23457e+06".
    if (precision < 0)
        precision = 6;
    if (precision == 0)
        precision = 1;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    if (r.ec != std::errc())
        return std::string();
    return std::string(buf, r.ptr);
}

int FormatInt(char* buf, std::size_t size, int value)
{
    char text[16];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return Copy(buf, size, text, static_cast<std::size_t>(end - text));
}
int CAtoi(const char* s)
{
    if (!s)
        return 0;
    return static_cast<int>(strtol_l(s, nullptr, 10, CLocale()));
}

double CAtof(const char* s)
{
    if (!s)
        return 0.0;
    return strtod_l(s, nullptr, CLocale());
}

// For "  -12abc" this returns -12 and sets end to 5, the index of the 'a'. When it returns
// nullopt, end is not written.
std::optional<int> ScanInt(std::string_view t, std::size_t* end)
{
    std::size_t i = 0;
    while (i < t.size() && IsCSpace(t[i]))
        ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
    }
    if (i >= t.size() || !IsDigit(t[i]))
        return std::nullopt;
    long long v = 0;  // It saturates well before overflow.
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        v = v * 10 + (t[i] - '0');
        // The cap is one above INT_MAX because its negative is exactly INT_MIN; a positive value
        // is brought down to INT_MAX below. The loop still runs on, so that end lies past all the
        // digits.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (end)
        *end = i;
    if (neg)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    return static_cast<int>(v);
}

std::optional<double> ScanDouble(std::string_view t, std::size_t* end)
{
    std::size_t i = 0;
    while (i < t.size() && IsCSpace(t[i]))
        ++i;
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count, so ".5" and "5." are numbers but "." is not. Words
    // such as "inf" and "nan", which strtod would accept, stop here.
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // The exponent is taken only if a digit follows it: "2em" gives 2 with end at 1, leaving
        // "em" to the caller.
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        if (j < t.size() && IsDigit(t[j])) {
            while (j < t.size() && IsDigit(t[j]))
                ++j;
            i = j;
        }
    }
    if (end)
        *end = i;
    // The matched text is within strtod's grammar and in its C form, so strtod may round it.
    const std::string number(t.substr(start, i - start));
    return strtod_l(number.c_str(), nullptr, CLocale());
}

// An empty text counts as white space.
bool IsWhiteSpace(std::string_view t)
{
    for (char c : t)
        if (!IsCSpace(c))
            return false;
    return true;
}

}  // namespace qm
