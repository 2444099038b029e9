// Talvik's serial port object: the link with four texts (the first holds
// the port name) as the monitor has it, with the indicator's framing on top
// and two variants of the plain link's steps:
// - SetMode first applies the port's line state once unchanged, then the
//   mode text;
// - ReadAvailable sets kReadTimeouts on the port (a short read interval,
//   no total time-outs), then reads exactly the bytes queued, at most
//   kReceiveBufferSize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/core/serial_link.h"
#include "panels/talvik/core/indicator_record.h"

namespace talvik {

class SerialLink : public vqd::NamedSerialLink {
 public:
  // The size of the receive buffer: a read takes at most this many bytes.
  static constexpr size_t kReceiveBufferSize = 2048;
  // The read time-outs ReadAvailable sets.
  static constexpr vqd::ReadTimeouts kReadTimeouts{2, 0, 0};

  int SetMode(const std::string& modeText);
  size_t ReadAvailable(uint8_t* buffer, size_t capacity);

  // Writes address, function, payload and the checksum in one write.
  bool SendFrame(const std::vector<uint8_t>& payload, uint8_t function, uint8_t address);
  // Takes the queued bytes and judges them (DecodeIndicatorFrame),
  // appending the frame's content to out, which the caller empties first.
  FrameStatus ReceiveFrame(std::vector<uint8_t>& out);
};

}  // namespace talvik
