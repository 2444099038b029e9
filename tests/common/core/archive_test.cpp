// The archive encoding byte by byte: little-endian numbers, the three
// length forms of a string, the wide form on reading, and reads that stop
// at the end of the data without moving.
#include "common/core/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vqd {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(void (*write)(ArchiveWriter&)) {
  ArchiveWriter w;
  write(w);
  return w.Data();
}

TEST(Archive, NumbersAreLittleEndian) {
  ArchiveWriter w;
  w.Byte(0x12);
  w.Word(0x3456);
  w.Dword(0xC0A80001);
  EXPECT_EQ(w.Data(), (Bytes{0x12, 0x56, 0x34, 0x01, 0x00, 0xA8, 0xC0}));

  ArchiveReader r(w.Data());
  uint8_t b = 0;
  uint16_t word = 0;
  uint32_t dword = 0;
  ASSERT_TRUE(r.Byte(b) && r.Word(word) && r.Dword(dword));
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(word, 0x3456);
  EXPECT_EQ(dword, 0xC0A80001u);
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(Archive, StringLengthForms) {
  struct Case {
    size_t length;
    Bytes prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {7, {0x07}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    ArchiveWriter w;
    w.String(text);
    ASSERT_EQ(w.Size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(w.Data().begin(), w.Data().begin() + static_cast<long>(c.prefix.size())), c.prefix);

    ArchiveReader r(w.Data());
    std::string back;
    ASSERT_TRUE(r.String(back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(Archive, WideStringsAreReadAsWindows1251) {
  // "Uф" and a character the code page lacks, in the short and the long
  // length forms of the wide string.
  const Bytes shortForm = {0xFF, 0xFE, 0xFF, 0x03, 'U', 0x00, 0x44, 0x04, 0xAC, 0x20, 0x26};
  ArchiveReader r(shortForm);
  std::string text;
  ASSERT_TRUE(r.String(text));
  EXPECT_EQ(text, "U\xF4\x88");  // ф and € in Windows-1251
  uint8_t tail = 0;
  ASSERT_TRUE(r.Byte(tail));
  EXPECT_EQ(tail, 0x26);

  Bytes longForm = {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01};  // 300 units
  for (int i = 0; i < 300; ++i) {
    longForm.push_back(i == 0 ? 0x00 : 'a');
    longForm.push_back(i == 0 ? 0x27 : 0x00);  // U+2700 has no Windows-1251 character
  }
  ArchiveReader r2(longForm);
  ASSERT_TRUE(r2.String(text));
  EXPECT_EQ(text, "?" + std::string(299, 'a'));
  EXPECT_EQ(r2.Remaining(), 0u);
}

TEST(Archive, ReadsStopAtTheEndWithoutMoving) {
  const Bytes all = Written([](ArchiveWriter& w) {
    w.Byte(1);
    w.Word(2);
    w.Dword(3);
    w.String("abc");
  });
  for (size_t cut = 0; cut < all.size(); ++cut) {
    SCOPED_TRACE(cut);
    ArchiveReader r(std::span<const uint8_t>(all.data(), cut));
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    std::string s = "kept";
    size_t before = 0;
    bool ok = true;
    for (int field = 0; field < 4 && ok; ++field) {
      before = r.Position();
      switch (field) {
        case 0: ok = r.Byte(b); break;
        case 1: ok = r.Word(w); break;
        case 2: ok = r.Dword(d); break;
        case 3: ok = r.String(s); break;
      }
    }
    ASSERT_FALSE(ok);
    EXPECT_EQ(r.Position(), before);
    EXPECT_EQ(s, "kept");
    EXPECT_NE(r.Error(), ArchiveError::kNone);
  }
}

TEST(Archive, LengthsPastTheEndAreRefusedBeforeAnythingIsRead) {
  const Bytes cases[] = {
      {0x05, 'a', 'b'},                                // 5 characters, 2 there
      {0xFF, 0x00, 0x10, 'a'},                         // 4096
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},      // 4 GiB
      {0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b'},        // wide: 2 units, 3 bytes
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},  // wide: 2^31 units
  };
  for (const Bytes& bytes : cases) {
    ArchiveReader r(bytes);
    std::string s;
    EXPECT_FALSE(r.String(s));
    EXPECT_EQ(r.Error(), ArchiveError::kLengthPastEnd);
    EXPECT_EQ(r.Position(), 0u);
  }
  // A prefix that is not all there is an early end.
  const Bytes cutPrefix = {0xFF, 0xFE};
  ArchiveReader r(cutPrefix);
  std::string s;
  EXPECT_FALSE(r.String(s));
  EXPECT_EQ(r.Error(), ArchiveError::kEndOfData);
}

}  // namespace
}  // namespace vqd
