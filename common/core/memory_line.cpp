/*
 * Simulates a serial line in memory between one host port and the attached devices. Host bytes
 * reach the devices at once or, when output is paced, through events scheduled on a virtual clock.
 * Bytes from devices wait in a queue ordered by arrival time until the host reads them. Each byte
 * travels with its sender's line mode, so a framing mismatch garbles what the host reads.
 */
#include "common/core/memory_line.h"

#include <algorithm>

#include "common/core/clock.h"

namespace vqd {

// Holds the line by plain pointer, and its destructor calls back into it, so the line must outlive
// the port. Once vanished_ is set, the calls fail and Read returns 0.
class MemoryHostPort : public PortBackend {
 public:
  explicit MemoryHostPort(MemoryLine* line) : line_(line) {}
  ~MemoryHostPort() override { line_->HostClosed(); }

  bool GetLineMode(LineMode& mode) override {
    if (line_->vanished_) return false;
    mode = line_->hostMode_;
    return true;
  }
  bool SetLineMode(const LineMode& mode) override {
    if (line_->vanished_) return false;
    return line_->HostSetMode(mode);
  }
  bool Write(const uint8_t* data, size_t len) override {
    if (line_->vanished_) return false;
    return line_->HostWrite(data, len);
  }
  bool Drain(int64_t maxMs) override {
    if (line_->vanished_) return false;
    return line_->HostDrain(maxMs);
  }
  bool QueuedInput(size_t& count) override {
    if (line_->vanished_) return false;
    count = line_->HostQueued();
    return true;
  }
  size_t Read(uint8_t* data, size_t len) override {
    if (line_->vanished_) return 0;
    return line_->HostRead(data, len);
  }

 private:
  MemoryLine* line_;
};

MemoryLine::MemoryLine() : self_(std::make_shared<MemoryLine*>(this)) {
  // The entry at INT64_MIN gives HostModeAt a mode for times before the first change.
  modeHistory_.push_back({INT64_MIN, hostMode_});
}

// Scheduled deliveries share self_, so those that run after this find null and do nothing.
MemoryLine::~MemoryLine() { *self_ = nullptr; }

void MemoryLine::PaceOutput(VirtualClock* clock, int64_t adapterLatencyMs) {
  paceClock_ = clock;
  latencyMs_ = std::max<int64_t>(adapterLatencyMs, 0);
}

namespace {

// Microseconds one character takes: start bit, data bits, parity bit, stop
// bits.
int64_t CharTimeUs(const LineMode& m) {
  const int bits = 1 + m.dataBits + (m.parity == Parity::None ? 0 : 1) + (m.stopBits == StopBits::Two ? 2 : 1);
  // Rounded up to a whole microsecond: 8 data bits, no parity and one stop bit at 9600 baud make
  // 10 bits, 1042 us.
  return m.baud == 0 ? 0 : (bits * 1000000LL + m.baud - 1) / m.baud;
}

}  // namespace

void MemoryLine::HostClosed() {
  hostOpen_ = false;
  dropped_ += inFlight_;
  inFlight_ = 0;
  // Events still pending for dropped bytes have lower numbers and return early, so they can't
  // decrement the reset inFlight_; bytes written after a reopening are numbered from here on.
  droppedBelow_ = nextSeq_;
}

bool MemoryLine::HostDrain(int64_t maxMs) {
  if (!paceClock_) return true;
  const int64_t leaveMs = (lastLeaveUs_ + 999) / 1000;
  const int64_t wait = leaveMs - GetClock().NowMs();
  if (wait <= 0) return inFlight_ == 0;
  GetClock().SleepMs(std::min(wait, std::max<int64_t>(maxMs, 0)));
  return inFlight_ == 0;
}

std::unique_ptr<PortBackend> MemoryLine::OpenHost() {
  if (hostOpen_) return nullptr;
  hostOpen_ = true;
  return std::make_unique<MemoryHostPort>(this);
}

bool MemoryLine::HostSetMode(const LineMode& mode) {
  // A refused mode leaves the current mode and both histories unchanged.
  if (std::find(refusedBauds_.begin(), refusedBauds_.end(), mode.baud) != refusedBauds_.end()) return false;
  if (mode.stopBits == StopBits::OnePointFive) return false;  // as on Linux
  hostMode_ = mode;
  modeHistory_.push_back({GetClock().NowMs(), mode});
  modeChanges_.push_back(mode);
  return true;
}

void MemoryLine::Deliver(uint8_t byte, const LineMode& mode) {
  // A device may answer by taking devices off or on: go by a copy.
  const std::vector<LineDevice*> devices = devices_;
  for (LineDevice* device : devices) {
    if (device) device->OnByte(*this, byte, mode);
  }
}

bool MemoryLine::HostWrite(const uint8_t* data, size_t len) {
  const int64_t now = GetClock().NowMs();
  const int64_t charUs = CharTimeUs(hostMode_);
  for (size_t i = 0; i < len; ++i) {
    const uint8_t b = hostMode_.dataBits == 7 ? static_cast<uint8_t>(data[i] & 0x7F) : data[i];
    hostLog_.push_back({now, b, hostMode_});
    if (!paceClock_) {
      Deliver(b, hostMode_);
      continue;
    }
    // A character starts when the previous one has left or after the latency, whichever is later.
    // At 1000 ms with 2 ms latency and 1042 us per character, two bytes leave at 1003042 and
    // 1004084 us, giving delays of 4 and 5 ms.
    lastLeaveUs_ = std::max(lastLeaveUs_, (now + latencyMs_) * 1000) + charUs;
    const uint64_t seq = nextSeq_++;
    ++inFlight_;
    const int64_t delayMs = (lastLeaveUs_ + 999) / 1000 - now;
    paceClock_->Schedule(delayMs, [self = self_, seq, b, mode = hostMode_] {
      MemoryLine* line = *self;
      if (!line || seq < line->droppedBelow_) return;
      --line->inFlight_;
      line->Deliver(b, mode);
    });
  }
  return true;
}

void MemoryLine::DeviceSend(const std::vector<uint8_t>& bytes, const LineMode& deviceMode, int64_t delayMs) {
  const int64_t arrival = GetClock().NowMs() + std::max<int64_t>(delayMs, 0);
  // Kept in order of arrival; bytes of one send stay together.
  auto pos = std::upper_bound(toHost_.begin(), toHost_.end(), arrival,
                              [](int64_t t, const InFlight& f) { return t < f.arrival; });
  for (uint8_t b : bytes) {
    pos = toHost_.insert(pos, InFlight{arrival, b, deviceMode});
    ++pos;
  }
}

LineMode MemoryLine::HostModeAt(int64_t t) const {
  LineMode m = modeHistory_.front().second;
  for (const auto& [time, mode] : modeHistory_) {
    // Relies on entries being in time order; a change in the same millisecond as t already counts.
    if (time > t) break;
    m = mode;
  }
  return m;
}

size_t MemoryLine::HostQueued() {
  const int64_t now = GetClock().NowMs();
  size_t n = 0;
  for (const InFlight& f : toHost_) {
    // The queue is sorted by arrival, so the first future byte ends the count.
    if (f.arrival > now) break;
    ++n;
  }
  return n;
}

size_t MemoryLine::HostRead(uint8_t* data, size_t len) {
  const size_t n = std::min(len, HostQueued());
  for (size_t i = 0; i < n; ++i) {
    const InFlight f = toHost_.front();
    toHost_.pop_front();
    // The mode in force when the byte arrived decides, not the one at reading, so switching modes
    // later doesn't repair a garbled byte.
    const LineMode at = HostModeAt(f.arrival);
    uint8_t b = f.byte;
    if (!at.SameFraming(f.mode)) b = 0xFF;
    else if (at.dataBits == 7) b &= 0x7F;
    data[i] = b;
  }
  return n;
}

std::vector<uint8_t> MemoryLine::HostBytes() const {
  std::vector<uint8_t> out;
  out.reserve(hostLog_.size());
  for (const SentByte& s : hostLog_) out.push_back(s.byte);
  return out;
}

std::unique_ptr<PortBackend> MemoryPortOpener::Open(const std::string& name) {
  // Recorded before the lookup, so failed attempts are listed too. The result is null for an
  // unknown name or a line whose host side is already open.
  requests_.push_back(name);
  auto it = lines_.find(name);
  if (it == lines_.end()) return nullptr;
  return it->second->OpenHost();
}

}  // namespace vqd
