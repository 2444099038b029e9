// The configuration image: the binary block in which the transducer keeps
// its whole configuration, exchanged with function 0x64 (read) and 0x65
// (write). Big-endian, numbers of the smallest width.
//
// Write form (what follows the function byte of a write request), field by
// field; "ext" = extendedProtocol, "eth" = ethernet:
//   password (5, only when given) | device code (2) | port-1 address low (1)
//   | port-1 line mode | cell size | wiring
//   | ext: port-2 address (2), port-2 line mode, port-2 protocol (0 -> 255
//     unless eth)
//   | register addresses: 3 bytes per template row (2 when legacy)
//   | coefficient code (3) and size (1) per template row
//   -- a legacy device's image ends here --
//   | port-1 protocol (0 -> 255), ASDU address size, object address size,
//     ASDU type, cause size, port-1 address high, IEC option bits, return ASDU
//   | ext: nominal preset index, scale records, ratio block, setpoints
//   | group codes: one per template row
//   | eth: "IPconf:" NUL, IP address, mask, gateway (4 each), cyclic (2),
//     cyclic period (2, 200..60000), TCP port (2, device codes from 5000 on)
// Template rows named "Время (tmd)" are left out of every section.
//
// Read form (the reply without function byte and frame checksum): the
// frame's address byte in place of the port-1 address low byte, in front of
// the device code, and no password; after the last field the device's
// trailer: firmware version (5 or 4 bytes), 2 unused bytes, a 16-bit
// checksum.
//
// device_image.cpp holds one encoder and one decoder per section, side by
// side in this order (header, addresses, coefficients, port-1 block,
// scaling, group codes, network part; the trailer has a decoder only).
// BuildDeviceImage and ParseDeviceImage run them in turn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirtal/core/configuration.h"
#include "mirtal/core/service_protocol.h"

namespace mirtal {

// Texts the three labels show before any device was read.
inline constexpr std::string_view kFirmwareLabelUnknown = "VQD v. XX.XX.XX.XX.XX";
inline constexpr std::string_view kChecksumLabelUnknown = "Контрольная сумма 0x_ _ _ _";
inline constexpr std::string_view kModelLabelUnknown = "VQDXXX-XX XX";

// The 16-bit code by which an image and a request name the transducer: the
// device ID of a mapped model, otherwise the model number's low 16 bits.
uint16_t DeviceCodeOf(unsigned model, bool mappedModel);

// Devices up to this code are legacy: 2-byte register addresses, and their
// image ends after the register coefficients.
inline constexpr uint16_t kLastLegacyDeviceCode = 400;
inline bool IsLegacyDeviceCode(uint16_t code) { return code <= kLastLegacyDeviceCode; }

// The range of the cyclic period (ms) that the transducer takes.
inline constexpr uint32_t kCyclicPeriodMin = 200;
inline constexpr uint32_t kCyclicPeriodMax = 60000;

// Whether the configuration holds every part of its image: with the
// extended protocol (not on a legacy device) one scale record and one
// setpoint pair per list row that is no time row (a mapped model's fixed
// number of each) and the ratio block. A configuration that lacks them, or
// holds more (those of another table), has no image: the transducer would
// take the bytes of the wrong layout.
bool HasWholeImageLayout(const Configuration& config);

// The write form of a configuration; no value when the configuration lacks
// part of its layout (HasWholeImageLayout). The cyclic period is sent
// clamped to kCyclicPeriodMin..kCyclicPeriodMax.
// password: the five bytes that go first when the transducer asked for its
// password (PasswordBytes).
std::optional<std::vector<uint8_t>> BuildDeviceImage(const Configuration& config,
                                                     const std::optional<PasswordField>& password);

// What the device's trailer carried.
struct ImageTrailer {
  std::vector<uint8_t> version;      // 5 or 4 bytes; empty when there was none
  std::optional<uint16_t> checksum;  // the last two bytes, high first
};

struct ParsedImage {
  Configuration config;     // the configuration the image gives
  // The default file name of the register table built from the device
  // code, when the list was empty; unset otherwise.
  std::optional<std::string> tableFileName;
  uint16_t deviceCode = 0;  // offsets 1..2
  bool networkBlock = false;  // the "IPconf" part was there
  ImageTrailer trailer;
};

// Decodes a read-form image on top of the configuration shown now, which
// supplies what the image does not carry (register names, the layout flags,
// the protocols a protocol byte does not replace, the TCP port of an image
// without one):
// - the extra "Время (tmd)" row is taken out first; an empty register list
//   is first built from the image's device code;
// - addresses, sizes, coefficient and group texts go to the list rows (and
//   for a mapped model through its row map to the templates as well),
//   templates take the list rows' texts;
// - a legacy device's image ends after the coefficients (its device-time
//   rows come back into the list, the address keeps its low byte);
// - the transfer mode follows the data bits of the last line mode decoded
//   (port 2's with the extended protocol);
// - the network part and the trailer are optional: without the "IPconf"
//   marker the IP addresses become 255.255.255.255 and the TCP port
//   kDefaultTcpPort.
// Every byte is read within the image: an image that ends before a field it
// must hold gives no value.
std::optional<ParsedImage> ParseDeviceImage(const std::vector<uint8_t>& image, const Configuration& current);

// The firmware label of a trailer's version: "VQD v. d1.d2.d3.d4" for four
// bytes; for five, "VQD-C v. " and the two halves of the fifth byte when the
// first four are 0, else "VQD-E v. d1.d2.d3.d4.b5" on the Ethernet variant
// and "VQD v. d1.d2.d3.d4" otherwise. No value without a version.
std::optional<std::string> FirmwareLabel(const std::vector<uint8_t>& version, bool ethernet);
// "Контрольная сумма 0x" and four upper-case hexadecimal digits.
std::string ChecksumLabel(uint16_t checksum);
// The model label, e.g. "VQD123-11", "VQD300-00-E", "VQD110-00": "VQD", the
// model number / 10 (less 200 from 500 on; mapped models 110 or 120), "-"
// and the variant of the last digit; a "C" when the firmware label shows a
// "VQD-C" version, an "E" on the Ethernet variant.
std::string ModelLabel(unsigned model, bool mappedModel, bool ethernet, std::string_view firmwareLabel);

// The comparison of an image the device returned (read form: the echo of a
// write, or the image read for a verify) with the one built for the
// transaction (write form, with the password when one was sent).
struct ReturnedImageCheck {
  bool equal = false;
  // Equal images only: whether the device code names a mapped model, and
  // the built image in read form (frame address, device code - the model
  // number for a mapped model - then the rest) with the device's trailer
  // appended, ready for ParseDeviceImage.
  bool mappedModel = false;
  std::vector<uint8_t> readForm;
};
// The images differ when the returned one is shorter than the built one
// (without password) or any built byte differs; bytes beyond (the device's
// trailer) are not compared. A built image without its device code (none
// could be built) equals nothing.
ReturnedImageCheck CheckReturnedImage(const std::vector<uint8_t>& received, const std::vector<uint8_t>& built,
                                      bool passwordSent);

}  // namespace mirtal
