/*
 * Builds the frames that write, read and test a display's screen layout, and decodes the reply to
 * a read. Function bytes, record size and line count come from the layout argument. Each builder
 * appends the checksum last, as it is computed over what the frame already holds.
 */
#include "panels/dorvane/core/display_frames.h"

#include "common/core/checksum.h"

namespace dorvane {

uint16_t Crc16ModbusFrame(const std::vector<uint8_t>& frame) {
  // The length wraps at 256: a 260-byte frame is summed over its first 4 bytes.
  return vqd::Crc16Modbus(frame.data(), frame.size() % 256);
}

void AppendCrc16ModbusFrame(std::vector<uint8_t>& frame) {
  const uint16_t crc = Crc16ModbusFrame(frame);
  // Low byte first.
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

std::vector<uint8_t> BuildDisplayWriteFrame(const DisplayFrameLayout& layout, int screenCount, int timeS,
                                            const std::vector<panels::DisplayQuantityCode>& codes) {
  std::vector<uint8_t> frame;
  frame.reserve(layout.WriteFrameLength());
  // The upper four bits carry the screen count less one, plus the top bit: 3 screens give 0xA0.
  frame.push_back(static_cast<uint8_t>(((screenCount - 1) * 16 + 0x80) & 0xFF));
  frame.push_back(layout.writeFunction);
  frame.push_back(layout.writeTag);
  frame.insert(frame.end(), 3, 0x00);
  frame.push_back(static_cast<uint8_t>(timeS & 0xFF));
  frame.push_back(layout.recordCountByte);
  for (int k = 0; k < layout.Lines(); ++k) {
    const size_t at = frame.size();
    frame.insert(frame.end(), static_cast<size_t>(layout.recordSize), 0x00);
    // Lines without a code are sent as empty; surplus codes are ignored.
    frame[at + 1] = k < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(k)] : panels::kEmptyDisplayLine;
  }
  AppendCrc16ModbusFrame(frame);
  return frame;
}

std::vector<uint8_t> BuildDisplayReadRequest(const DisplayFrameLayout& layout) {
  std::vector<uint8_t> frame = layout.readRequest;
  AppendCrc16ModbusFrame(frame);
  return frame;
}

std::vector<uint8_t> BuildDisplayTestFrame(int values) {
  // Four bytes follow per value, so 6 values announce 24.
  std::vector<uint8_t> frame = {0x00, 0x04, static_cast<uint8_t>((4 * values) & 0xFF)};
  for (int i = 0; i < values; ++i) frame.insert(frame.end(), {0x1A, 0x00, 0x88, 0x88});
  AppendCrc16ModbusFrame(frame);
  return frame;
}

std::optional<DisplayLayoutData> ParseDisplayReadReply(const DisplayFrameLayout& layout,
                                                       const std::vector<uint8_t>& reply) {
  if (reply.size() < layout.ReplyLengthNeeded()) return std::nullopt;
  DisplayLayoutData data;
  // With a countMask of 7, 0xA0 gives 2 + 1 = 3 screens.
  data.screenCount = ((reply[0] >> 4) & layout.countMask) + 1;
  data.timeS = reply[6];
  data.codes.reserve(static_cast<size_t>(layout.Lines()));
  for (int k = 0; k < layout.Lines(); ++k) data.codes.push_back(reply[layout.CodeOffset(k)]);
  return data;
}

}  // namespace dorvane
