/*
 * Converts texts between UTF-8, Windows-1251 and UTF-16, and counts and cuts UTF-8 by characters.
 * Output in UTF-8 is built from code points by AppendUtf8; input in UTF-8 is read through
 * NextCodePoint, directly or by way of CharLen, so conversion, length and cuts agree on where a
 * character ends. Malformed UTF-8 does not stop a function: a bad byte is stepped over singly,
 * counts as one character and becomes '?' when converted.
 */
#include "common/core/text.h"

#include <cstdint>

namespace vqd {

namespace {

// Unicode code points of the bytes 0x80..0xFF of Windows-1251 (0 = unassigned).
const uint16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Splits cp into groups of six bits behind a lead byte that tells the length: 0x416 gives 0xD0
// 0x96. Surrogate halves are not checked for here, so callers replace them first.
void AppendUtf8(std::string& out, uint32_t cp) {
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

// Decodes one character at s[i]; advances i. Malformed input gives 0xFFFFFFFF
// and advances by one byte.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFFFFFFu;
  }
  // The last continuation byte sits at i + extra and has to exist before the loop reads it; a lone
  // 0xD0 at the end of the text is malformed.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFFFFFFu;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: 0xD0
    // 0x41 gives one error and then 'A'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFFu;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms (a hidden zero byte or '/'), surrogate halves and values
  // past U+10FFFF are malformed too.
  static const uint32_t kMinForLength[4] = {0, 0x80, 0x800, 0x10000};
  // 0xC0 0xAF, for example, decodes to 0x2F, below the 0x80 that two bytes must reach, and is
  // refused.
  if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFFFFFFu;
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

// Byte length of the character starting at s[i] (1 for a stray byte).
size_t CharLen(std::string_view s, size_t i) {
  size_t j = i;
  NextCodePoint(s, j);
  return j - i;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() * 2);
  for (char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      const uint16_t cp = kCp1251High[b - 0x80];
      AppendUtf8(out, cp ? cp : 0xFFFD);
    }
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const uint32_t cp = NextCodePoint(in, i);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // The error value 0xFFFFFFFF matches no 16-bit table entry, so it ends as '?' too, one for
    // each bad byte. 0x416 is found at k = 70 and becomes byte 0xC6.
    char mapped = '?';
    for (int k = 0; k < 128; ++k) {
      if (kCp1251High[k] != 0 && kCp1251High[k] == cp) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.push_back(mapped);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size() * 2);
  for (size_t i = 0; i < in.size(); ++i) {
    const uint32_t unit = in[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i then skips the
      // low half, which would otherwise be taken for an unpaired one.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (static_cast<uint32_t>(in[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CharLen(s, i)) ++n;
  return n;
}

// Both walks stop at the end of s, so a pos past the end gives an empty text and an n of npos
// takes the rest; i and j rest on character boundaries throughout.
std::string Utf8Mid(std::string_view s, size_t pos, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < pos && i < s.size(); ++k) i += CharLen(s, i);
  size_t j = i;
  for (size_t k = 0; k < n && j < s.size(); ++k) j += CharLen(s, j);
  return std::string(s.substr(i, j - i));
}

std::string Utf8Left(std::string_view s, size_t n) { return Utf8Mid(s, 0, n); }

}  // namespace vqd
