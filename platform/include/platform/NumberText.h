// These format and read numbers without ever looking at the C library's locale (Qt sets it from
// the environment): the decimal point is always ".".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Formats as "%d" does.
std::string FormatInt(int value);
// Formats as "%.*g" does with the given precision (15 for the dialogs).
std::string FormatG(double value, int precision = 15);

// The snprintf-like forms write into a caller's buffer (e.g. 32 bytes): they write at most size-1
// bytes and a terminating zero, and return the length of the whole text.
int FormatInt(char* buf, std::size_t size, int value);

// CAtoi and CAtof work as the C library's atoi and atof do in the "C" locale: atoi is
// (int)strtol(s, 0, 10); atof is strtod, which also takes "inf", "nan" and hexadecimal numbers.
int CAtoi(const char* s);
double CAtof(const char* s);

// Reads as "%d" reads it: white space, optional sign, decimal digits. Digits beyond the range
// of a 32-bit int saturate to the nearest 32-bit value. With no digit it returns nullopt. End,
// when given, receives where the number ends in text.
std::optional<int> ScanInt(std::string_view text, std::size_t* end = nullptr);
// Reads as "%lf" reads it, with the grammar the dialogs allow: white space, optional sign,
// digits with an optional "." and fraction digits (at least one digit in all), an optional
// exponent (e or E, optional sign, digits). "nan", "inf" and hexadecimal are not numbers.
// Values beyond the double range become +-infinity, tiny values denormal or zero (strtod).
std::optional<double> ScanDouble(std::string_view text, std::size_t* end = nullptr);
// Tells whether text is white space only, as "%d" skips it (empty included).
bool IsWhiteSpace(std::string_view text);

}  // namespace qm
