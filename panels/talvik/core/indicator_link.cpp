/*
 * Carries indicator frames over the serial port: the record functions build and judge them, while
 * this layer sets the time-outs before each read and caps its size.
 */
#include "panels/talvik/core/indicator_link.h"

#include <algorithm>

namespace talvik {

int SerialLink::SetMode(const std::string& modeText) {
  ReapplyLineState();
  return NamedSerialLink::SetMode(modeText);
}

size_t SerialLink::ReadAvailable(uint8_t* buffer, size_t capacity) {
  SetReadTimeouts(kReadTimeouts);
  return NamedSerialLink::ReadAvailable(buffer, std::min(capacity, kReceiveBufferSize));
}

bool SerialLink::SendFrame(const std::vector<uint8_t>& payload, uint8_t function, uint8_t address) {
  return Write(BuildIndicatorFrame(address, function, payload));
}

// Reads once and judges what has arrived, so the reply must be complete before the call.
FrameStatus SerialLink::ReceiveFrame(std::vector<uint8_t>& out) {
  std::vector<uint8_t> received(kReceiveBufferSize);
  received.resize(ReadAvailable(received.data(), received.size()));
  return DecodeIndicatorFrame(received, out);
}

}  // namespace talvik
