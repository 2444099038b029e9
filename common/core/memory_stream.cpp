/*
 * An in-memory byte stream between one host end and a simulated device, timed by the clock in
 * force. Data to the device goes straight from a send into its callback, while data to the host
 * waits in a queue ordered by arrival time until the clock reaches it. One mutex guards the queue
 * and the connection flags; it is not recursive, so it is released before a device callback, which
 * may then queue an answer at once. Each accepted connection starts with fresh flags and an empty
 * queue.
 */
#include "common/core/memory_stream.h"

#include <algorithm>
#include <climits>

#include "common/core/clock.h"

namespace vqd {

class MemoryStreamHost : public StreamBackend {
 public:
  explicit MemoryStreamHost(MemoryStream* stream) : stream_(stream) {}
  ~MemoryStreamHost() override { stream_->HostGone(); }

  bool Send(const uint8_t* data, size_t len, int64_t waitMs) override { return stream_->HostSend(data, len, waitMs); }
  StreamWait WaitReadable(int64_t timeoutMs) override { return stream_->HostWait(timeoutMs); }
  StreamRead Receive(uint8_t* data, size_t capacity, size_t& count) override {
    return stream_->HostReceive(data, capacity, count);
  }
  void ShutdownSend() override { stream_->HostShutdown(); }

 private:
  MemoryStream* stream_;
};

MemoryStream::~MemoryStream() = default;

std::unique_ptr<StreamBackend> MemoryStream::Connect(int64_t timeoutMs) {
  Clock& clock = GetClock();
  timeoutMs = std::max<int64_t>(timeoutMs, 0);
  if (accept_ == Accept::Refuse) return nullptr;
  // A delay equal to the time-out still connects; with a delay of 500 and a time-out of 300 the
  // caller waits 300 and gets nullptr.
  if (accept_ == Accept::NoAnswer || connectDelayMs_ > timeoutMs) {
    clock.SleepMs(timeoutMs);
    return nullptr;
  }
  clock.SleepMs(connectDelayMs_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected_) return nullptr;
    connected_ = true;
    shutDown_ = false;
    reset_ = false;
    closedSeen_ = false;
    toHost_.clear();
    hostBytesSent_ = 0;
    ++connections_;
  }
  // connected_ is already set here, because PeerSend drops bytes without a connection and the
  // device may greet the host from this call.
  if (device_) device_->OnConnect(*this);
  return std::make_unique<MemoryStreamHost>(this);
}

void MemoryStream::PeerSend(const std::vector<uint8_t>& bytes, int64_t delayMs) {
  // An empty segment would make HostWait report Readable and HostReceive then find nothing.
  if (bytes.empty()) return;
  const int64_t arrival = GetClock().NowMs() + std::max<int64_t>(delayMs, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connected_) return;
  // Goes behind segments with the same arrival, so equal delays keep their sending order, while a
  // shorter delay overtakes: with 10 and 20 queued, a new 10 lands between them.
  auto pos = std::upper_bound(toHost_.begin(), toHost_.end(), arrival,
                              [](int64_t t, const Segment& s) { return t < s.arrival; });
  toHost_.insert(pos, Segment{arrival, bytes, false});
}

void MemoryStream::PeerClose(int64_t delayMs) {
  const int64_t arrival = GetClock().NowMs() + std::max<int64_t>(delayMs, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connected_) return;
  auto pos = std::upper_bound(toHost_.begin(), toHost_.end(), arrival,
                              [](int64_t t, const Segment& s) { return t < s.arrival; });
  toHost_.insert(pos, Segment{arrival, {}, true});
}

void MemoryStream::PeerReset() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connected_) reset_ = true;
}

std::vector<std::vector<uint8_t>> MemoryStream::HostSends() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hostSends_;
}

size_t MemoryStream::BytesToHost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const Segment& s : toHost_) n += s.bytes.size();
  return n;
}

void MemoryStream::SetHostSendLimit(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  hostSendLimit_ = bytes;
}

bool MemoryStream::HostConnected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_;
}

bool MemoryStream::HostHasShutDown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shutDown_;
}

int MemoryStream::Connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

bool MemoryStream::HostSend(const uint8_t* data, size_t len, int64_t waitMs) {
  // What fits the queues goes at once, as a socket takes part of a buffer;
  // for the rest the send waits for room on the clock. A shutdown (also from
  // another thread) or a reset ends the wait at once.
  Clock& clock = GetClock();
  const int64_t deadline = clock.NowMs() + std::max<int64_t>(waitMs, 0);
  // Zero rather than a wrapped difference when the limit was lowered below what has gone out
  // already.
  const auto roomLocked = [this] { return hostBytesSent_ < hostSendLimit_ ? hostSendLimit_ - hostBytesSent_ : 0; };
  size_t done = 0;
  for (;;) {
    std::vector<uint8_t> part;
    bool over = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      over = !connected_ || reset_ || shutDown_;
      if (!over) {
        // With a limit of 10, 8 bytes sent and a buffer of 5, 2 go out now and 3 stay for a later
        // round.
        const size_t n = std::min(roomLocked(), len - done);
        part.assign(data + done, data + done + n);
        if (n > 0) hostSends_.push_back(part);
        hostBytesSent_ += n;
      }
    }
    if (!part.empty()) {
      done += part.size();
      if (device_) device_->OnData(*this, part);
    }
    if (over) return false;
    if (done == len) return true;
    // Passing the time left, not waitMs, keeps several partial rounds within one deadline. The
    // closed, reset and shut-down states end the wait too, and the next round turns them into
    // false.
    const bool room = clock.WaitUntil(
        [&] {
          std::lock_guard<std::mutex> lock(mutex_);
          return !connected_ || reset_ || shutDown_ || roomLocked() > 0;
        },
        nullptr, deadline - clock.NowMs());
    if (!room) return false;
  }
}

bool MemoryStream::ReadableLocked(int64_t now) const {
  // A reset and an already seen close stay readable, so a wait returns at once and HostReceive
  // reports them again.
  return reset_ || closedSeen_ || (!toHost_.empty() && toHost_.front().arrival <= now);
}

int64_t MemoryStream::NextArrivalLocked() const { return toHost_.empty() ? INT64_MAX : toHost_.front().arrival; }

StreamWait MemoryStream::HostWait(int64_t timeoutMs) {
  // The clock moves straight on to the next segment's arrival (or the next
  // event of the virtual clock, which may bring one).
  Clock& clock = GetClock();
  const bool readable = clock.WaitUntil(
      [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return ReadableLocked(clock.NowMs());
      },
      [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return NextArrivalLocked();
      },
      timeoutMs);
  return readable ? StreamWait::Readable : StreamWait::TimedOut;
}

StreamRead MemoryStream::HostReceive(uint8_t* data, size_t capacity, size_t& count) {
  count = 0;
  const int64_t now = GetClock().NowMs();
  std::lock_guard<std::mutex> lock(mutex_);
  if (reset_) return StreamRead::Failed;
  // With segments of 3 and 4 bytes due and room for 5, one call returns 3 + 2 and leaves 2 at the
  // front under their old arrival time.
  while (count < capacity && !toHost_.empty() && toHost_.front().arrival <= now) {
    Segment& s = toHost_.front();
    if (s.close) {
      if (count > 0) break;  // the data before the close first
      closedSeen_ = true;
      toHost_.pop_front();
      break;
    }
    const size_t n = std::min(capacity - count, s.bytes.size());
    std::copy(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(n), data + count);
    count += n;
    s.bytes.erase(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (s.bytes.empty()) toHost_.pop_front();
  }
  if (count > 0) return StreamRead::Data;
  return closedSeen_ ? StreamRead::Closed : StreamRead::NothingYet;
}

void MemoryStream::HostShutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Lets the device hear of a shutdown at most once per connection.
    if (!connected_ || shutDown_) return;
    shutDown_ = true;
  }
  if (device_) device_->OnHostShutdown(*this);
}

// Frees the stream for the next Connect; hostSends_ and the shutdown flag are kept, so they can
// still be read afterwards.
void MemoryStream::HostGone() {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = false;
  toHost_.clear();
}

std::unique_ptr<StreamBackend> MemoryStreamConnector::Connect(const Ipv4Endpoint& to, int64_t timeoutMs) {
  // Recorded before the lookup, so attempts at unbound endpoints are listed as well.
  requests_.push_back(to);
  auto it = streams_.find(to);
  if (it == streams_.end()) {
    GetClock().SleepMs(std::max<int64_t>(timeoutMs, 0));
    return nullptr;
  }
  return it->second->Connect(timeoutMs);
}

}  // namespace vqd
