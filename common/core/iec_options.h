// The IEC 60870-5-101 option bits of a transducer, as the configuration
// image and the configuration file carry them: a set bit makes the
// transducer answer with the single character 0xE5 instead of the link
// frame with that function code.
#pragma once

#include <cstdint>

namespace vqd {

using IecOptionBits = uint8_t;
constexpr IecOptionBits kE5InsteadOfFc0 = 0x01;
constexpr IecOptionBits kE5InsteadOfFc11 = 0x02;
constexpr IecOptionBits kE5InsteadOfFc9 = 0x04;

// The three options one by one (the configurator's checks "<0>", "<11>",
// "<9>").
struct IecOptionChecks {
  bool e5Fc0 = false;
  bool e5Fc11 = false;
  bool e5Fc9 = false;

  bool operator==(const IecOptionChecks&) const = default;
};
// Bits 3..7 are always 0.
IecOptionBits ChecksToIecOptions(const IecOptionChecks& checks);
// Bits 3..7 are ignored.
IecOptionChecks IecOptionsToChecks(IecOptionBits bits);

}  // namespace vqd
