// Texts: the suite works in UTF-8 inside; Windows-1251 is what the
// configuration file and some device frames carry, converted at that
// boundary. Character counts (name cuts, field widths) count characters,
// not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vqd {

// Windows-1251 bytes to UTF-8. The one unassigned byte 0x98 becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);
// UTF-8 to Windows-1251; characters that the code page lacks (and malformed
// sequences) become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view utf8);
// The first n characters (all when shorter), never splitting a character.
std::string Utf8Left(std::string_view utf8, size_t n);
// Characters from position pos on, n of them (npos: to the end).
std::string Utf8Mid(std::string_view utf8, size_t pos, size_t n = std::string::npos);

// Whether part occurs in text: a case-sensitive byte comparison, as the
// programs classify register names and combo texts. An empty part occurs
// in every text.
inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace vqd
