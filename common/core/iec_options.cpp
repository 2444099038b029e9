/*
 * Maps three option flags to bits 0 to 2 and back; the flags for 0 and 9 together give 0x01 | 0x04
 * = 0x05.
 */
#include "common/core/iec_options.h"

namespace vqd {

IecOptionBits ChecksToIecOptions(const IecOptionChecks& checks) {
  IecOptionBits bits = 0;
  if (checks.e5Fc0) bits |= kE5InsteadOfFc0;
  if (checks.e5Fc11) bits |= kE5InsteadOfFc11;
  if (checks.e5Fc9) bits |= kE5InsteadOfFc9;
  return bits;
}

IecOptionChecks IecOptionsToChecks(IecOptionBits bits) {
  return {(bits & kE5InsteadOfFc0) != 0, (bits & kE5InsteadOfFc11) != 0, (bits & kE5InsteadOfFc9) != 0};
}

}  // namespace vqd
