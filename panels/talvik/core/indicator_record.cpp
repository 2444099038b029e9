/*
 * Translates between the dialog's settings and the bytes exchanged with an indicator unit. On the
 * way out the settings become a record, which is then wrapped in address, function and checksum.
 * On the way back a frame is checked and stripped of its checksum, and the remaining content,
 * still led by address and function, is what the reply parser expects.
 */
#include "panels/talvik/core/indicator_record.h"

#include "common/core/checksum.h"

namespace talvik {

std::vector<std::string> FullLineList(bool cyrillicMean) {
  std::vector<std::string> list;
  for (int code = 0; code < panels::kDisplayQuantityCount; ++code)
    list.emplace_back(panels::kDisplayQuantityNames[static_cast<size_t>(code)]);
  // Only the spelling of item 3 changes; its position must not, since an item's index is the code
  // sent.
  if (cyrillicMean) list[3] = kMeanPhaseVoltageCyrillic;
  list.emplace_back(kBlankItem);
  return list;
}

std::vector<std::string> ReducedLineList() {
  return {"Ua", "Ub", "Uc", kMeanPhaseVoltageCyrillic, "Uo", "Uab", "Ubc", "Uca", "Ucp", "f", kBlankItem};
}

uint8_t UnitAddress(int outputSelect) { return outputSelect == kIndicator ? 0x00 : 0x40; }

namespace {

// The four output bytes of every line record.
void AppendOutputBytes(std::vector<uint8_t>& record, int outputSelect) {
  switch (outputSelect) {
    case kOutputA: record.insert(record.end(), {0x41, 0x00, 0x00, 0x00}); break;
    case kOutputB: record.insert(record.end(), {0x42, 0x00, 0x00, 0x00}); break;
    case kOutputC: record.insert(record.end(), {0x43, 0x00, 0x00, 0x00}); break;
    default: record.insert(record.end(), {0x00, 0x01, 0x00, 0x00}); break;
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildIndicatorRecord(const IndicatorSettings& s) {
  if (s.name.size() > kMaxNameLength) return std::nullopt;
  std::vector<uint8_t> record;
  record.reserve(34 + s.name.size());
  // Counts the bytes after this one: 5 of header, 3 records of 7, 6 fixed bytes, the name and its
  // zero. A name of 222 characters gives 255, hence the length limit.
  record.push_back(static_cast<uint8_t>(33 + s.name.size()));
  record.insert(record.end(), {s.address, 0x04, 0x00, 0xFA, 0x03});
  for (int code : s.codes) {
    // A line without a selection has -1, which becomes 0xFFFF and goes out as FF FF.
    const auto c = static_cast<uint16_t>(code);
    record.insert(record.end(), {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF), 0x04});
    AppendOutputBytes(record, s.outputSelect);
  }
  record.insert(record.end(), {0x00, 0x01, 0x01, 0x00, 0x00, static_cast<uint8_t>(s.blankCode)});
  for (char16_t unit : s.name) record.push_back(static_cast<uint8_t>(unit & 0xFF));
  record.push_back(0x00);
  return record;
}

std::vector<uint8_t> BuildIndicatorFrame(uint8_t address, uint8_t function, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame;
  frame.reserve(payload.size() + 4);
  frame.push_back(address);
  frame.push_back(function);
  frame.insert(frame.end(), payload.begin(), payload.end());
  vqd::AppendCrc16(frame);
  return frame;
}

FrameStatus DecodeIndicatorFrame(const std::vector<uint8_t>& received, std::vector<uint8_t>& out) {
  const size_t n = received.size();
  if (n == 0) return kFrameNothing;
  if (n == 1) return kFrameMalformed;
  // (Two bytes are nothing but a checksum, and never a frame.)
  if (!vqd::CheckRtuCrc(received)) return kFrameBadChecksum;
  const size_t body = n - 2;
  if (body < 3) return kFrameMalformed;
  const uint8_t function = received[1];
  // Gathered apart from out, so that a frame found malformed further down leaves out untouched.
  std::vector<uint8_t> content = {received[0], function};
  if (function == kFunctionWrite || function == kFunctionRead) {
    content.insert(content.end(), received.begin() + 2, received.begin() + static_cast<std::ptrdiff_t>(body));
  } else if (function == 6) {
    // Address, function, two register bytes and two value bytes; only the value is passed on.
    if (body < 6) return kFrameMalformed;
    content.insert(content.end(), {received[4], received[5]});
  } else {
    const size_t count = received[2];
    if (2 + count > body) return kFrameMalformed;
    content.insert(content.end(), received.begin() + 2, received.begin() + 2 + static_cast<std::ptrdiff_t>(count));
  }
  out.insert(out.end(), content.begin(), content.end());
  return kFrameAccepted;
}

std::optional<IndicatorReading> ParseIndicatorReply(const std::vector<uint8_t>& r) {
  constexpr size_t kCountAt = 7;  // the number of line records, which follow it
  constexpr size_t kRecordsAt = kCountAt + 1;
  constexpr size_t kRecordSize = 7;
  constexpr size_t kFixedBytes = 6;  // 0x00 0x01 0x01 0x00 0x00 and the blank item's code
  if (r.size() <= kCountAt) return std::nullopt;
  const size_t m = r[kCountAt];
  // Three records put this at 8 + 21 + 6 = 35; a reply of exactly 35 bytes is accepted with an
  // empty name.
  const size_t nameAt = kRecordsAt + kRecordSize * m + kFixedBytes;
  if (r.size() < nameAt) return std::nullopt;
  IndicatorReading reading;
  for (size_t j = 0; j < m; ++j) {
    const size_t i = kRecordsAt + kRecordSize * j;
    LineRecord rec;
    rec.code = static_cast<uint16_t>(r[i] * 256 + r[i + 1]);
    const size_t toCome = m - j;  // this record included
    rec.line = toCome >= 1 && toCome <= 3 ? static_cast<int>(3 - toCome) : -1;
    reading.records.push_back(rec);
    // Byte i + 3 is the first output byte, after the code and 0x04: 0x42 in a reply from 0x40
    // gives 2, kOutputB.
    reading.outputSelect = r[0] == 0x40 && r[i + 3] >= 0x41 && r[i + 3] <= 0x43 ? r[i + 3] - 0x40 : kIndicator;
  }
  for (size_t i = nameAt; i < r.size() && r[i] != 0x00; ++i) reading.name.push_back(static_cast<char16_t>(r[i]));
  return reading;
}

}  // namespace talvik
