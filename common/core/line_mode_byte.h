// The line-mode byte: the serial line settings of one device port packed in
// a byte, as the transducer's configuration image, the configuration file
// and the programs that read them carry it. Decoded into and encoded from
// the LineMode of the serial layer (serial_port.h).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/serial_port.h"

namespace vqd {

// Bit 7 eight data bits (else seven), bit 6 parity on, bit 5 odd parity
// (bits 6..5 read together: 2 even, 3 odd, 0 and 1 none), bit 4 two stop
// bits (else one), bits 3..0 the baud code.
using LineModeByte = uint8_t;

// 9600 baud, 7 data bits, no parity, 2 stop bits: the first port's default,
// and the line of an older transducer spoken to in MODBUS ASCII.
constexpr LineModeByte kPort1DefaultLineMode = 0x15;
// 19200 baud, 8 data bits, even parity, 1 stop bit: the second port's
// default, the line of every "ExtDev" port and always the byte of the
// Ethernet variant's second port.
constexpr LineModeByte kPort2DefaultLineMode = 0xC7;

// Baud code 2..10 and its rate: 1200, 2400, 4800, 9600, 14400, 19200,
// 38400, 56000, 64000. A code outside 2..10 gives 0 and the empty text; a
// rate that is not in the list gives code 0.
int BaudRateFromCode(int code);
std::string BaudTextFromCode(int code);
int BaudCodeFromRate(long long rate);

// The byte taken apart. baud is 0 for a code outside 2..10; DTR and RTS
// are left off (they are no part of the byte).
LineMode DecodeLineMode(LineModeByte mode);
// The byte of a line mode: eight data bits unless dataBits is 7 or less;
// parity on unless it is none, odd only for odd parity (mark and space,
// which the byte cannot carry, give even); two stop bits only for two (one
// and a half gives one); baud code 0 for a rate outside the list.
LineModeByte EncodeLineMode(const LineMode& mode);

}  // namespace vqd
