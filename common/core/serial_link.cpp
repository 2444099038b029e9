/*
 * Turns line modes into short texts and back, and runs one open port through the backend that the
 * opener in force supplies. Control calls return 1 or 0. A mode change first reads the port's
 * current settings, overwrites what the caller asked for and hands the result back; the remembered
 * mode changes only once the port has accepted it. Reads poll the backend's queue, since a backend
 * read does not wait, and the time-outs decide whether to poll again. Opening drops the time-outs,
 * so they must be set after it.
 */
#include "common/core/serial_link.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/core/clock.h"

namespace vqd {

std::string DescribeLineMode(const LineMode& m) {
  const char* parity = "N";
  switch (m.parity) {
    case Parity::None: parity = "N"; break;
    case Parity::Odd: parity = "O"; break;
    case Parity::Even: parity = "E"; break;
    case Parity::Mark: parity = "M"; break;
    case Parity::Space: parity = "S"; break;
  }
  const char* stop = m.stopBits == StopBits::One ? "1" : m.stopBits == StopBits::Two ? "2" : "1.5";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u,%s,%u,%s", m.baud, parity, static_cast<unsigned>(m.dataBits), stop);
  return buf;
}

// mode is written only after every field has been accepted, so a refused text leaves it untouched.
// DTR and RTS are left to the caller.
bool ParseModeText(const std::string& textIn, LineMode& mode) {
  // Blanks anywhere are ignored, so "9600, N, 7, 2" reads as "9600,N,7,2".
  std::string text;
  text.reserve(textIn.size());
  for (char c : textIn)
    if (c != ' ') text.push_back(c);

  const size_t c1 = text.find(',');
  if (c1 == std::string::npos) return false;
  const size_t c2 = text.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;

  // Baud: the leading decimal digits of the first field (none gives 0).
  uint32_t baud = 0;
  for (size_t i = 0; i < c1 && text[i] >= '0' && text[i] <= '9'; ++i) {
    baud = baud * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  std::string parityField = text.substr(c1 + 1, c2 - c1 - 1);
  // Data bits: exactly the one character after the second comma; the next
  // character (normally the third comma) is skipped whatever it is.
  const char dataChar = c2 + 1 < text.size() ? text[c2 + 1] : '\0';
  // In "9600,N,7,2" the commas c1 and c2 are at 4 and 6, the data bits at 7 and the stop field
  // starts at 9. A text that ends earlier gives an empty field, which is refused below.
  const std::string stopField = c2 + 3 <= text.size() ? text.substr(c2 + 3) : std::string();

  StopBits stop;
  if (stopField == "1") stop = StopBits::One;
  else if (stopField == "1.5") stop = StopBits::OnePointFive;
  else if (stopField == "2") stop = StopBits::Two;
  else return false;

  // The Russian words the combo boxes show, then the first letter only.
  if (parityField == kParityNoneText) parityField = "N";
  else if (parityField == kParityOddText) parityField = "O";
  else if (parityField == kParityEvenText) parityField = "E";
  Parity parity;
  // An empty field counts as no parity, so "9600,,8,1" is accepted; lower-case letters are
  // refused.
  switch (parityField.empty() ? 'N' : parityField[0]) {
    case 'E': parity = Parity::Even; break;
    case 'M': parity = Parity::Mark; break;
    case 'N': parity = Parity::None; break;
    case 'O': parity = Parity::Odd; break;
    case 'S': parity = Parity::Space; break;
    default: return false;
  }

  mode.baud = baud;
  mode.parity = parity;
  mode.dataBits = (dataChar >= '0' && dataChar <= '9') ? static_cast<uint8_t>(dataChar - '0') : 0;
  mode.stopBits = stop;
  return true;
}

int SerialLink::Open(const std::string& name) {
  // The old port must go first: it is held exclusively, so opening the same name again would
  // otherwise find it busy.
  Close();
  timeouts_ = ReadTimeouts{};
  port_ = GetPortOpener().Open(name);
  return port_ ? 1 : 0;
}

int SerialLink::SetMode(const std::string& modeText) {
  if (!port_) return 0;
  LineMode mode;
  if (!port_->GetLineMode(mode)) return 0;
  if (!ParseModeText(modeText, mode)) return 0;
  mode.dtr = false;
  mode.rts = true;
  if (!port_->SetLineMode(mode)) return 0;
  mode_ = mode;
  return 1;
}

int SerialLink::ReapplyLineState() {
  if (!port_) return 0;
  LineMode mode;
  if (!port_->GetLineMode(mode)) return 0;
  return port_->SetLineMode(mode) ? 1 : 0;
}

int SerialLink::SetLineMode(const LineMode& wanted) {
  if (!port_) return 0;
  LineMode mode;
  if (!port_->GetLineMode(mode)) return 0;
  mode.baud = wanted.baud;
  mode.dataBits = wanted.dataBits;
  mode.parity = wanted.parity;
  mode.stopBits = wanted.stopBits;
  mode.dtr = wanted.dtr;
  mode.rts = wanted.rts;
  if (!port_->SetLineMode(mode)) return 0;
  mode_ = mode;
  return 1;
}

bool SerialLink::Write(const uint8_t* data, size_t len) {
  if (!port_) return false;
  return port_->Write(data, len);
}

size_t SerialLink::Read(uint8_t* buffer, size_t len) {
  if (!port_ || len == 0) return 0;
  Clock& clock = GetClock();
  const int64_t start = clock.NowMs();
  // For example, 10 bytes at 2 ms each plus a constant of 50 give 70 ms, counted from the start of
  // the call.
  const int64_t total = timeouts_.totalPerByteMs * static_cast<int64_t>(len) + timeouts_.totalConstantMs;
  size_t got = 0;
  int64_t lastByteMs = start;
  for (;;) {
    size_t queued = 0;
    if (!port_->QueuedInput(queued)) return got;
    if (queued > 0) {
      const size_t n = port_->Read(buffer + got, std::min(queued, len - got));
      if (n == 0) return got;
      got += n;
      lastByteMs = clock.NowMs();
      if (got == len) return got;
      continue;
    }
    // Nothing queued: wait for the next byte only as the time-outs allow.
    const int64_t now = clock.NowMs();
    bool wait = false;
    int64_t until = INT64_MAX;
    if (total > 0) {
      wait = true;
      until = start + total;
    }
    // The pause limit needs a first byte to count from. With the total ending at 70, a last byte
    // at 40 and an interval of 20, the read ends at 60.
    if (got > 0 && timeouts_.intervalMs > 0) {
      wait = true;
      until = std::min(until, lastByteMs + timeouts_.intervalMs);
    }
    if (!wait || now >= until) return got;
    clock.SleepMs(1);
  }
}

size_t SerialLink::ReadAvailable(uint8_t* buffer, size_t capacity) {
  // Assume failure until the queue length is known, so the early returns report it; an empty queue
  // then clears the flag.
  readFailed_ = true;
  if (!port_) return 0;
  size_t queued = 0;
  if (!port_->QueuedInput(queued)) return 0;
  const size_t want = std::min(queued, capacity);
  readFailed_ = false;
  if (want == 0) return 0;
  const size_t got = Read(buffer, want);
  // Bytes were queued, so getting none means the port failed.
  readFailed_ = got == 0;
  return got;
}

size_t SerialLink::Queued() {
  size_t queued = 0;
  if (!port_ || !port_->QueuedInput(queued)) return 0;
  return queued;
}

bool SerialLink::Drain(int64_t maxMs) { return port_ && port_->Drain(maxMs); }

std::vector<uint8_t> SerialLink::ReadAvailable(size_t capacity) {
  std::vector<uint8_t> buf(capacity);
  // The buffer is allocated at full capacity, then cut to the count read; ReadFailed applies here
  // too.
  buf.resize(ReadAvailable(buf.data(), capacity));
  return buf;
}

}  // namespace vqd
