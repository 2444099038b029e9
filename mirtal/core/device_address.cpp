/*
 * Works out which device address a port should store after an edit or a spin step, and which
 * message goes with it. A step is held with its port until taken once; CheckAddress prefers it to
 * the edit text and replaces out-of-range results with the protocol's limit.
 */
#include "mirtal/core/device_address.h"

#include <utility>

#include "common/core/format.h"
#include "mirtal/core/messages.h"

namespace mirtal {

namespace {

constexpr int kModbusAddressLimit = 247;

PortMessage AddressMessage(int limit) {
  return {std::string(kAddressLimitText) + std::to_string(limit), std::string(kErrorCaption), MessageButtons::kOk};
}

}  // namespace

void AddressSpinStep::Record(DevicePort port, int positionBefore, int delta) {
  port_ = port;
  step_ = {positionBefore, delta};
}

std::optional<SpinStep> AddressSpinStep::Take(DevicePort port) {
  const std::optional<DevicePort> recorded = std::exchange(port_, std::nullopt);
  // With nothing recorded, the empty optional differs from either port, so this covers that case
  // too.
  if (recorded != port) return std::nullopt;
  return step_;
}

void AddressSpinStep::Clear() { port_.reset(); }

int AddressLimit(vqd::ProtocolCode protocol, int asduAddressSize) {
  if (vqd::IsModbusProtocol(protocol)) {
    return kModbusAddressLimit;
  }
  return asduAddressSize == 2 ? 65534 : 254;
}

AddressCheck CheckAddress(std::string_view editText, std::optional<SpinStep> step,
                          vqd::ProtocolCode protocol, int asduAddressSize) {
  AddressCheck check;
  long long a = vqd::ParseLeadingInt(editText);
  if (step) {
    // Widened before adding, so the sum cannot overflow int.
    a = static_cast<long long>(step->position) + step->delta;
    check.address = static_cast<int>(a);
  }
  const int limit = AddressLimit(protocol, asduAddressSize);
  const bool modbus = vqd::IsModbusProtocol(protocol);
  // Stepping down from 1 gives 0, which wraps to 247 under MODBUS but stands otherwise.
  if (modbus ? a <= 0 : a < 0) {
    check.address = limit;
  } else if (a > limit) {
    check.message = AddressMessage(limit);
    check.address = limit;
  }
  return check;
}

SpinRange IecAddressSpinRange(int asduAddressSize) {
  return {0, asduAddressSize == 2 ? 65534 : 254};
}

}  // namespace mirtal
