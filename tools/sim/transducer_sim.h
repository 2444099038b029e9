// A simulated VQD transducer on an RS-485 line: the service protocol with
// which the configurator sets it up.
//
// It reacts to what the configurator sends, byte by byte, with the line mode
// each byte was sent in:
// - the MODBUS ASCII broadcast probe at 9600,N,7,2 (answered only by a
//   legacy transducer, with a 13-character frame);
// - wake-up pulses (zero bytes at 76800 or 4800 baud, 8N1): after the third
//   pulse a transducer with a service mode answers at 19200,E,8,1 with its
//   device word, in the Ethernet variant followed by 'I' 'P' and four more
//   bytes;
// - requests in RTU framing while in service mode, and in MODBUS ASCII
//   framing at 9600,N,7,2:
//   - identify (0x64): a request with another ID is refused with the
//     transducer's own ID (E4), one with its ID returns the stored
//     configuration image and the device trailer;
//   - the password probe (0x65 with five FF bytes): with a password, the
//     5-byte exception E5 04; without one it is refused like an image for
//     another transducer;
//   - write (0x65): in service mode with a password the first five bytes
//     must be it (else E5 04); an image for another device code is refused
//     with the transducer's ID (E5), one whose length is not that of its
//     layout (model, variant, service mode) with exception code 3 (E5 03);
//     otherwise it is stored and echoed with the trailer, the new port-1
//     address as the frame address;
//   - password change (0x6F, service mode): the current password (blanks
//     while there is none) must match; the new one is stored and the frame
//     echoed, else a 5-byte refusal.
// Its answers leave after a configurable delay; faults can be switched on.
// The clock (function 16) and the readings are the MODBUS slave's, which
// shares the line (modbus_slave.h, TransducerOnLine below).
// Passwords are never logged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/memory_line.h"
#include "common/core/serial_port.h"
#include "tools/sim/modbus_slave.h"
#include "tools/sim/sim_device.h"
#include "tools/sim/sim_log.h"

namespace vqd::sim {

struct TransducerConfig {
  enum class Kind {
    Service,  // wakes into the service mode (the usual transducer)
    Legacy,   // older device: answers the ASCII probe, no service mode
    Silent,   // nothing on the line
  };
  // Faults of the replies to requests (not of the wake-up answers).
  enum class Fault {
    None,
    Silence,        // requests go unanswered
    ShortReply,     // a reply of three bytes
    BadStartOnce,   // the first MODBUS ASCII reply does not start with ':'
    BadStartTwice,  // ... nor the second
    NoLineFeed,     // MODBUS ASCII replies end without LF
    BadChecksum,    // CRC or LRC wrong
    ShortEcho,      // a write's echo comes back shorter than the image
    ShortImage,     // the image of an identify reply ends early (checksum right)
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
  // The model; its table, its device ID and its stored image follow from
  // it unless set here.
  unsigned model = 4991;
  // The 16-bit ID by which requests must name this transducer; unset: the
  // model's (the device ID of a mapped model, else the model number). In
  // MODBUS ASCII a mapped model also answers to its model number.
  std::optional<uint16_t> deviceId;
  // Port-1 address: the address byte of the replies.
  uint8_t address = 1;
  // The stored configuration: the read-form image after the address byte,
  // without trailer; empty: the model's default configuration.
  std::vector<uint8_t> image;
  // The firmware version in the trailer (5 or 4 bytes) and the trailer's
  // length (see DeviceTrailer); unset: the whole trailer, or the version
  // alone after an image that ends without the TCP port (EndsWithoutTcpPort).
  std::vector<uint8_t> firmware = {2, 3, 0, 1, 5};
  std::optional<int> trailerLength;
  // The password the transducer asks for; empty: none.
  std::string password;
  Fault fault = Fault::None;
  // How long the service mode lasts after a wake-up.
  int serviceModeMs = 10000;
};

// The model of an Ethernet transducer that the vqd-sim command is given no
// model for: one of the Ethernet series, whose image has room for the TCP
// port.
inline constexpr unsigned kEthernetModel = 5991;

// The --fault names of the vqd-sim command, and their faults.
std::optional<TransducerConfig::Fault> FaultFromName(std::string_view name);
std::string FaultNames();  // for the usage text: every name, comma-separated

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
  int WritesStored() const { return writes_; }
  // The length of the write form (without password) that fits this
  // transducer's layout.
  size_t ImageLength() const;
  // The log entries noted since the caller last asked; next is the caller's
  // place in the log (0 at first, counting every entry ever noted), moved
  // past what is returned. Only the latest kLogKept entries are kept: a
  // caller further behind gets those.
  std::vector<std::string> LogSince(size_t& next) const override { return log_.Since(next); }
  static constexpr size_t kLogKept = SimLog::kKept;
  bool InServiceMode() const;

  // The ID requests must carry, the stored image (the model's default one
  // until a write or the config gives another) and the trailer sent after it.
  uint16_t DeviceId() const;
  const std::vector<uint8_t>& StoredImage();
  std::vector<uint8_t> Trailer();

  static LineMode ServiceMode();  // 19200,E,8,1
  static LineMode AsciiMode();    // 9600,N,7,2

 private:
  enum class ReplyKind { Plain, Image, Echo };
  void Send(const std::vector<uint8_t>& bytes, const LineMode& mode);
  void Reply(std::vector<uint8_t> out, bool rtu, ReplyKind kind = ReplyKind::Plain);
  void OnPulse(uint32_t baud);
  void OnAsciiChar(uint8_t c);
  void OnRtuByte(uint8_t b);
  void HandleRequest(const std::vector<uint8_t>& body, bool rtu);
  void Identify(const std::vector<uint8_t>& body, bool rtu);
  void Write(const std::vector<uint8_t>& body, bool rtu);
  void ChangePassword(const std::vector<uint8_t>& body);
  std::vector<uint8_t> Refusal(uint8_t function) const;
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
  int writes_ = 0;
  int badStartsSent_ = 0;
  SimLog log_;
};

// A whole simulated transducer as the programs meet it on one line: the
// service protocol and the MODBUS slave (readings and the clock) of the
// same model at the same address.
class TransducerOnLine {
 public:
  explicit TransducerOnLine(TransducerConfig config = {});
  // Puts both on the line (the line's previous devices are replaced).
  void AttachTo(MemoryLine& line);

  TransducerSim service;
  ModbusSlave modbus;
};

}  // namespace vqd::sim
