// What every simulated device offers to the pseudo-terminal server: it
// takes the PC's bytes one by one and hands its answers to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/core/serial_port.h"

namespace vqd::sim {

// Whether a device whose line runs in `own` takes a byte the PC sent in
// `sent`: the framing must be the same, or only the baud rate where the
// framing is not known (on a pseudo-terminal).
inline bool TakesByte(const LineMode& own, const LineMode& sent, bool framingKnown) {
  return framingKnown ? sent.SameFraming(own) : sent.baud == own.baud;
}

// Whether the PC's line is one of the transducer's wake-up into its service
// mode: zero bytes at 76800 or 4800 baud, 8 data bits, no parity (only the
// baud rate where the framing is not known).
inline bool IsWakeUpPulseLine(const LineMode& m, bool framingKnown) {
  if (m.baud != 76800 && m.baud != 4800) return false;
  return !framingKnown || (m.dataBits == 8 && m.parity == Parity::None);
}

class SimDevice {
 public:
  // Where answers go: bytes, the framing they are sent with, delay in ms.
  using Sink = std::function<void(const std::vector<uint8_t>&, const LineMode&, int64_t)>;

  virtual ~SimDevice() = default;
  // A byte from the PC. framingKnown is false on a pseudo-terminal, which
  // reports the baud rate but not parity or data bits.
  virtual void Receive(uint8_t byte, const LineMode& mode, bool framingKnown) = 0;
  // Answers go to the sink instead of the memory line.
  virtual void SetSink(Sink sink) = 0;
  // What happened, one line per event, since the caller last asked (see
  // SimLog::Since).
  virtual std::vector<std::string> LogSince(size_t& next) const = 0;
};

}  // namespace vqd::sim
