/*
 * Turns numbers and length-prefixed strings into bytes and back. The writer builds its larger
 * values out of Byte and Word, all appended to one growing vector. The reader moves pos_ through
 * data it does not own: Take does the bounds check and the advance for the fixed-size reads and
 * Bytes, while String checks its text itself once Length has decoded the prefix. A failed read
 * goes through Fail, which sets the position and the error together.
 */
#include "common/core/archive.h"

#include "common/core/text.h"

namespace vqd {

namespace {

// Lengths 0 to 254 are the prefix byte itself. 0xFF announces a longer form, so length 255 is
// written as FF FF 00.
constexpr uint8_t kLongLength = 0xFF;
constexpr uint16_t kWideMarker = 0xFFFE;
constexpr uint16_t kDwordLength = 0xFFFF;

}  // namespace

// ---- writer ------------------------------------------------------------------

void ArchiveWriter::Byte(uint8_t value) { data_.push_back(value); }

void ArchiveWriter::Word(uint16_t value) {
  Byte(static_cast<uint8_t>(value));
  Byte(static_cast<uint8_t>(value >> 8));
}

void ArchiveWriter::Dword(uint32_t value) {
  Word(static_cast<uint16_t>(value));
  Word(static_cast<uint16_t>(value >> 16));
}

void ArchiveWriter::Bytes(std::span<const uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }

void ArchiveWriter::String(std::string_view cp1251) {
  const size_t n = cp1251.size();
  if (n < kLongLength) {
    Byte(static_cast<uint8_t>(n));
  } else if (n < kWideMarker) {
    Byte(kLongLength);
    Word(static_cast<uint16_t>(n));
  } else {
    // 65534 already needs this form, because as a WORD it would read as the wide marker. It is
    // written as FF FF FF FE FF 00 00.
    Byte(kLongLength);
    Word(kDwordLength);
    Dword(static_cast<uint32_t>(n));
  }
  for (char c : cp1251) Byte(static_cast<uint8_t>(c));
}

// ---- reader ------------------------------------------------------------------

bool ArchiveReader::Fail(size_t start, ArchiveError error) {
  pos_ = start;
  // A later successful read does not clear the error, so it has a meaning only right after a read
  // returned false.
  error_ = error;
  return false;
}

bool ArchiveReader::Take(size_t count, const uint8_t*& at) {
  // Comparing with what remains, not adding count to pos_, keeps a huge count from overflowing the
  // sum.
  if (count > Remaining()) return Fail(pos_, ArchiveError::kEndOfData);
  at = data_.data() + pos_;
  pos_ += count;
  return true;
}

bool ArchiveReader::Byte(uint8_t& value) {
  const uint8_t* at = nullptr;
  if (!Take(1, at)) return false;
  value = at[0];
  return true;
}

bool ArchiveReader::Word(uint16_t& value) {
  const uint8_t* at = nullptr;
  if (!Take(2, at)) return false;
  value = static_cast<uint16_t>(at[0] | (at[1] << 8));
  return true;
}

bool ArchiveReader::Dword(uint32_t& value) {
  const uint8_t* at = nullptr;
  if (!Take(4, at)) return false;
  value = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
          (static_cast<uint32_t>(at[3]) << 24);
  return true;
}

bool ArchiveReader::Bytes(size_t count, std::vector<uint8_t>& out) {
  const uint8_t* at = nullptr;
  if (!Take(count, at)) return false;
  out.assign(at, at + count);
  return true;
}

// On failure the position may be left inside the prefix; String, the caller, rewinds it.
bool ArchiveReader::Length(uint64_t& length, bool& wide) {
  wide = false;
  uint8_t b = 0;
  if (!Byte(b)) return false;
  if (b < kLongLength) {
    length = b;
    return true;
  }
  uint16_t w = 0;
  if (!Word(w)) return false;
  if (w == kWideMarker) {
    // The wide form: the length again, in the narrow form's prefixes.
    wide = true;
    if (!Byte(b)) return false;
    if (b < kLongLength) {
      length = b;
      return true;
    }
    if (!Word(w)) return false;
  }
  // After the wide marker a second 0xFFFE is an ordinary length, 65534.
  if (w < kDwordLength) {
    length = w;
    return true;
  }
  uint32_t d = 0;
  if (!Dword(d)) return false;
  length = d;
  return true;
}

bool ArchiveReader::String(std::string& cp1251) {
  const size_t start = pos_;
  uint64_t length = 0;
  bool wide = false;
  // Keeps the error the inner read set and only moves the position back to the start of the
  // prefix.
  if (!Length(length, wide)) return Fail(start, error_);
  // In 64 bits, doubling even the largest DWORD length cannot overflow.
  const uint64_t bytes = wide ? 2 * length : length;
  if (bytes > Remaining()) return Fail(start, ArchiveError::kLengthPastEnd);
  const uint8_t* at = data_.data() + pos_;
  pos_ += static_cast<size_t>(bytes);
  if (!wide) {
    cp1251.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(bytes));
    return true;
  }
  std::u16string units;
  units.reserve(static_cast<size_t>(length));
  for (size_t i = 0; i < length; ++i) units.push_back(static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8)));
  cp1251 = Utf8ToCp1251(Utf16ToUtf8(units));
  return true;
}

}  // namespace vqd
