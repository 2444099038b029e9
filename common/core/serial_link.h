// SerialLink: the thin object around one PC serial port through which the
// programs talk to a device. It opens a port by name for exclusive use, sets
// the line mode from a short text such as "9600,N,7,2", writes a buffer and
// takes whatever bytes have been received at that moment. It never waits for
// data: all waiting is done by its users with sleeps and timers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/serial_port.h"

namespace vqd {

// The parsed form of a mode text; false when the text is refused (fewer than
// two commas, an unknown parity letter, a stop-bits field other than "1",
// "1.5" or "2"). Only framing fields are set.
bool ParseModeText(const std::string& text, LineMode& mode);

class SerialLink {
 public:
  SerialLink() = default;
  ~SerialLink() { Close(); }
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // 1 on success, 0 when the port is missing, busy or refused (the link then
  // stays closed). An open link is closed first.
  int Open(const std::string& name);
  // Parses the mode text, applies it with DTR off and RTS on. 1 when the port
  // accepted it; 0 when the text is refused or the port refuses the mode, in
  // both cases the line keeps its previous settings.
  int SetMode(const std::string& modeText);
  // Applies the framing and the DTR and RTS levels of mode (every other
  // setting of the port stays as it is). 1 when the port accepted it, else
  // 0 and the line keeps its previous settings.
  int SetLineMode(const LineMode& mode);
  // One write of the whole buffer; the driver's success flag. It returns
  // when the driver has taken the bytes: they may still be leaving the line
  // (Drain waits for them).
  bool Write(const uint8_t* data, size_t len);
  bool Write(const std::vector<uint8_t>& data) { return Write(data.data(), data.size()); }
  // Reads exactly the bytes queued now, at most capacity; 0 when nothing is
  // queued, the read fails or the port is closed.
  size_t ReadAvailable(uint8_t* buffer, size_t capacity);
  std::vector<uint8_t> ReadAvailable(size_t capacity);
  // Whether the last ReadAvailable failed rather than found nothing queued:
  // the port could not tell its queue or gave less than it held (an adapter
  // unplugged, a line hung up, the port closed).
  bool ReadFailed() const { return readFailed_; }
  // Number of received bytes waiting now; 0 when closed or vanished.
  size_t Queued();
  // Waits until everything written has left the port, at most maxMs; false
  // when bytes are still waiting then, or the port is closed.
  bool Drain(int64_t maxMs);

  // "The handle is not 0".
  bool IsOpen() const { return port_ != nullptr; }
  // Closes the port when open ("close the handle and set it to 0").
  void Close() { port_.reset(); }

  // The line mode last read back from the port (after SetMode).
  const LineMode& LastMode() const { return mode_; }

 private:
  std::unique_ptr<PortBackend> port_;
  LineMode mode_;
  bool readFailed_ = false;
};

// The serial port object as the monitor and the indicator configurator
// build it in: the same link with four texts besides, created empty with the
// object and released with it. The owner decides what they hold; the
// monitor keeps the chosen port name ("НЕТ" for none) and a copy of it.
class NamedSerialLink : public SerialLink {
 public:
  std::string portName;
  std::string portNameCopy;
  std::string spareText1;
  std::string spareText2;
};

}  // namespace vqd
