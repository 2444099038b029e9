// An RS-485 line in memory: the PC's port at one end, a simulated device at
// the other.
//
// The device sees every byte the PC sends together with the PC's line mode
// at that moment, and queues its answers, immediately or after a delay on
// the clock in force. A byte reaches the PC intact only when the PC's port
// has the same framing (baud, data bits, parity, stop bits) as the device
// used to send it at the moment the byte arrives; otherwise the PC receives
// 0xFF in its place, as a UART does with a wrongly timed line. With 7 data
// bits only the low seven bits are carried.
//
// By default the device sees the PC's bytes at the moment they are written.
// PaceOutput() makes the line take its time instead: bytes leave one
// character time apart at the PC's baud rate, after the adapter's latency,
// and closing the PC's end drops what has not left yet, as an adapter does
// when its port is closed under a write that is still going out.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/core/serial_port.h"

namespace vqd {

class MemoryLine;
class VirtualClock;

// The simulated device's side.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // One byte sent by the PC, with the PC's line mode when it was sent.
  virtual void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) = 0;
};

class MemoryLine {
 public:
  struct SentByte {
    int64_t timeMs;
    uint8_t byte;
    LineMode mode;
  };

  MemoryLine();
  ~MemoryLine();
  MemoryLine(const MemoryLine&) = delete;
  MemoryLine& operator=(const MemoryLine&) = delete;

  // The device at the other end (the previous ones are taken off).
  void Attach(LineDevice* device) { devices_.assign(1, device); }
  // Another device on the same line: it sees every byte as the first does.
  void AddDevice(LineDevice* device) { devices_.push_back(device); }

  // The PC's end; nullptr while another host end is open (exclusive use).
  std::unique_ptr<PortBackend> OpenHost();
  bool HostOpen() const { return hostOpen_; }
  // A vanished adapter: every operation of the open host end fails.
  void SetVanished(bool vanished) { vanished_ = vanished; }
  // The port refuses modes it cannot do (an adapter without 76800 baud).
  void RefuseBaud(uint32_t baud) { refusedBauds_.push_back(baud); }
  // Bytes take time on the wire (see above); the clock delivers them to the
  // device when they have left.
  void PaceOutput(VirtualClock* clock, int64_t adapterLatencyMs = 0);
  // Bytes written by the PC that were dropped because its end was closed
  // before they left.
  size_t DroppedBytes() const { return dropped_; }

  // Device side: queue bytes for the PC, sent with the given framing, that
  // arrive delayMs from now.
  void DeviceSend(const std::vector<uint8_t>& bytes, const LineMode& deviceMode, int64_t delayMs = 0);

  // What the PC sent, in order, with its mode and time.
  const std::vector<SentByte>& HostLog() const { return hostLog_; }
  void ClearHostLog() { hostLog_.clear(); }
  // Bytes of the PC's log, without modes.
  std::vector<uint8_t> HostBytes() const;
  const LineMode& HostMode() const { return hostMode_; }
  // Every mode the PC set, in order.
  const std::vector<LineMode>& HostModeChanges() const { return modeChanges_; }
  size_t PendingForHost() const { return toHost_.size(); }

 private:
  friend class MemoryHostPort;
  struct InFlight {
    int64_t arrival;
    uint8_t byte;
    LineMode mode;
  };
  bool HostSetMode(const LineMode& mode);
  bool HostWrite(const uint8_t* data, size_t len);
  // Hands a byte from the PC to every device on the line.
  void Deliver(uint8_t byte, const LineMode& mode);
  bool HostDrain(int64_t maxMs);
  void HostClosed();
  size_t HostQueued();
  size_t HostRead(uint8_t* data, size_t len);
  LineMode HostModeAt(int64_t t) const;

  std::vector<LineDevice*> devices_;
  bool hostOpen_ = false;
  bool vanished_ = false;
  std::vector<uint32_t> refusedBauds_;
  LineMode hostMode_;
  std::vector<std::pair<int64_t, LineMode>> modeHistory_;
  std::vector<LineMode> modeChanges_;
  std::vector<SentByte> hostLog_;
  std::deque<InFlight> toHost_;
  // Paced output.
  VirtualClock* paceClock_ = nullptr;
  int64_t latencyMs_ = 0;
  int64_t lastLeaveUs_ = 0;        // when the last written byte leaves
  uint64_t nextSeq_ = 0;           // sequence number of the next byte written
  uint64_t droppedBelow_ = 0;      // bytes numbered below this were dropped
  size_t inFlight_ = 0;
  size_t dropped_ = 0;
  std::shared_ptr<MemoryLine*> self_;  // cleared when the line goes away
};

// Opens names that were bound to memory lines; other names fail.
class MemoryPortOpener : public PortOpener {
 public:
  void Bind(const std::string& name, MemoryLine* line) { lines_[name] = line; }
  std::unique_ptr<PortBackend> Open(const std::string& name) override;
  // Names asked for, in order (tests check which port was opened).
  const std::vector<std::string>& Requests() const { return requests_; }

 private:
  std::map<std::string, MemoryLine*> lines_;
  std::vector<std::string> requests_;
};

}  // namespace vqd
