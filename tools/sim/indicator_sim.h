// A simulated indicator unit on an RS-485 line.
//
// It keeps an indicator record (three line codes, the output bytes and the
// name) and takes Talvik's frames at 19200 baud, 8 data bits, even parity,
// one stop bit, addressed to the indicator (0x00) or to its outputs (0x40):
// - a read request (function 0x6E) is answered, after a short delay, with
//   the address it came to, 0x6E and the record;
// - a record write (function 0x6D) with a good checksum replaces the record
//   and is echoed: address 0x00 (or, when told to, the address it came
//   to), 0x6D and the record as received.
// A frame is told by its first two bytes and taken whole by its length; a
// pause of more than kFrameGapMs inside one drops what has come of it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/core/memory_line.h"
#include "common/core/serial_port.h"
#include "tools/sim/sim_device.h"
#include "tools/sim/sim_log.h"

namespace vqd::sim {

struct IndicatorConfig {
  // No request is answered.
  bool silent = false;
  // The next ignoreNext requests are left unanswered (then it answers).
  int ignoreNext = 0;
  // A write is echoed with one byte of the record changed.
  bool badEcho = false;
  // A write is echoed with the address it came to instead of 0x00.
  bool echoRequestAddress = false;
  // When above 0, a read is answered with only the first shortRecord bytes
  // of the record (in a frame with a good checksum).
  int shortRecord = 0;
  // Delay of an answer after the request's last byte.
  int answerDelayMs = 20;
};

class IndicatorSim : public LineDevice, public SimDevice {
 public:
  static constexpr int64_t kFrameGapMs = 50;

  explicit IndicatorSim(IndicatorConfig config = {});

  // The line mode the unit talks in.
  static LineMode Mode();

  IndicatorConfig& Config() { return config_; }
  // The stored record; a test may set it (also to what no write carries).
  std::vector<uint8_t>& Record() { return record_; }

  void Receive(uint8_t byte, const LineMode& mode, bool framingKnown = true) override;
  void SetSink(Sink sink) override { sink_ = std::move(sink); }
  void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) override;

  int ReadsSeen() const { return reads_; }
  int WritesTaken() const { return writes_; }
  int FramesRefused() const { return refused_; }
  // The address byte of the last request taken.
  uint8_t LastAddress() const { return lastAddress_; }
  std::vector<std::string> LogSince(size_t& next) const override { return log_.Since(next); }
  const std::deque<std::string>& Log() const { return log_.Entries(); }

 private:
  size_t ExpectedLength() const;  // 0: not known yet
  void TakeFrame();
  bool Answering();
  void Send(const std::vector<uint8_t>& bytes);
  void Note(const std::string& text);
  std::string Describe(uint8_t address, const std::vector<uint8_t>& record) const;

  IndicatorConfig config_;
  std::vector<uint8_t> record_;
  Sink sink_;
  MemoryLine* line_ = nullptr;
  int64_t startMs_;
  int64_t lastByteMs_ = 0;
  std::vector<uint8_t> frame_;
  int reads_ = 0;
  int writes_ = 0;
  int refused_ = 0;
  uint8_t lastAddress_ = 0;
  SimLog log_;
};

}  // namespace vqd::sim
