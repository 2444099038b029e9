// The simulated transducer as an IEC 60870-5-104 controlled station: on a
// memory stream (the tests, on the virtual clock) and on a loopback TCP
// port (vqd-sim). It answers STARTDT, STOPDT and TESTFR, interrogation,
// read and clock commands, sends cyclic data when asked to, and closes the
// connection, as a standard station does, when its I-frames stay
// unacknowledged for t1. As the standard has it, it may hold its STOPDT con
// until every I-frame it sent is acknowledged, and send what it still had
// before it.
//
// Faults on demand: APDUs split over several segments or joined into one,
// the connection closed after so many I-frames, negative confirmations or
// refusals, silence, a TESTFR act of its own, and a flood of TESTFR act
// from a station that has stopped reading.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/core/memory_stream.h"
#include "quenor/core/iec104_apdu.h"
#include "tools/sim/iec_station.h"
#include "tools/sim/polled_serving.h"

namespace vqd {
class VirtualClock;
}

namespace vqd::sim {

struct Iec104SimConfig {
  IecStationConfig station;  // its sizes are IEC-104's
  int answerDelayMs = 5;
  int64_t cyclicPeriodMs = 0;  // > 0: cyclic data this often once started
  int64_t t1Ms = 15000;        // unacknowledged I-frames: the connection is closed
  int splitParts = 1;          // every APDU in this many segments,
  int splitGapMs = 10;         // this far apart
  bool joinApdus = false;      // the APDUs of one answer in one segment
  int closeAfter = 0;          // > 0: closes after sending this many I-frames
  bool silent = false;         // takes everything, answers nothing
  bool testFrame = false;      // sends TESTFR act after its STARTDT con
  // After its STARTDT con: TESTFR act without end, and nothing more read,
  // so that what the PC sends fills the connection's queues.
  bool flood = false;
  // STOPDT con only once every I-frame it sent is acknowledged.
  bool stopConAfterAck = false;
  // STOPDT act finds one more round of values on its way: they go first.
  bool dataAtStop = false;
};

// One connection's station, independent of the transport.
class Iec104Server {
 public:
  struct Out {
    std::vector<uint8_t> bytes;  // empty with close
    int64_t delayMs = 0;
    bool close = false;
  };

  Iec104Server(ModbusSlave& readings, Iec104SimConfig config);
  Iec104SimConfig& Config() { return config_; }
  IecStation& Station() { return station_; }

  void Reset();  // a new connection
  std::vector<Out> OnBytes(const uint8_t* data, size_t len, int64_t nowMs);
  std::vector<Out> OnTime(int64_t nowMs);
  // When OnTime has something to do; INT64_MAX: nothing.
  int64_t NextDueMs() const;

  // The flood has begun: the station reads nothing more, and the transport
  // sends FloodBurst() every kFloodEveryMs while there is room.
  bool Flooding() const { return flooding_; }
  static std::vector<uint8_t> FloodBurst();
  static constexpr int64_t kFloodEveryMs = 10;

  int IFramesSent() const { return iSent_; }
  int IFramesReceived() const { return iReceived_; }
  int SFramesReceived() const { return sReceived_; }
  bool Closed() const { return closed_; }
  std::vector<std::string> LogSince(size_t& next) const { return station_.LogSince(next); }

 private:
  void SendI(const std::vector<uint8_t>& asdu, int64_t nowMs, std::vector<std::vector<uint8_t>>& apdus);
  void Acknowledged(uint16_t nr);
  std::vector<Out> Emit(const std::vector<std::vector<uint8_t>>& apdus);
  void Close(std::vector<Out>& out, const std::string& why);
  // The STOPDT con held for the acknowledgements, when they are all in.
  void ConfirmStopWhenAcknowledged(std::vector<std::vector<uint8_t>>& apdus);

  Iec104SimConfig config_;
  IecStation station_;
  quenor::ApduReassembler reassembler_;
  uint16_t sendCount_ = 0;
  uint16_t receiveCount_ = 0;
  std::deque<std::pair<uint16_t, int64_t>> unacknowledged_;  // N(S), when sent
  bool started_ = false;
  bool closed_ = false;
  bool flooding_ = false;
  bool stopConHeld_ = false;
  int64_t nextCyclicMs_ = INT64_MAX;
  int iSent_ = 0;
  int iReceived_ = 0;
  int sReceived_ = 0;
};

// The station on a memory stream. With a virtual clock its timed work
// (cyclic data, t1) runs as background events; without one only answers.
// Safe for a worker thread on the PC's end.
class Iec104MemoryDevice : public StreamDevice {
 public:
  Iec104MemoryDevice(ModbusSlave& readings, Iec104SimConfig config, VirtualClock* clock = nullptr);

  void OnConnect(MemoryStream& stream) override;
  void OnData(MemoryStream& stream, const std::vector<uint8_t>& data) override;
  void OnHostShutdown(MemoryStream& stream) override { stream.PeerClose(); }

  // Under the device's lock.
  template <typename F>
  auto With(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(server_);
  }

 private:
  void Deliver(MemoryStream& stream, const std::vector<Iec104Server::Out>& outs);
  void ScheduleTimeLocked(MemoryStream& stream);
  void Pour(MemoryStream& stream, int connection);

  std::mutex mutex_;
  Iec104Server server_;
  VirtualClock* clock_;
  int64_t scheduledFor_ = INT64_MAX;
  int connection_ = 0;
  size_t bytesRead_ = 0;  // of this connection
  // What the memory connection's queues take of the PC's sends once the
  // flooding station has stopped reading: ten answers of 6 bytes.
  static constexpr size_t kFloodQueueBytes = 60;
};

// The station on 127.0.0.1 (one connection at a time; a new one replaces
// the old).
class Iec104TcpServer : public PolledPart {
 public:
  Iec104TcpServer(ModbusSlave& readings, Iec104SimConfig config) : server_(readings, std::move(config)) {}
  ~Iec104TcpServer();
  Iec104TcpServer(const Iec104TcpServer&) = delete;
  Iec104TcpServer& operator=(const Iec104TcpServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port); false with a reason.
  bool Start(uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }
  // Serves for up to timeoutMs (real time).
  void Serve(int timeoutMs) { ServeParts({this}, timeoutMs); }

  void PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) override;
  void HandleReady(const pollfd* fds, size_t count) override;
  Iec104Server& Server() { return server_; }

 private:
  struct Pending {
    int64_t due;
    std::vector<uint8_t> bytes;
    bool close;
  };
  void Queue(const std::vector<Iec104Server::Out>& outs, int64_t now);
  void DropClient();
  void Pour(int64_t now);

  Iec104Server server_;
  int listen_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
  std::deque<Pending> pending_;
  int64_t nextPourMs_ = 0;
};

}  // namespace vqd::sim
