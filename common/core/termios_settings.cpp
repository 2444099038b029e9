// Terminal settings through the kernel's termios2 interface, which carries
// any baud rate (14400, 56000, 64000, 76800 have no B-constant). This file
// uses the kernel's own definitions and must not include <termios.h>, whose
// struct termios differs from the kernel's.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

#include "common/core/termios_port.h"

namespace vqd {

namespace {

struct BaudCode {
  uint32_t baud;
  uint32_t code;
};

// Read both ways: BuildTermiosSettings looks up a rate's code, DecodeTermiosSettings a code's
// rate. A rate left out of the table still works, since it then goes through BOTHER with the
// number itself.
constexpr BaudCode kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool StandardCode(uint32_t baud, uint32_t& code) {
  for (const BaudCode& r : kStandardRates) {
    if (r.baud == baud) {
      code = r.code;
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t TermiosBaudOther() { return BOTHER; }

// Each refusal comes before the first write to s, which is what keeps the settings untouched on
// failure; a new check belongs above the raw mode block as well.
bool BuildTermiosSettings(const LineMode& mode, TermiosSettings& s) {
  uint32_t size;
  switch (mode.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  if (mode.stopBits == StopBits::OnePointFive) return false;  // no such setting here
  if (mode.baud == 0) return false;                          // B0 would hang the line up

  // CMSPAR turns PARODD from the choice of odd or even into the choice of mark or space, so Mark
  // is all three bits and Space lacks PARODD.
  uint32_t parity = 0;
  switch (mode.parity) {
    case Parity::None: break;
    case Parity::Odd: parity = PARENB | PARODD; break;
    case Parity::Even: parity = PARENB; break;
    case Parity::Mark: parity = PARENB | CMSPAR | PARODD; break;
    case Parity::Space: parity = PARENB | CMSPAR; break;
  }

  uint32_t baudCode;
  const bool standard = StandardCode(mode.baud, baudCode);
  // 14400, for example, is not in the table: the flag word gets BOTHER, and the 14400 stored in
  // ispeed and ospeed below sets the rate.
  if (!standard) baudCode = BOTHER;

  // Raw mode: bytes pass untouched both ways, reads never wait.
  s.iflag &= ~static_cast<uint32_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                    IXANY | INPCK);
  s.oflag &= ~static_cast<uint32_t>(OPOST);
  s.lflag &= ~static_cast<uint32_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE and CBAUD are fields of several bits, not single flags, so the old value has to go
  // before the new one is ORed in; CS5 is zero and could not otherwise replace an earlier CS8.
  s.cflag &= ~static_cast<uint32_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  s.cflag |= size | parity | baudCode | CLOCAL | CREAD;
  if (mode.stopBits == StopBits::Two) s.cflag |= CSTOPB;
  // With both at zero a read on an empty queue returns zero bytes, which here does not mean end of
  // file.
  s.vmin = 0;
  s.vtime = 0;
  // Input rate follows the output rate (CIBAUD cleared).
  s.ispeed = mode.baud;
  s.ospeed = mode.baud;
  return true;
}

LineMode DecodeTermiosSettings(const TermiosSettings& s) {
  LineMode m;
  const uint32_t code = s.cflag & CBAUD;
  // ospeed stands for BOTHER and for a code the table lacks, such as B0; a match in the table
  // overrides it.
  m.baud = s.ospeed;
  if (code != BOTHER) {
    for (const BaudCode& r : kStandardRates) {
      if (r.code == code) m.baud = r.baud;
    }
  }
  switch (s.cflag & CSIZE) {
    case CS5: m.dataBits = 5; break;
    case CS6: m.dataBits = 6; break;
    case CS7: m.dataBits = 7; break;
    default: m.dataBits = 8; break;
  }
  // PARENB is tested first because PARODD and CMSPAR may be set while parity is off.
  if (!(s.cflag & PARENB)) m.parity = Parity::None;
  else if (s.cflag & CMSPAR) m.parity = (s.cflag & PARODD) ? Parity::Mark : Parity::Space;
  else m.parity = (s.cflag & PARODD) ? Parity::Odd : Parity::Even;
  m.stopBits = (s.cflag & CSTOPB) ? StopBits::Two : StopBits::One;
  m.dtr = false;
  m.rts = false;
  return m;
}

bool ReadTermiosSettings(int fd, TermiosSettings& s) {
  struct termios2 t;
  std::memset(&t, 0, sizeof t);
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  s.iflag = t.c_iflag;
  s.oflag = t.c_oflag;
  s.cflag = t.c_cflag;
  s.lflag = t.c_lflag;
  s.vmin = t.c_cc[VMIN];
  s.vtime = t.c_cc[VTIME];
  s.ispeed = t.c_ispeed;
  s.ospeed = t.c_ospeed;
  return true;
}

bool WriteTermiosSettings(int fd, const TermiosSettings& s) {
  // Read first so the line discipline and the control characters stay.
  struct termios2 t;
  std::memset(&t, 0, sizeof t);
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_iflag = s.iflag;
  t.c_oflag = s.oflag;
  t.c_cflag = s.cflag;
  t.c_lflag = s.lflag;
  t.c_cc[VMIN] = s.vmin;
  t.c_cc[VTIME] = s.vtime;
  t.c_ispeed = s.ispeed;
  t.c_ospeed = s.ospeed;
  // TCSETS2 takes effect at once: it neither waits for queued output to leave nor discards unread
  // input.
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace vqd
