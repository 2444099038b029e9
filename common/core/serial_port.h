// Port backends behind SerialLink: what one open serial port can do.
//
// Two implementations: TermiosPort (common/core/termios_port.h) for real
// adapters and pseudo-terminals, and the host end of a MemoryLine
// (common/core/memory_line.h) to which a simulated device is attached.
// Which one a port name opens is decided by the PortOpener in force.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vqd {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };

// The words the programs show for a parity, which mode texts may carry in
// place of its letter.
inline constexpr char kParityNoneText[] = "НЕТ";
inline constexpr char kParityEvenText[] = "ЧЕТ";
inline constexpr char kParityOddText[] = "НЕЧЕТ";
// The word of a parity; "" for mark and space, which have none.
constexpr const char* ParityWord(Parity parity) {
  switch (parity) {
    case Parity::None: return kParityNoneText;
    case Parity::Even: return kParityEvenText;
    case Parity::Odd: return kParityOddText;
    default: return "";
  }
}

struct LineMode {
  uint32_t baud = 9600;
  uint8_t dataBits = 8;
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool dtr = false;
  bool rts = false;

  // Same framing on the wire (baud, data bits, parity, stop bits).
  bool SameFraming(const LineMode& o) const {
    return baud == o.baud && dataBits == o.dataBits && parity == o.parity && stopBits == o.stopBits;
  }
  bool operator==(const LineMode& o) const = default;
};

// "9600,N,7,2" style text of a line mode, for messages and test output.
std::string DescribeLineMode(const LineMode& m);

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  // The line settings in force.
  virtual bool GetLineMode(LineMode& mode) = 0;
  // Applies all of mode (framing and the DTR/RTS lines); false when the
  // port refuses it, the previous settings then stay.
  virtual bool SetLineMode(const LineMode& mode) = 0;
  // Hands the bytes to the driver; false on failure. Returns when the
  // driver has taken them, not when they have left the line.
  virtual bool Write(const uint8_t* data, size_t len) = 0;
  // Waits until the bytes written so far have left the port, at most
  // maxMs; false when some are still waiting (or it cannot be told).
  virtual bool Drain(int64_t maxMs) = 0;
  // Number of received bytes waiting; false when it cannot be told (the
  // device has vanished).
  virtual bool QueuedInput(size_t& count) = 0;
  // Reads up to len queued bytes without waiting; returns the count.
  virtual size_t Read(uint8_t* data, size_t len) = 0;
};

// Opens ports by name ("COM3", "/dev/ttyUSB0", ...).
class PortOpener {
 public:
  virtual ~PortOpener() = default;
  // nullptr when the port is missing, busy or refused.
  virtual std::unique_ptr<PortBackend> Open(const std::string& name) = 0;
};

// The opener in force; by default the termios opener over the port map.
PortOpener& GetPortOpener();
void SetPortOpener(PortOpener* opener);  // nullptr restores the default

class ScopedPortOpener {
 public:
  explicit ScopedPortOpener(PortOpener* opener) : previous_(&GetPortOpener()) { SetPortOpener(opener); }
  ~ScopedPortOpener() { SetPortOpener(previous_); }
  ScopedPortOpener(const ScopedPortOpener&) = delete;
  ScopedPortOpener& operator=(const ScopedPortOpener&) = delete;

 private:
  PortOpener* previous_;
};

}  // namespace vqd
