// The simulated transducer as a MODBUS slave: it answers read-input-register
// and read-holding-register requests (functions 4 and 3) with readings that
// move, and the clock write (function 16), in RTU or ASCII framing on a
// serial line (in memory or on a pseudo-terminal) and in MODBUS TCP framing
// on a connection (in memory or on loopback).
//
// A read of n rows from an address returns the values of the n rows of the
// register map from that row on, each taking as many bytes as its size.
//
// On demand it answers with an exception, stays silent, answers late, sends
// its replies in pieces or with a broken checksum.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/memory_stream.h"
#include "common/core/serial_port.h"
#include "tools/sim/polled_serving.h"
#include "tools/sim/sim_device.h"
#include "tools/sim/sim_log.h"

namespace vqd::sim {

struct ModbusRegister {
  std::string name;  // ends with the quantity key, as "(Ua)"
  uint32_t address = 0;
  uint8_t size = 2;
};

// The register map of a transducer model's built-in table (names as the
// configurator shows them), of the default model unless one is named:
// voltages, currents, powers, frequency, averages and the device time.
std::vector<ModbusRegister> BuiltInRegisterMap(unsigned model = 4991);

struct ModbusSlaveConfig {
  uint8_t address = 1;
  std::vector<ModbusRegister> map = BuiltInRegisterMap();
  // The serial framing the slave listens with: bytes in another framing are
  // not understood (on a pseudo-terminal only the baud rate is compared).
  // Unset: any framing, and the reply goes in the request's.
  std::optional<LineMode> line;
  int answerDelayMs = 5;  // a late reply: more than the poll period
  // Faults on demand.
  uint8_t exceptionCode = 0;  // every read is answered with this exception
  int silentEvery = 0;        // every n-th request goes unanswered (1: all)
  int splitParts = 1;         // the reply leaves in this many pieces,
  int splitGapMs = 40;        // this far apart
  bool badChecksum = false;   // the reply's CRC or LRC is wrong
  bool refuseClock = false;   // writes to the clock get exception 4
  // The reply to a clock write repeats this many of the request's four
  // bytes after the function code (register and register count), with
  // this register count in their place when it is not 0.
  int clockEchoBytes = 4;
  uint16_t clockEchoCount = 0;
};

class ModbusSlave : public SimDevice, public LineDevice, public StreamDevice {
 public:
  // Where serial replies go: bytes, the framing they are sent with, delay.
  using Sink = SimDevice::Sink;
  // A piece of a TCP reply and its delay after the request.
  struct Piece {
    std::vector<uint8_t> bytes;
    int64_t delayMs = 0;
  };

  explicit ModbusSlave(ModbusSlaveConfig config = {});

  ModbusSlaveConfig& Config() { return config_; }

  // Serial: one byte from the PC; framingKnown false on a pseudo-terminal.
  void Receive(uint8_t byte, const LineMode& mode, bool framingKnown = true) override;
  void SetSink(Sink sink) override { sink_ = std::move(sink); }
  void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) override;

  // TCP on a memory stream.
  void OnConnect(MemoryStream& stream) override;
  void OnData(MemoryStream& stream, const std::vector<uint8_t>& data) override;
  void OnHostShutdown(MemoryStream& stream) override { stream.PeerClose(); }

  // TCP on any connection: takes received bytes into buffer (one per
  // connection) and returns the reply pieces of every complete frame.
  std::vector<Piece> ReceiveTcp(std::vector<uint8_t>& buffer, const uint8_t* data, size_t len);

  // The answer PDU (function and data) to a request PDU from the PC, or
  // nothing; broadcast requests are carried out without an answer.
  std::optional<std::vector<uint8_t>> Answer(uint8_t address, const std::vector<uint8_t>& pdu);

  // The value a register holds now (readings move with the clock in force).
  int64_t ValueOf(const ModbusRegister& reg);
  // The device clock: the UTC time plus what clock writes have moved it.
  UtcTime DeviceTime();
  // Sets the device clock (the IEC clock command).
  void SetDeviceTime(const UtcTime& t);

  int RequestsSeen() const { return requests_; }
  // The log entries from number next on; next moves past them.
  std::vector<std::string> LogSince(size_t& next) const override { return log_.Since(next); }

 private:
  void OnRtuByte(uint8_t b, const LineMode& mode);
  void OnAsciiChar(uint8_t c, const LineMode& mode);
  void HandleSerial(const std::vector<uint8_t>& body, bool rtu, const LineMode& mode);
  std::vector<uint8_t> ReadRows(uint8_t function, uint16_t start, uint16_t count, std::optional<uint8_t>& error);
  void WriteClock(const std::vector<uint8_t>& payload);
  std::vector<Piece> Split(const std::vector<uint8_t>& reply) const;
  void Note(const std::string& text);

  ModbusSlaveConfig config_;
  Sink sink_;
  MemoryLine* line_ = nullptr;
  std::vector<uint8_t> rtu_;
  std::vector<uint8_t> ascii_;
  bool inAscii_ = false;
  // A frame of the transducer's service protocol is going by.
  bool inServiceFrame_ = false;
  int64_t lastByteMs_ = INT64_MIN / 2;
  std::vector<uint8_t> streamBuffer_;
  int requests_ = 0;
  int64_t clockOffsetMs_ = 0;
  SimLog log_;
};

// Serves a slave over MODBUS TCP on a loopback port.
class ModbusTcpServer : public PolledPart {
 public:
  explicit ModbusTcpServer(ModbusSlave& slave) : slave_(slave) {}
  ~ModbusTcpServer();
  ModbusTcpServer(const ModbusTcpServer&) = delete;
  ModbusTcpServer& operator=(const ModbusTcpServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port); false with a reason.
  bool Start(uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }
  // Serves for up to timeoutMs (real time): accepts connections, passes
  // their requests to the slave and sends the replies when they are due.
  void Serve(int timeoutMs) { ServeParts({this}, timeoutMs); }

  void PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) override;
  void HandleReady(const pollfd* fds, size_t count) override;

 private:
  struct Pending {
    int64_t due;
    std::vector<uint8_t> bytes;
  };
  struct Client {
    int fd;
    std::vector<uint8_t> buffer;
    std::deque<Pending> pending;
  };
  void Drop(size_t i);

  ModbusSlave& slave_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::vector<Client> clients_;
};

}  // namespace vqd::sim
