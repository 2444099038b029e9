// Number texts independent of the user's locale.
//
// The suite's "%.Nf" conversions round halves away from zero (2.5 -> "3",
// 0.125 -> "0.13"); glibc's printf rounds them to even, and a ru_RU locale
// would write a comma. Everything goes through these helpers instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vqd {

// "%.Nf" of value with halves rounded away from zero, '.' as the point.
// Non-finite values give "inf", "-inf" or "nan".
std::string FormatFixed(double value, int decimals);

// printf-like formatting with the C locale ("%d", "0x%.4X ", ...). Use
// FormatFixed for floating point.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// atoi: optional blanks, sign and leading decimal digits; 0 when none.
// Saturates instead of overflowing.
long long ParseLeadingInt(std::string_view text);
// atof: the longest leading decimal number ("3.125", "-1e3"); 0 when none.
// Always with '.' as the point.
double ParseLeadingDouble(std::string_view text);
// strtoul(text, 16): optional blanks and "0x", then hexadecimal digits up to
// the first other character; 0 when none. Saturates at UINT32_MAX... as an
// unsigned 64-bit value.
uint64_t ParseLeadingHex(std::string_view text);

// Rounds a double to the nearest integer, halves away from zero, as
// formatting with "%.0f" and reading the text back does; values outside the
// int64 range or not finite give the nearest limit (or 0 for NaN) instead of
// undefined behaviour.
int64_t RoundToInt64(double value);

}  // namespace vqd
