#include "common/core/format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

namespace vqd {

namespace {

// Whether the exact decimal expansion of a finite value is a 5 right after
// the kept decimals and nothing beyond: a double m x 2^-k with m odd and
// k > 0 has exactly k fractional digits, the last of them 5, so that is the
// case exactly when k is one more than the decimals kept.
bool IsTie(double value, int decimals) {
  if (value == 0) return false;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  return 53 - exponent - std::countr_zero(mantissa) == decimals + 1;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  // to_chars gives the exact value correctly rounded (ties to even) without
  // locale. Only an exact tie differs from the away-from-zero rule.
  if (!IsTie(value, decimals)) {
    // The integer part of a double has at most 309 digits.
    constexpr int kStackDecimals = 40;
    std::array<char, 320 + kStackDecimals> small;
    std::vector<char> large;
    char* first = small.data();
    char* last = first + small.size();
    if (decimals > kStackDecimals) {
      large.resize(static_cast<size_t>(decimals) + 320);
      first = large.data();
      last = first + large.size();
    }
    const auto res = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    return std::string(first, res.ptr);
  }
  // The tie's exact expansion, which for a double ends within 1100
  // fractional digits.
  const int exactDigits = decimals + 1100;
  std::vector<char> buf(static_cast<size_t>(exactDigits) + 400);
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, exactDigits);
  const std::string exact(buf.data(), res.ptr);
  const size_t point = exact.find('.');
  // Truncate after the kept digits and add one unit in the last place to
  // the magnitude.
  std::string s = exact.substr(0, point + static_cast<size_t>(decimals) + (decimals > 0 ? 1 : 0));
  const bool negative = !s.empty() && s[0] == '-';
  int i = static_cast<int>(s.size()) - 1;
  for (; i >= (negative ? 1 : 0); --i) {
    if (s[static_cast<size_t>(i)] == '.') continue;
    if (s[static_cast<size_t>(i)] == '9') {
      s[static_cast<size_t>(i)] = '0';
    } else {
      ++s[static_cast<size_t>(i)];
      break;
    }
  }
  if (i < (negative ? 1 : 0)) s.insert(s.begin() + (negative ? 1 : 0), '1');
  return s;
}

std::string Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

namespace {
size_t SkipBlanks(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\v' || t[i] == '\f')) ++i;
  return i;
}
}  // namespace

long long ParseLeadingInt(std::string_view t) {
  size_t i = SkipBlanks(t);
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    neg = t[i] == '-';
    ++i;
  }
  // Accumulate the magnitude unsigned: |LLONG_MIN| does not fit a long long.
  const unsigned long long limit =
      neg ? 0ULL - static_cast<unsigned long long>(std::numeric_limits<long long>::min())
          : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  unsigned long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    const auto d = static_cast<unsigned long long>(t[i] - '0');
    if (v > (limit - d) / 10) return neg ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    v = v * 10 + d;
  }
  if (!neg) return static_cast<long long>(v);
  return v == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(v);
}

namespace {

// For a number text that from_chars found out of range: true when it is too
// large (overflow), false when too small (underflow). Compares the decimal
// exponent of its first significant digit with zero.
bool IsOverflow(std::string_view num) {
  size_t i = 0;
  if (i < num.size() && num[i] == '-') ++i;
  long long intDigits = 0;      // digits before the point, from the first non-zero
  long long leadingZeros = 0;   // zeros after the point before the first non-zero
  bool significant = false;
  for (; i < num.size() && num[i] >= '0' && num[i] <= '9'; ++i) {
    if (num[i] != '0') significant = true;
    if (significant) ++intDigits;
  }
  if (i < num.size() && num[i] == '.') {
    for (++i; i < num.size() && num[i] >= '0' && num[i] <= '9'; ++i) {
      if (!significant && num[i] == '0') ++leadingZeros;
      else significant = true;
    }
  }
  long long exponent = 0;
  if (i < num.size() && (num[i] == 'e' || num[i] == 'E')) exponent = ParseLeadingInt(num.substr(i + 1));
  const long long magnitude = intDigits > 0 ? intDigits : -leadingZeros;
  // Saturating: the exponent may be huge.
  if (exponent > 0 && magnitude > 0) return true;
  if (exponent < 0 && magnitude <= 0) return false;
  return exponent + magnitude > 0;
}

}  // namespace

double ParseLeadingDouble(std::string_view t) {
  size_t i = SkipBlanks(t);
  // One sign only: "+-3" is no number.
  if (i + 1 < t.size() && t[i] == '+' && t[i + 1] != '-') ++i;
  double v = 0;
  auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Like strtod: HUGE_VAL with the sign on overflow, a signed zero on
    // underflow.
    const bool negative = i < t.size() && t[i] == '-';
    if (!IsOverflow(t.substr(i, static_cast<size_t>(res.ptr - (t.data() + i))))) return negative ? -0.0 : 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (res.ec != std::errc()) return 0.0;
  return v;
}

uint64_t ParseLeadingHex(std::string_view t) {
  size_t i = SkipBlanks(t);
  if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) i += 2;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (v > (std::numeric_limits<uint64_t>::max() >> 4)) return std::numeric_limits<uint64_t>::max();
    v = v * 16 + static_cast<uint64_t>(d);
  }
  return v;
}

int64_t RoundToInt64(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);  // halves away from zero
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace vqd
