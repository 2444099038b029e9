/*
 * Gathers the bytes of a serial line into frames and answers reads and writes of one stored
 * record. Receive() filters by line mode, finds the start of a frame and waits until
 * ExpectedLength() is reached; TakeFrame() then checks the CRC, updates the record or reads it,
 * and replies through Send(). Bytes may come from a memory line through OnByte() or straight into
 * Receive() with a sink set. The fault settings shape the replies only, never the stored record.
 */
#include "tools/sim/indicator_sim.h"

#include <algorithm>
#include <cstdio>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "panels/talvik/core/indicator_record.h"

namespace vqd::sim {

namespace {

bool IsUnitAddress(uint8_t b) { return b == 0x00 || b == 0x40; }
bool IsFunction(uint8_t b) { return b == talvik::kFunctionRead || b == talvik::kFunctionWrite; }

}  // namespace

LineMode IndicatorSim::Mode() {
  LineMode m;
  m.baud = 19200;
  m.dataBits = 8;
  m.parity = Parity::Even;
  m.stopBits = StopBits::One;
  return m;
}

IndicatorSim::IndicatorSim(IndicatorConfig config) : config_(config), startMs_(GetClock().NowMs()) {
  // The unit leaves the factory showing Ua, Ub, Uc under the name "VQD".
  talvik::IndicatorSettings s;
  s.name = u"VQD";
  record_ = *talvik::BuildIndicatorRecord(s);
}

void IndicatorSim::Note(const std::string& text) { log_.NoteSince(startMs_, text); }

void IndicatorSim::OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) {
  line_ = &line;
  Receive(byte, mode, true);
}

void IndicatorSim::Receive(uint8_t byte, const LineMode& mode, bool framingKnown) {
  if (!TakesByte(Mode(), mode, framingKnown)) return;
  const int64_t now = GetClock().NowMs();
  // Checked before the new byte is stored, so that a late byte starts the next frame instead of
  // being lost with the old one. A pause of exactly kFrameGapMs still continues the frame.
  if (!frame_.empty() && now - lastByteMs_ > kFrameGapMs) {
    Note("incomplete frame dropped: " + std::to_string(frame_.size()) + " bytes");
    frame_.clear();
  }
  lastByteMs_ = now;
  frame_.push_back(byte);
  // Nothing this unit knows starts here: drop a byte and look again.
  while (!frame_.empty() && (!IsUnitAddress(frame_[0]) || (frame_.size() >= 2 && !IsFunction(frame_[1])))) {
    char text[64];
    std::snprintf(text, sizeof text, "unexpected byte %02X skipped", frame_.front());
    Note(text);
    // Only the front byte goes, since the one after it may be a real address: 00 00 6E loses its
    // first 00 and leaves the start of a read, 00 6E.
    frame_.erase(frame_.begin());
  }
  const size_t expected = ExpectedLength();
  // Zero means that the length is still unknown, so more bytes are awaited.
  if (expected == 0 || frame_.size() < expected) return;
  TakeFrame();
  frame_.clear();
}

size_t IndicatorSim::ExpectedLength() const {
  if (frame_.size() < 2) return 0;
  // Address, function and the two checksum bytes; a read request carries no data.
  if (frame_[1] == talvik::kFunctionRead) return 4;
  // A write: address, function, the record (its first byte is its length
  // minus one), checksum.
  if (frame_.size() < 3) return 0;
  // A length byte of 0x1F means a record of 32 bytes, so the frame has 2 + 31 + 1 + 2 = 36.
  return 2 + static_cast<size_t>(frame_[2]) + 1 + 2;
}

// Call once per request, as each call may use up one of ignoreNext. While silent is set, that
// count stays as it is.
bool IndicatorSim::Answering() {
  if (config_.silent) {
    Note("left unanswered (silent)");
    return false;
  }
  if (config_.ignoreNext > 0) {
    --config_.ignoreNext;
    Note("left unanswered");
    return false;
  }
  return true;
}

void IndicatorSim::TakeFrame() {
  const uint8_t address = frame_[0];
  const uint8_t function = frame_[1];
  // A frame with a bad checksum is counted and dropped without a reply; it neither changes the
  // record nor uses up ignoreNext.
  if (!CheckRtuCrc(frame_)) {
    ++refused_;
    Note(std::string(function == talvik::kFunctionRead ? "read" : "write") + " request refused: bad checksum");
    return;
  }
  lastAddress_ = address;
  if (function == talvik::kFunctionRead) {
    ++reads_;
    std::vector<uint8_t> record = record_;
    // Only the copy is cut, and a limit at or above the record's size changes nothing.
    if (config_.shortRecord > 0 && static_cast<size_t>(config_.shortRecord) < record.size())
      record.resize(static_cast<size_t>(config_.shortRecord));
    Note("read at " + Describe(address, record_));
    if (Answering()) Send(talvik::BuildIndicatorFrame(address, talvik::kFunctionRead, record));
    return;
  }
  ++writes_;
  // Stored before Answering() is asked, so a write left unanswered has still taken effect. The two
  // bytes cut at each end are address and function, and the checksum.
  record_.assign(frame_.begin() + 2, frame_.end() - 2);
  Note("record written at " + Describe(address, record_));
  if (!Answering()) return;
  std::vector<uint8_t> echo = record_;
  // Flipping the lowest bit guarantees a difference from what was written, whatever the byte was.
  if (config_.badEcho && !echo.empty()) echo.back() ^= 0x01;
  Send(talvik::BuildIndicatorFrame(config_.echoRequestAddress ? address : 0x00, talvik::kFunctionWrite, echo));
}

std::string IndicatorSim::Describe(uint8_t address, const std::vector<uint8_t>& record) const {
  char head[16];
  std::snprintf(head, sizeof head, "%02X: ", address);
  // The record is wrapped as a read reply, without checksum, so that the log shows it as Talvik's
  // own parser reads it.
  std::vector<uint8_t> reply(record.size() + 2);
  reply[0] = address;
  reply[1] = talvik::kFunctionRead;
  std::copy(record.begin(), record.end(), reply.begin() + 2);
  const auto reading = talvik::ParseIndicatorReply(reply);
  if (!reading) return head + std::string("a record too short to read");
  const std::vector<std::string> full = talvik::FullLineList(false);
  std::string text = head + std::string("lines");
  for (const talvik::LineRecord& rec : reading->records)
    text += " " + (rec.code < full.size() ? full[rec.code] : "?" + std::to_string(rec.code));
  const char* outputs[] = {"indicator", "output A", "output B", "output C"};
  text += std::string(", ") + (reading->outputSelect ? outputs[*reading->outputSelect] : "no output") + ", name \"";
  // Characters outside printable ASCII are written as hex, which keeps each log entry on one plain
  // line.
  for (char16_t c : reading->name) {
    if (c >= 0x20 && c < 0x7F) {
      text.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
      text += hex;
    }
  }
  return text + "\"";
}

void IndicatorSim::Send(const std::vector<uint8_t>& bytes) {
  LineMode mode = Mode();
  // A sink takes precedence over the line; with neither, the answer is dropped.
  if (sink_) sink_(bytes, mode, config_.answerDelayMs);
  else if (line_) line_->DeviceSend(bytes, mode, config_.answerDelayMs);
}

}  // namespace vqd::sim
