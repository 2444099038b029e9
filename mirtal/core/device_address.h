// The device address of each of the transducer's two ports: its limit per
// protocol, the check that the address edits run with its message, the
// spin step that the check takes, and the ranges of the address spins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/core/protocol_code.h"
#include "mirtal/core/port_protocol.h"

namespace mirtal {

// The last step of an address spin (the dialog's m_lastSpinStep): the spin's
// position before the step and the step, +1 or -1.
struct SpinStep {
  int position = 0;
  int delta = 0;

  bool operator==(const SpinStep&) const = default;
};

// Holds the step of a spin until the address change that the step causes
// takes it. Taking clears the record whichever port asks, so a later typed
// change uses the typed number.
class AddressSpinStep {
 public:
  void Record(DevicePort port, int positionBefore, int delta);
  // The recorded step when it was made on this port's spin; clears the
  // record in any case.
  std::optional<SpinStep> Take(DevicePort port);
  void Clear();

 private:
  std::optional<DevicePort> port_;
  SpinStep step_;
};

enum class MessageButtons { kOk, kOkCancel };

// A message box that a rule asks the dialog to show.
struct PortMessage {
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::kOk;

  bool operator==(const PortMessage&) const = default;
};

// Highest device address: 247 for MODBUS (codes 0 and 255); for IEC and
// "ExtDev" 65534 when the ASDU address is 2 bytes, else 254.
int AddressLimit(vqd::ProtocolCode protocol, int asduAddressSize);

// What the address change handler does.
struct AddressCheck {
  // New value of the address member; the dialog stores it and reloads the
  // controls. Unset: the typed value stands and the controls are left alone.
  std::optional<int> address;
  // Shown (kAddressLimitText and the limit, caption kErrorCaption, OK)
  // when the address was above the limit.
  std::optional<PortMessage> message;

  bool operator==(const AddressCheck&) const = default;
};
// The address handler of a port (not called before the dialog's
// initialisation has ended). a is the edit's text as a signed integer (0
// for no number) or, when the change came from a spin step, the position
// before the step plus the step; a spin step always stores a, even past the
// spin's range. Then for MODBUS a of 0 or less silently becomes 247 and a
// above 247 shows "Адрес устройства не должен превышать 247" and becomes
// 247; for IEC and "ExtDev" a negative a silently becomes the limit (254 or
// 65534) and a above it shows the message with that limit and becomes it.
AddressCheck CheckAddress(std::string_view editText, std::optional<SpinStep> step,
                          vqd::ProtocolCode protocol, int asduAddressSize);

// Range of an address spin.
struct SpinRange {
  int min = 0;
  int max = 0;

  bool operator==(const SpinRange&) const = default;
};
// Both spins after initialisation, and spin 1 when port 1 leaves IEC.
constexpr SpinRange kModbusAddressSpinRange{0, 247};
// Both spins while port 1 runs IEC 60870-5-101: 0..65534 with a 2-byte ASDU
// address, else 0..254.
SpinRange IecAddressSpinRange(int asduAddressSize);

}  // namespace mirtal
