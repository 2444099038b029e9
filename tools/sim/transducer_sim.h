// A simulated VQD transducer on an RS-485 line.
//
// It reacts to what the configurator sends, byte by byte, with the line mode
// each byte was sent in:
// - the MODBUS ASCII broadcast probe at 9600,N,7,2 (answered only by a
//   legacy transducer, with a 13-character frame);
// - wake-up pulses (zero bytes at 76800 or 4800 baud, 8N1): after the third
//   pulse a transducer with a service mode answers at 19200,E,8,1 with its
//   device word, in the Ethernet variant followed by 'I' 'P' and four more
//   bytes;
// - identify requests (function 0x64), in RTU framing while in service mode
//   and in MODBUS ASCII framing at 9600,N,7,2: a request with another ID is
//   refused with the transducer's own ID, a request with its ID returns the
//   configuration image.
// Its answers leave after a configurable delay.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/core/memory_line.h"
#include "common/core/serial_port.h"
#include "tools/sim/sim_device.h"
#include "tools/sim/sim_log.h"

namespace vqd::sim {

struct TransducerConfig {
  enum class Kind {
    Service,  // wakes into the service mode (the usual transducer)
    Legacy,   // older device: answers the ASCII probe, no service mode
    Silent,   // nothing on the line
  };
  Kind kind = Kind::Service;
  uint16_t deviceWord = 0x0102;
  bool ethernet = false;
  // Answers FF FF to pulses at 76800 baud and wakes only at 4800 baud.
  bool slowWakeOnly = false;
  // When not empty, sent as the whole wake-up answer instead of the normal
  // one (short or odd answers).
  std::vector<uint8_t> wakeAnswerOverride;
  // Delay of every answer after the request's last byte.
  int answerDelayMs = 5;
  // The 16-bit ID by which requests must name this transducer.
  uint16_t deviceId = 0x0104;
  // The configuration image returned for an identify request with the right
  // ID: the bytes after the function code, before the checksum.
  std::vector<uint8_t> image;
  // How long the service mode lasts after a wake-up.
  int serviceModeMs = 10000;
};

class TransducerSim : public LineDevice, public SimDevice {
 public:

  explicit TransducerSim(TransducerConfig config = {});

  TransducerConfig& Config() { return config_; }

  // A byte from the PC. framingKnown is false on a pseudo-terminal, which
  // reports the baud rate but not parity or data bits: the framing is then
  // judged by the baud rate alone.
  void Receive(uint8_t byte, const LineMode& mode, bool framingKnown = true) override;
  void SetSink(Sink sink) override { sink_ = std::move(sink); }

  // LineDevice: answers go back on the line the byte came from.
  void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) override;

  // What happened, for tests and the command's log.
  int WakeUps() const { return wakeUps_; }
  int ProbesSeen() const { return probes_; }
  // The log entries noted since the caller last asked; next is the caller's
  // place in the log (0 at first, counting every entry ever noted), moved
  // past what is returned. Only the latest kLogKept entries are kept: a
  // caller further behind gets those.
  std::vector<std::string> LogSince(size_t& next) const override { return log_.Since(next); }
  static constexpr size_t kLogKept = SimLog::kKept;
  bool InServiceMode() const;

  static LineMode ServiceMode();  // 19200,E,8,1
  static LineMode AsciiMode();    // 9600,N,7,2

 private:
  void Send(const std::vector<uint8_t>& bytes, const LineMode& mode);
  void OnPulse(uint32_t baud);
  void OnAsciiChar(uint8_t c);
  void OnRtuByte(uint8_t b);
  void HandleRequest(const std::vector<uint8_t>& body, bool rtu);
  void Note(const std::string& text);

  TransducerConfig config_;
  Sink sink_;
  MemoryLine* line_ = nullptr;
  int pulses_ = 0;
  uint32_t pulseBaud_ = 0;
  int64_t lastPulseMs_ = 0;
  int64_t serviceUntilMs_ = -1;
  std::vector<uint8_t> ascii_;
  bool inAscii_ = false;
  std::vector<uint8_t> rtu_;
  int wakeUps_ = 0;
  int probes_ = 0;
  SimLog log_;
};

}  // namespace vqd::sim
