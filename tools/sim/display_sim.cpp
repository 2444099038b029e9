/*
 * Bytes from the line are gathered one at a time into frame_, whose first two decide what kind of
 * frame it is and so how long it must grow. A whole frame goes to the write, read or test handler:
 * a good write replaces layout_, and a read sends that same layout back. The handlers check the
 * CRC themselves, after the length is met. An answer leaves through the sink if one is set,
 * otherwise through the line that last delivered a byte.
 */
#include "tools/sim/display_sim.h"

#include <cstdio>

#include "common/core/clock.h"

namespace vqd::sim {

// profile_ is held as a reference, so the profile must outlive the unit.
DisplaySim::DisplaySim(DisplayConfig config, const dorvane::DisplayProfile& profile)
    : config_(config), profile_(profile), startMs_(GetClock().NowMs()) {
  // The unit leaves the factory with every screen as the configurator
  // starts them, all screens in use, each for the indication time below.
  layout_.screenCount = profile_.frame.screens;
  layout_.timeS = 3;
  for (int s = 0; s < profile_.frame.screens; ++s)
    layout_.codes.insert(layout_.codes.end(), profile_.startScreen.begin(), profile_.startScreen.end());
}

void DisplaySim::Note(const std::string& text) { log_.NoteSince(startMs_, text); }

void DisplaySim::OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) {
  line_ = &line;
  Receive(byte, mode, true);
}

void DisplaySim::Receive(uint8_t byte, const LineMode& mode, bool framingKnown) {
  // A byte turned away here touches neither frame_ nor lastByteMs_, so a frame in progress goes on
  // as if it had not come.
  if (!TakesByte(profile_.lineMode, mode, framingKnown)) return;
  const int64_t now = GetClock().NowMs();
  // The pause is measured only when the next byte arrives: a frame cut off at the end of traffic
  // stays in frame_, uncounted, until then. A pause of exactly 50 ms still continues the frame, 51
  // ms drops it.
  if (!frame_.empty() && now - lastByteMs_ > kFrameGapMs) {
    ++incomplete_;
    const size_t expected = ExpectedLength();
    Note("incomplete frame dropped: " + std::to_string(frame_.size()) + " of " +
         (expected ? std::to_string(expected) : std::string("?")) + " bytes");
    frame_.clear();
  }
  lastByteMs_ = now;
  frame_.push_back(byte);
  for (;;) {
    // With two bytes held, a length of 0 can only mean an unknown start. After 00 00 the first 00
    // goes, and the one left can still begin 00 04 when 04 comes next.
    if (frame_.size() >= 2 && ExpectedLength() == 0) {
      // Nothing this unit knows starts here: drop a byte and look again.
      char text[64];
      std::snprintf(text, sizeof text, "unexpected byte %02X skipped", frame_.front());
      Note(text);
      frame_.erase(frame_.begin());
      continue;
    }
    const size_t expected = ExpectedLength();
    if (expected == 0 || frame_.size() < expected) return;
    TakeFrame();
    frame_.clear();
    return;
  }
}

size_t DisplaySim::ExpectedLength() const {
  const dorvane::DisplayFrameLayout& f = profile_.frame;
  if (frame_.size() < 2) return 0;
  if ((frame_[0] & 0x80) && frame_[1] == f.writeFunction) return f.WriteFrameLength();
  if (frame_[0] == f.readRequest[0] && frame_[1] == f.readRequest[1]) return f.readRequest.size() + 2;
  // A third byte of 80 makes the frame 3 + 80 + 2 = 85 bytes. The provisional 3 never ends a frame
  // early, because the third byte itself raises the length to at least 5.
  if (frame_[0] == 0x00 && frame_[1] == 0x04) {
    // The test frame's byte count is its third byte; until it has come the
    // frame is known to be at least that long.
    return frame_.size() < 3 ? 3 : 3 + static_cast<size_t>(frame_[2]) + 2;
  }
  if (frame_[0] == 0x00 && frame_[1] == 0x10) {
    // A write-multiple-registers broadcast: its byte count is its seventh
    // byte.
    return frame_.size() < 7 ? 7 : 7 + static_cast<size_t>(frame_[6]) + 2;
  }
  return 0;
}

bool DisplaySim::ChecksumOk() const {
  if (frame_.size() < 3) return false;
  const std::vector<uint8_t> body(frame_.begin(), frame_.end() - 2);
  const uint16_t crc = dorvane::Crc16ModbusFrame(body);
  // The CRC travels low byte first: 0x1234 must arrive as 34 12.
  return frame_[frame_.size() - 2] == (crc & 0xFF) && frame_.back() == (crc >> 8);
}

void DisplaySim::TakeFrame() {
  const dorvane::DisplayFrameLayout& f = profile_.frame;
  if (frame_[1] == f.writeFunction) OnWrite();
  else if (frame_[0] == 0x00 && (frame_[1] == 0x04 || frame_[1] == 0x10)) OnTest();
  else OnRead();
}

void DisplaySim::OnWrite() {
  const dorvane::DisplayFrameLayout& f = profile_.frame;
  if (!ChecksumOk() || frame_[2] != f.writeTag || frame_[7] != f.recordCountByte) {
    ++refused_;
    Note(ChecksumOk() ? "layout write refused: not this unit's arrangement" : "layout write refused: bad checksum");
    return;
  }
  // The read reply's parser serves here because both frames share one arrangement. If it yields
  // nothing, the stored layout stays.
  const auto data = dorvane::ParseDisplayReadReply(f, frame_);
  if (!data) return;
  layout_ = *data;
  ++writes_;
  std::string text = "layout written: " + std::to_string(layout_.screenCount) + " screen(s), " +
                     std::to_string(layout_.timeS) + " s each";
  for (int s = 0; s < layout_.screenCount && s < f.screens; ++s) {
    text += s == 0 ? "; " : " | ";
    for (int l = 0; l < f.linesPerScreen; ++l)
      text += (l ? " " : "") + CodeName(layout_.codes[static_cast<size_t>(s * f.linesPerScreen + l)]);
  }
  Note(text);
}

void DisplaySim::OnRead() {
  if (!ChecksumOk()) {
    ++refused_;
    Note("read request refused: bad checksum");
    return;
  }
  // Counted before the silent check, so unanswered requests are included.
  ++reads_;
  if (config_.silent) {
    Note("read request left unanswered (silent)");
    return;
  }
  const dorvane::DisplayFrameLayout& f = profile_.frame;
  std::vector<uint8_t> reply = dorvane::BuildDisplayWriteFrame(f, layout_.screenCount, layout_.timeS, layout_.codes);
  // The CRC covers the function byte, so the one built for a write is cut off and computed anew
  // after this change.
  reply[1] = f.readRequest[1];
  reply.resize(reply.size() - 2);
  dorvane::AppendCrc16ModbusFrame(reply);
  // Shortened after the CRC is added, so the checksum is the first thing lost. A shortReply at or
  // above the full length changes nothing.
  if (config_.shortReply > 0 && static_cast<size_t>(config_.shortReply) < reply.size())
    reply.resize(static_cast<size_t>(config_.shortReply));
  Note("read request answered with " + std::to_string(reply.size()) + " bytes");
  Send(reply);
}

void DisplaySim::OnTest() {
  const bool ok = ChecksumOk();
  testFrames_.push_back({GetClock().NowMs() - startMs_, frame_.size(), ok});
  // The register count is sent high byte first (01 02 is 258); a function-4 value takes four
  // bytes, so 80 bytes are 20 values.
  const std::string what = frame_[1] == 0x10 ? std::to_string(frame_[4] * 256 + frame_[5]) + " registers"
                                             : std::to_string(frame_[2] / 4) + " values";
  Note("test frame, " + std::to_string(frame_.size()) + " bytes (" + what + ")" + (ok ? "" : ", bad checksum"));
}

std::string DisplaySim::CodeName(uint8_t code) const {
  return code == panels::kEmptyDisplayLine ? "-" : profile_.CodeName(code);
}

void DisplaySim::Send(const std::vector<uint8_t>& bytes) {
  LineMode mode = profile_.lineMode;
  mode.dtr = mode.rts = false;
  if (sink_) sink_(bytes, mode, config_.answerDelayMs);
  else if (line_) line_->DeviceSend(bytes, mode, config_.answerDelayMs);
}

}  // namespace vqd::sim
