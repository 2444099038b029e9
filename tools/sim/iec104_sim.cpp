/*
 * The protocol station does no input or output of its own: it is given received bytes and the
 * current time, and returns Out records, bytes or a close, each with a delay. Two carriers carry
 * these out, one on an in-memory stream driven by a virtual clock, one on a loopback socket inside
 * a poll loop. Both ask NextDueMs when the station needs to be called again without new data.
 * Sequence counts, unacknowledged frames and the start, stop and flood states belong to one
 * connection, so a carrier must call Reset for each new one.
 */
#include "tools/sim/iec104_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/core/clock.h"
#include "common/core/format.h"
#include "tools/sim/loopback_listener.h"

namespace vqd::sim {

using namespace quenor;

Iec104Server::Iec104Server(ModbusSlave& readings, Iec104SimConfig config)
    : config_(std::move(config)), station_(readings, [&] {
        // The sizes given in the configuration are overridden, as IEC 104 fixes them. The lambda
        // reads config_, which must therefore be initialised before station_.
        IecStationConfig s = config_.station;
        s.sizes = kIec104Sizes;
        return s;
      }()) {}

void Iec104Server::Reset() {
  reassembler_.Clear();
  sendCount_ = receiveCount_ = 0;
  unacknowledged_.clear();
  started_ = false;
  closed_ = false;
  flooding_ = false;
  stopConHeld_ = false;
  // No cyclic round is due until STARTDT sets a time.
  nextCyclicMs_ = INT64_MAX;
}

// A U-frame is 6 bytes, so a burst is 6000 bytes.
std::vector<uint8_t> Iec104Server::FloodBurst() {
  std::vector<uint8_t> burst;
  const std::vector<uint8_t> test = BuildUFrame(kTestFrAct);
  for (int i = 0; i < 1000; ++i) burst.insert(burst.end(), test.begin(), test.end());
  return burst;
}

// The frame carries the count before it is raised, so the first one is number 0. The time stored
// beside the number is what t1 is measured from, and receiveCount_ acknowledges the PC's frames
// along the way.
void Iec104Server::SendI(const std::vector<uint8_t>& asdu, int64_t nowMs, std::vector<std::vector<uint8_t>>& apdus) {
  apdus.push_back(BuildIFrame(sendCount_, receiveCount_, asdu));
  unacknowledged_.push_back({sendCount_, nowMs});
  sendCount_ = static_cast<uint16_t>((sendCount_ + 1) % kSequenceModulo);
  ++iSent_;
}

// Taking 1 off the unsigned distance makes a distance of 0 huge, which ends the loop. With frames
// 3, 4 and 5 waiting, N(R) = 5 gives 1 for frame 3 and 0 for frame 4, so both go, while 5 stays.
// An N(R) behind the oldest frame lands in the upper half and removes nothing.
void Iec104Server::Acknowledged(uint16_t nr) {
  // Every I-frame before N(R) is acknowledged.
  while (!unacknowledged_.empty() &&
         SequenceDistance(nr, unacknowledged_.front().first) - 1u < kSequenceModulo / 2) {
    unacknowledged_.pop_front();
  }
}

// Must run after each Acknowledged call, since that is where the last frame holding back the
// confirmation may disappear.
void Iec104Server::ConfirmStopWhenAcknowledged(std::vector<std::vector<uint8_t>>& apdus) {
  if (!stopConHeld_ || !unacknowledged_.empty()) return;
  stopConHeld_ = false;
  station_.Note("STOPDT confirmed: every I-frame acknowledged");
  apdus.push_back(BuildUFrame(kStopDtCon));
}

void Iec104Server::Close(std::vector<Out>& out, const std::string& why) {
  station_.Note(why);
  // The station is deaf from here on, while the carrier closes one millisecond after the normal
  // answer delay, so answers sent whole at that delay still go first.
  closed_ = true;
  started_ = false;
  Out o;
  o.close = true;
  o.delayMs = config_.answerDelayMs + 1;
  out.push_back(o);
}

std::vector<Iec104Server::Out> Iec104Server::Emit(const std::vector<std::vector<uint8_t>>& apdus) {
  std::vector<Out> out;
  if (apdus.empty()) return out;
  // Joined APDUs travel in a single send, which makes the receiver find the boundaries itself;
  // splitParts has no effect then.
  if (config_.joinApdus) {
    Out o{{}, config_.answerDelayMs, false};
    for (const auto& a : apdus) o.bytes.insert(o.bytes.end(), a.begin(), a.end());
    out.push_back(std::move(o));
    return out;
  }
  int64_t delay = config_.answerDelayMs;
  const size_t parts = static_cast<size_t>(std::max(config_.splitParts, 1));
  for (const auto& a : apdus) {
    // Never more parts than bytes, so no part is empty.
    const size_t n = std::min(parts, a.size());
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      // Dividing what is left by the parts left uses up the whole APDU: 16 bytes in 3 parts become
      // 5, 5 and 6.
      const size_t len = (a.size() - at) / (n - i);
      out.push_back({std::vector<uint8_t>(a.begin() + static_cast<std::ptrdiff_t>(at),
                                          a.begin() + static_cast<std::ptrdiff_t>(at + len)),
                     delay, false});
      at += len;
      // The delay keeps growing from one APDU to the next, so the parts of a later one cannot
      // overtake an earlier one.
      if (n > 1) delay += config_.splitGapMs;
    }
  }
  return out;
}

std::vector<Iec104Server::Out> Iec104Server::OnBytes(const uint8_t* data, size_t len, int64_t nowMs) {
  std::vector<Out> out;
  if (closed_ || flooding_) return out;
  reassembler_.Feed(data, len);
  std::vector<std::vector<uint8_t>> apdus;
  std::vector<uint8_t> apdu;
  // One read may hold several APDUs or only a piece of one; an unfinished piece stays in the
  // reassembler for the next call.
  for (;;) {
    const ApduReassembler::Result r = reassembler_.Next(apdu);
    if (r == ApduReassembler::Result::NeedMore) break;
    if (r == ApduReassembler::Result::Bad) {
      // Answers to the good APDUs before the bad one are still sent, ahead of the close.
      out = Emit(apdus);
      Close(out, "APDU with a bad start or length: connection closed");
      return out;
    }
    switch (FormatOf(apdu[2])) {
      case ApduFormat::S:
        ++sReceived_;
        Acknowledged(ReceiveCountOf(apdu));
        ConfirmStopWhenAcknowledged(apdus);
        break;
      case ApduFormat::U:
        // A silent station still counts frames and takes acknowledgements; it only stops
        // answering.
        if (config_.silent) break;
        if (apdu[2] == kStartDtAct) {
          station_.Note("STARTDT");
          apdus.push_back(BuildUFrame(kStartDtCon));
          started_ = true;
          if (config_.cyclicPeriodMs > 0) nextCyclicMs_ = nowMs + config_.cyclicPeriodMs;
          if (config_.testFrame) apdus.push_back(BuildUFrame(kTestFrAct));
          if (config_.flood) {
            station_.Note("flooding with TESTFR act, reading nothing more");
            flooding_ = true;
            // Leaves at once: APDUs that came in the same read after STARTDT are not looked at.
            return Emit(apdus);
          }
        } else if (apdu[2] == kStopDtAct) {
          station_.Note("STOPDT");
          started_ = false;
          nextCyclicMs_ = INT64_MAX;
          if (config_.dataAtStop) {
            // These frames go out after started_ is cleared and count as unacknowledged, so with
            // stopConAfterAck they hold the confirmation back themselves.
            for (const auto& a : station_.CyclicData()) SendI(a, nowMs, apdus);
          }
          if (config_.stopConAfterAck && !unacknowledged_.empty()) {
            station_.Note(Format("STOPDT con held: %zu I-frames unacknowledged", unacknowledged_.size()));
            stopConHeld_ = true;
          } else {
            apdus.push_back(BuildUFrame(kStopDtCon));
          }
        } else if (apdu[2] == kTestFrAct) {
          apdus.push_back(BuildUFrame(kTestFrCon));
        }
        break;
      case ApduFormat::I: {
        ++iReceived_;
        // Raised before the answers are built, so they already acknowledge this frame. It is
        // raised even when the station is silent or not started.
        receiveCount_ = static_cast<uint16_t>((receiveCount_ + 1) % kSequenceModulo);
        Acknowledged(ReceiveCountOf(apdu));
        ConfirmStopWhenAcknowledged(apdus);
        if (config_.silent || !started_) break;
        // The first six bytes are the start byte, the length and four control bytes.
        const std::vector<uint8_t> asdu(apdu.begin() + 6, apdu.end());
        for (const auto& a : station_.Answer(asdu, nowMs)) SendI(a, nowMs, apdus);
        break;
      }
    }
  }
  out = Emit(apdus);
  // Checked after the whole batch, so the limit can be passed: with closeAfter at 5 and 4 sent, an
  // answer of 3 frames closes after 7.
  if (config_.closeAfter > 0 && iSent_ >= config_.closeAfter && !closed_) {
    Close(out, Format("connection closed after %d I-frames", iSent_));
  }
  return out;
}

std::vector<Iec104Server::Out> Iec104Server::OnTime(int64_t nowMs) {
  std::vector<Out> out;
  if (closed_) return out;
  // The oldest frame is at the front, so looking at it alone is enough. This comes before the
  // cyclic data so that nothing new is sent on an expired connection.
  if (!unacknowledged_.empty() && nowMs - unacknowledged_.front().second >= config_.t1Ms) {
    Close(out, "t1 expired without an acknowledgement: connection closed");
    return out;
  }
  if (started_ && nowMs >= nextCyclicMs_) {
    // Counted from now rather than from the missed time, so a late call brings one round and not
    // several to catch up.
    nextCyclicMs_ = nowMs + config_.cyclicPeriodMs;
    std::vector<std::vector<uint8_t>> apdus;
    for (const auto& a : station_.CyclicData()) SendI(a, nowMs, apdus);
    out = Emit(apdus);
    if (config_.closeAfter > 0 && iSent_ >= config_.closeAfter) {
      Close(out, Format("connection closed after %d I-frames", iSent_));
    }
  }
  return out;
}

int64_t Iec104Server::NextDueMs() const {
  if (closed_) return INT64_MAX;
  int64_t due = started_ ? nextCyclicMs_ : INT64_MAX;
  if (!unacknowledged_.empty()) due = std::min(due, unacknowledged_.front().second + config_.t1Ms);
  return due;
}

// ---- on a memory stream ----------------------------------------------------------

Iec104MemoryDevice::Iec104MemoryDevice(ModbusSlave& readings, Iec104SimConfig config, VirtualClock* clock)
    : server_(readings, std::move(config)), clock_(clock) {}

// Must be called without mutex_ held, as the callers here do, so that the lock does not span calls
// into the stream.
void Iec104MemoryDevice::Deliver(MemoryStream& stream, const std::vector<Iec104Server::Out>& outs) {
  for (const Iec104Server::Out& o : outs) {
    if (o.close) stream.PeerClose(o.delayMs);
    else stream.PeerSend(o.bytes, o.delayMs);
  }
}

// The caller holds mutex_. A wake-up already set for an earlier or equal time is enough, since it
// schedules the next one when it runs; an earlier due time gets an additional wake-up. Without a
// clock nothing is scheduled.
void Iec104MemoryDevice::ScheduleTimeLocked(MemoryStream& stream) {
  if (!clock_) return;
  const int64_t due = server_.NextDueMs();
  if (due == INT64_MAX || due >= scheduledFor_) return;
  scheduledFor_ = due;
  const int connection = connection_;
  // The callback keeps this device and the stream by pointer and reference, so both must live
  // until it has run.
  clock_->Schedule(due - clock_->NowMs(), [this, &stream, connection] {
    std::vector<Iec104Server::Out> outs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A wake-up left over from an earlier connection must not act on the present one.
      if (connection != connection_) return;
      scheduledFor_ = INT64_MAX;
      outs = server_.OnTime(clock_->NowMs());
      ScheduleTimeLocked(stream);
    }
    Deliver(stream, outs);
  });
}

void Iec104MemoryDevice::OnConnect(MemoryStream& stream) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The new number makes callbacks scheduled for the connection before give up.
    ++connection_;
    scheduledFor_ = INT64_MAX;
    bytesRead_ = 0;
    server_.Reset();
  }
  // Lifts the limit a flood on the last connection may have left.
  stream.SetHostSendLimit(SIZE_MAX);
}

void Iec104MemoryDevice::OnData(MemoryStream& stream, const std::vector<uint8_t>& data) {
  std::vector<Iec104Server::Out> outs;
  bool floodBegins = false;
  size_t limit = 0;
  int connection = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool flooding = server_.Flooding();
    // The data that sets off the flood still counts as read, later data does not; the limit below
    // is this total plus the room in the queues.
    if (!flooding) bytesRead_ += data.size();
    outs = server_.OnBytes(data.data(), data.size(), GetClock().NowMs());
    ScheduleTimeLocked(stream);
    floodBegins = !flooding && server_.Flooding();
    limit = bytesRead_ + kFloodQueueBytes;
    connection = connection_;
  }
  // The station stops reading: the PC's sends fill the queues.
  if (floodBegins) stream.SetHostSendLimit(limit);
  Deliver(stream, outs);
  if (floodBegins) Pour(stream, connection);
}

// Keeps a burst of TESTFR act on its way to the PC, on the virtual clock,
// for as long as the connection lasts.
void Iec104MemoryDevice::Pour(MemoryStream& stream, int connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection != connection_) return;
  }
  if (!stream.HostConnected()) return;
  const std::vector<uint8_t> burst = Iec104Server::FloodBurst();
  // Topped up only when less than one burst is waiting, so the queue stays under two bursts, 12000
  // bytes, however slowly the PC reads.
  if (stream.BytesToHost() < burst.size()) stream.PeerSend(burst);
  if (clock_) clock_->Schedule(Iec104Server::kFloodEveryMs, [this, &stream, connection] { Pour(stream, connection); });
}

// ---- on loopback -------------------------------------------------------------------

Iec104TcpServer::~Iec104TcpServer() {
  DropClient();
  if (listen_ >= 0) close(listen_);
}

bool Iec104TcpServer::Start(uint16_t port, std::string& error) {
  listen_ = ListenOnLoopback(port, port_, error);
  return listen_ >= 0;
}

void Iec104TcpServer::DropClient() {
  if (client_ >= 0) close(client_);
  client_ = -1;
  // What was queued belongs to the closed connection and must not reach the next client.
  pending_.clear();
}

void Iec104TcpServer::Queue(const std::vector<Iec104Server::Out>& outs, int64_t now) {
  for (const Iec104Server::Out& o : outs) pending_.push_back({now + o.delayMs, o.bytes, o.close});
  // The sort is stable so that entries due at the same millisecond keep the order in which the
  // station made them.
  std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
}

// A burst of TESTFR act while the socket takes it; one that has been shut
// by the PC ends the connection.
void Iec104TcpServer::Pour(int64_t now) {
  if (client_ < 0 || !server_.Flooding() || now < nextPourMs_) return;
  nextPourMs_ = now + Iec104Server::kFloodEveryMs;
  const std::vector<uint8_t> burst = Iec104Server::FloodBurst();
  // A full send buffer is no error here: the next burst tries again. MSG_NOSIGNAL turns a write to
  // a closed connection into an error code in place of a signal that would end the process.
  if (send(client_, burst.data(), burst.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    DropClient();
  }
}

// To be called before each poll. It first does what is due, then lowers wakeMs to the next due
// time, so that the poll does not sleep past an answer, a t1 expiry or a burst.
void Iec104TcpServer::PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) {
  Pour(now);
  if (client_ >= 0) Queue(server_.OnTime(now), now);
  while (client_ >= 0 && !pending_.empty() && pending_.front().due <= now) {
    // Copied, because pop_front destroys the original.
    const Pending p = pending_.front();
    pending_.pop_front();
    if (p.close) {
      DropClient();
      break;
    }
    send(client_, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
  }
  if (!pending_.empty()) wakeMs = std::min(wakeMs, pending_.front().due);
  if (client_ >= 0) wakeMs = std::min(wakeMs, server_.NextDueMs());
  // A flooding station reads nothing: it only hears of the connection's
  // end (errors and hang-ups are reported without being asked for).
  const bool flooding = client_ >= 0 && server_.Flooding();
  if (flooding) wakeMs = std::min(wakeMs, nextPourMs_);
  // HandleReady goes by position: the listening socket first, the client second.
  fds.push_back({listen_, POLLIN, 0});
  if (client_ >= 0) fds.push_back({client_, static_cast<short>(flooding ? 0 : POLLIN), 0});
}

void Iec104TcpServer::HandleReady(const pollfd* fds, size_t count) {
  // The second descriptor tells about the connection that was polled: once
  // a new one has replaced it, its events no longer apply.
  bool replaced = false;
  if (count > 0 && (fds[0].revents & POLLIN)) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      // There is one client at a time; a new connection ends the old one and its queued answers.
      DropClient();
      const int one = 1;
      // Without this the system may hold back small sends and merge the parts that splitParts sets
      // apart.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      client_ = fd;
      server_.Reset();
      replaced = true;
    }
  }
  if (count < 2 || client_ < 0 || replaced) return;
  // A flooding station must not read, so the end of the connection is taken from the poll events
  // rather than from recv.
  if (server_.Flooding() && (fds[1].revents & (POLLHUP | POLLERR))) {
    DropClient();
    return;
  }
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t buf[2048];
    const ssize_t n = recv(client_, buf, sizeof buf, 0);
    // A result of 0 means that the PC has closed its side.
    if (n <= 0) {
      DropClient();
      return;
    }
    const int64_t now = GetClock().NowMs();
    Queue(server_.OnBytes(buf, static_cast<size_t>(n), now), now);
  }
}

}  // namespace vqd::sim
