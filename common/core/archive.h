// The binary archive encoding of the configuration files: a plain sequence
// of little-endian numbers and length-prefixed strings, with no header and
// no padding. Strings are Windows-1251 bytes here; the callers convert them
// at their boundary (text.h).
//
// A string's length prefix is one byte when the length is below 255;
// otherwise 0xFF and a WORD when it is below 0xFFFE; otherwise 0xFF, the
// WORD 0xFFFF and a DWORD. The reader also takes the wide form: 0xFF, the
// WORD 0xFFFE, a length of the same form counting UTF-16 units, and
// UTF-16LE text, which it converts to Windows-1251 ('?' for characters the
// code page lacks).
//
// The reader never reads past its data and never allocates more than the
// data holds: a length that reaches past the end fails like an early end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vqd {

class ArchiveWriter {
 public:
  void Byte(uint8_t value);
  void Word(uint16_t value);
  void Dword(uint32_t value);
  void Bytes(std::span<const uint8_t> bytes);
  // A Windows-1251 string with its length prefix (the narrow form).
  void String(std::string_view cp1251);

  const std::vector<uint8_t>& Data() const { return data_; }
  size_t Size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

// Why a read failed.
enum class ArchiveError {
  kNone,
  kEndOfData,      // the data ended inside the value
  kLengthPastEnd,  // a string's length reaches past the end of the data
};

class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const uint8_t> data) : data_(data) {}

  // Each read returns false when the value is not all there; the position
  // then stays where the value began, the output is left as it was, and
  // Error() tells why.
  bool Byte(uint8_t& value);
  bool Word(uint16_t& value);
  bool Dword(uint32_t& value);
  bool Bytes(size_t count, std::vector<uint8_t>& out);
  // A string in either form, as Windows-1251 bytes.
  bool String(std::string& cp1251);

  size_t Position() const { return pos_; }
  size_t Remaining() const { return data_.size() - pos_; }
  ArchiveError Error() const { return error_; }

 private:
  bool Take(size_t count, const uint8_t*& at);
  // The length prefix; wide is set for the wide form.
  bool Length(uint64_t& length, bool& wide);
  bool Fail(size_t start, ArchiveError error);

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  ArchiveError error_ = ArchiveError::kNone;
};

}  // namespace vqd
