// SerialLink: the thin object around one PC serial port through which the
// programs talk to a device. It opens a port by name for exclusive use, sets
// the line mode from a short text such as "9600,N,7,2", writes a buffer and
// takes whatever bytes have been received at that moment. It never waits for
// data unless its user set read time-outs (SetReadTimeouts): all other
// waiting is done by its users with sleeps and timers.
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

// Time-outs of the reads on a port, as the platform's comm time-outs give
// them; milliseconds, 0 for not used.
struct ReadTimeouts {
  // The longest pause between two bytes of one read, counted from the first
  // byte on.
  int64_t intervalMs = 0;
  // A bound on the whole read: totalPerByteMs for each byte asked for, plus
  // totalConstantMs.
  int64_t totalPerByteMs = 0;
  int64_t totalConstantMs = 0;

  bool operator==(const ReadTimeouts&) const = default;
};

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
  // Reads the port's line settings and applies them unchanged; 1 when the
  // port took them.
  int ReapplyLineState();
  // Applies the framing and the DTR and RTS levels of mode (every other
  // setting of the port stays as it is). 1 when the port accepted it, else
  // 0 and the line keeps its previous settings.
  int SetLineMode(const LineMode& mode);
  // One write of the whole buffer; the driver's success flag. It returns
  // when the driver has taken the bytes: they may still be leaving the line
  // (Drain waits for them).
  bool Write(const uint8_t* data, size_t len);
  bool Write(const std::vector<uint8_t>& data) { return Write(data.data(), data.size()); }
  // The time-outs of Read, until the port is opened again (an Open starts
  // without any).
  void SetReadTimeouts(const ReadTimeouts& timeouts) { timeouts_ = timeouts; }
  const ReadTimeouts& GetReadTimeouts() const { return timeouts_; }
  // One read of up to len bytes: what is queued and, while fewer than len
  // have come, what follows within the time-outs. With an interval time-out
  // each byte after the first must come within intervalMs of the one before
  // (a longer pause ends the read); a total time-out ends it when it has
  // passed. A read that has no byte yet and no total time-out returns at
  // once: it never waits without a bound for a first byte, where the
  // platform would. Without time-outs it takes what is queued. The count
  // read; 0 when the port is closed or fails.
  size_t Read(uint8_t* buffer, size_t len);
  // Reads exactly the bytes queued now (one Read of that many, which the
  // time-outs cannot lengthen), at most capacity; 0 when nothing is queued,
  // the read fails or the port is closed.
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
  ReadTimeouts timeouts_;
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
