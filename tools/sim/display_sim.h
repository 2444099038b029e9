// A simulated display unit on an RS-485 line, of the series its display
// profile describes: the VQD series (Dorvane) by default, or the older
// QMX40 series (Dorvane40).
//
// It keeps a screen layout (screen count, indication time, one quantity
// code per line of every screen) and takes the configurator's frames in
// the profile's line mode (VQD: 19200 baud, 8 data bits, even parity, one
// stop bit; QMX40: 57600 baud, 8 data bits, no parity, two stop bits):
// - a layout write (function 0x6D) with a good checksum replaces the
//   layout; it is never answered;
// - a read request (function 0x6E) is answered, after a short delay, with
//   the layout in the write frame's arrangement (function byte 0x6E), unless
//   the unit is made silent or to answer short;
// - test frames (a MODBUS RTU reply to function 4 from address 0, or a
//   function-16 broadcast) are logged with the time they arrived.
// A frame is told by its first bytes and taken whole by its length; a pause
// of more than kFrameGapMs inside one drops what has come of it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/core/memory_line.h"
#include "common/core/serial_port.h"
#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane/core/display_profile.h"
#include "tools/sim/sim_device.h"
#include "tools/sim/sim_log.h"

namespace vqd::sim {

struct DisplayConfig {
  // Reads are not answered at all.
  bool silent = false;
  // When above 0, a read is answered with only the first shortReply bytes.
  int shortReply = 0;
  // Delay of a read's answer after the request's last byte.
  int answerDelayMs = 20;
};

class DisplaySim : public LineDevice, public SimDevice {
 public:
  static constexpr int64_t kFrameGapMs = 50;

  struct TestFrame {
    int64_t timeMs;     // since the unit was made
    size_t length;
    bool checksumOk;
  };

  explicit DisplaySim(DisplayConfig config = {},
                      const dorvane::DisplayProfile& profile = dorvane::VqdDisplayProfile());

  DisplayConfig& Config() { return config_; }
  // The stored layout; a test may set it (also to what a write cannot carry,
  // such as 6 to 8 screens).
  dorvane::DisplayLayoutData& Layout() { return layout_; }

  void Receive(uint8_t byte, const LineMode& mode, bool framingKnown = true) override;
  void SetSink(Sink sink) override { sink_ = std::move(sink); }
  void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) override;

  int WritesTaken() const { return writes_; }
  int ReadsSeen() const { return reads_; }
  int FramesRefused() const { return refused_; }
  int IncompleteFrames() const { return incomplete_; }
  const std::vector<TestFrame>& TestFrames() const { return testFrames_; }
  std::vector<std::string> LogSince(size_t& next) const override { return log_.Since(next); }
  const std::deque<std::string>& Log() const { return log_.Entries(); }

 private:
  size_t ExpectedLength() const;  // 0: not known yet
  void TakeFrame();
  void OnWrite();
  void OnRead();
  void OnTest();
  void Send(const std::vector<uint8_t>& bytes);
  void Note(const std::string& text);
  bool ChecksumOk() const;
  std::string CodeName(uint8_t code) const;

  DisplayConfig config_;
  const dorvane::DisplayProfile& profile_;
  dorvane::DisplayLayoutData layout_;
  Sink sink_;
  MemoryLine* line_ = nullptr;
  int64_t startMs_;
  int64_t lastByteMs_ = 0;
  std::vector<uint8_t> frame_;
  int writes_ = 0;
  int reads_ = 0;
  int refused_ = 0;
  int incomplete_ = 0;
  std::vector<TestFrame> testFrames_;
  SimLog log_;
};

}  // namespace vqd::sim
