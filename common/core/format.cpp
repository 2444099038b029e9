#include "common/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

namespace vqd {

std::string FormatFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  // to_chars gives the exact value correctly rounded (ties to even) without
  // locale. Only an exact tie differs from the away-from-zero rule; a tie
  // shows as "5" followed by zeros in the exact expansion, which for a double
  // ends within 1100 fractional digits.
  const int exactDigits = decimals + 1100;
  std::vector<char> buf(static_cast<size_t>(exactDigits) + 400);
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, exactDigits);
  std::string exact(buf.data(), res.ptr);
  const size_t point = exact.find('.');
  bool tie = false;
  if (point != std::string::npos && point + static_cast<size_t>(decimals) + 1 < exact.size()) {
    const size_t d = point + static_cast<size_t>(decimals) + 1;
    if (exact[d] == '5') {
      tie = true;
      for (size_t i = d + 1; i < exact.size(); ++i) {
        if (exact[i] != '0') {
          tie = false;
          break;
        }
      }
    }
  }
  if (!tie) {
    res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    return std::string(buf.data(), res.ptr);
  }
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
  if (i < (negative ? 1 : 0)) s.insert(negative ? 1 : 0, "1");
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
  long long v = 0;
  const long long limit = std::numeric_limits<long long>::max() / 10;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (v > limit) return neg ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    v = v * 10 + (t[i] - '0');
  }
  return neg ? -v : v;
}

double ParseLeadingDouble(std::string_view t) {
  size_t i = SkipBlanks(t);
  if (i < t.size() && t[i] == '+') ++i;
  double v = 0;
  auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Keep the sign of an overflow like strtod's HUGE_VAL.
    return (i < t.size() && t[i] == '-') ? -HUGE_VAL : HUGE_VAL;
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
