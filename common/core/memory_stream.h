// A TCP connection in memory: the PC's end as a StreamBackend, a simulated
// device at the other end, timed on the clock in force.
//
// The device sees every buffer the PC sends, as it was sent, and answers
// with segments that arrive after a delay; the PC's Receive takes whatever
// has arrived, joined as a TCP stream joins segments. Connect can be refused
// at once, or left unanswered so that it waits out its whole time-out. A
// device can stop reading: once the queues are full, the PC's Send hands
// over what still fits, waits for room for the rest on the clock, as long
// as it may, and fails.
//
// The PC's end may be used from one thread other than the device's (the
// IEC 60870-5-104 worker): the queues are guarded by a lock that is never
// held while the device is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/core/stream.h"

namespace vqd {

class MemoryStream;

// The simulated device's side.
class StreamDevice {
 public:
  virtual ~StreamDevice() = default;
  // A new connection from the PC.
  virtual void OnConnect(MemoryStream&) {}
  // One buffer the PC sent.
  virtual void OnData(MemoryStream& stream, const std::vector<uint8_t>& data) = 0;
  // The PC ended its sending side.
  virtual void OnHostShutdown(MemoryStream&) {}
};

class MemoryStream {
 public:
  MemoryStream() = default;
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  void Attach(StreamDevice* device) { device_ = device; }

  // How a connection attempt goes: accepted after connectDelayMs, refused
  // at once, or never answered (the attempt waits out its time-out).
  enum class Accept { Yes, Refuse, NoAnswer };
  void SetAccept(Accept accept) { accept_ = accept; }
  void SetConnectDelayMs(int64_t ms) { connectDelayMs_ = ms; }
  // The device reads this many bytes of a connection and then no more: the
  // connection's queues are full. A Send hands over what still fits (the
  // device sees that part, as a socket takes part of a buffer) and waits for
  // room for the rest that never comes. SIZE_MAX, the default: the device
  // reads everything.
  void SetHostSendLimit(size_t bytes);

  // The PC's end; nullptr while a connection is open (one at a time) or
  // when the attempt fails. Waits on the clock as Accept says.
  std::unique_ptr<StreamBackend> Connect(int64_t timeoutMs);

  // Device side: a segment that arrives delayMs from now; the peer's close
  // (FIN after the segments before it) and a connection failure (reset).
  void PeerSend(const std::vector<uint8_t>& bytes, int64_t delayMs = 0);
  void PeerClose(int64_t delayMs = 0);
  void PeerReset();

  // What the PC sent: every Send as one buffer, in order (a Send that went
  // out in parts, as its parts).
  std::vector<std::vector<uint8_t>> HostSends() const;
  // The device's bytes that the PC has not received yet, arrived or not.
  size_t BytesToHost() const;
  bool HostConnected() const;
  bool HostHasShutDown() const;
  int Connections() const;

 private:
  friend class MemoryStreamHost;
  struct Segment {
    int64_t arrival;
    std::vector<uint8_t> bytes;
    bool close = false;
  };
  bool HostSend(const uint8_t* data, size_t len, int64_t waitMs);
  StreamWait HostWait(int64_t timeoutMs);
  StreamRead HostReceive(uint8_t* data, size_t capacity, size_t& count);
  void HostShutdown();
  void HostGone();
  // Under the lock: whether Receive has something to report now, and when
  // the next segment arrives.
  bool ReadableLocked(int64_t now) const;
  int64_t NextArrivalLocked() const;

  StreamDevice* device_ = nullptr;
  Accept accept_ = Accept::Yes;
  int64_t connectDelayMs_ = 0;

  mutable std::mutex mutex_;
  bool connected_ = false;
  bool shutDown_ = false;
  bool reset_ = false;
  bool closedSeen_ = false;
  int connections_ = 0;
  size_t hostSendLimit_ = SIZE_MAX;
  size_t hostBytesSent_ = 0;  // of this connection
  std::deque<Segment> toHost_;
  std::vector<std::vector<uint8_t>> hostSends_;
};

// Connects endpoints that were bound to memory streams; any other endpoint
// is never answered (the attempt waits out its time-out).
class MemoryStreamConnector : public StreamConnector {
 public:
  void Bind(const Ipv4Endpoint& to, MemoryStream* stream) { streams_[to] = stream; }
  std::unique_ptr<StreamBackend> Connect(const Ipv4Endpoint& to, int64_t timeoutMs) override;
  // Endpoints asked for, in order.
  const std::vector<Ipv4Endpoint>& Requests() const { return requests_; }

 private:
  std::map<Ipv4Endpoint, MemoryStream*> streams_;
  std::vector<Ipv4Endpoint> requests_;
};

}  // namespace vqd
