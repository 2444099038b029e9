// The protocol of each of the transducer's two ports as the configurator
// offers it: the items of the protocol combos per variant (RS-485 or
// Ethernet), the item for a stored protocol code, and the rules by which
// the model number's last digit restricts a choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/protocol_code.h"

namespace mirtal {

enum class DevicePort { kPort1, kPort2 };

// The last decimal digit of the model number taken as unsigned.
unsigned VariantDigit(int model);

// How a model variant restricts the protocol choice.
enum class VariantRule {
  kIecAllowed,  // digits 1, 2, 5, 6: every protocol as chosen
  kModbusOnly,  // digits 0, 3, 4, 7: IEC refused (MODBUS ASCII instead)
  kSwapped,     // digits 8, 9: IEC refused, and MODBUS ASCII or RTU gives IEC
};
VariantRule VariantRuleFor(unsigned variantDigit);  // digit taken modulo 10

// Items of the protocol combos in the dialog template (before anything
// refills them): port 1 "МЭК-101", "MODBUS ASCII", "MODBUS RTU"; port 2 the
// same and "ExtDev".
std::vector<std::string> TemplateProtocolItems(DevicePort port);

// Items that the protocol combos get when they are filled for a variant:
// RS-485 variant port 1 "МЭК-101", "MODBUS ASCII", "MODBUS RTU" and port 2
// the same and "ExtDev"; Ethernet variant port 1 those four and port 2
// "МЭК-104", "MODBUS TCP/IP".
std::vector<std::string> ProtocolItems(DevicePort port, bool ethernet);

// The item that a freshly filled combo selects for a code: 1 "МЭК-101",
// 255 "MODBUS ASCII", 0 "MODBUS RTU", 4 "ExtDev", any other code "" (no
// selection). Ethernet port 2: "МЭК-104" for 1, "MODBUS TCP/IP" otherwise.
std::string ProtocolItemForCode(DevicePort port, vqd::ProtocolCode code, bool ethernet);

// The port-1 list as the configuration-file reader refills it: "MODBUS RTU",
// "MODBUS ASCII", "МЭК-101" from the top, "ExtDev" above them in the
// Ethernet variant.
std::vector<std::string> LoadedProtocol1Items(bool ethernet);
// The text that the image parser and the file reader select for a stored
// code: 255 "MODBUS ASCII", 1 "МЭК-101", 4 "ExtDev", any other "MODBUS RTU";
// Ethernet port 2: "MODBUS TCP/IP" for 0 and 255, "МЭК-104" otherwise.
std::string LoadedProtocolText(DevicePort port, vqd::ProtocolCode code, bool ethernet);

// Outcome of a protocol chosen in a port's combo.
struct ProtocolChoice {
  vqd::ProtocolCode code = vqd::kProtocolModbusRtu;
  // Item the combo selects now (a refused choice is replaced); "" leaves the
  // selection as the user made it.
  std::string select;
  // Port 1: the new transfer mode (ASCII for code 255, RTU for code 0);
  // unset for IEC and "ExtDev", and always for port 2.
  std::optional<int> transferMode;
  // Port 2: whether the cyclic-transfer controls 1074, 1075, 1076 are
  // enabled afterwards (only the Ethernet variant with IEC 60870-5-104);
  // unset for port 1, whose choice does not touch them.
  std::optional<bool> cyclicControlsEnabled;

  bool operator==(const ProtocolChoice&) const = default;
};
// Applies the variant's rules to the text the user selected in a port's
// protocol combo (empty when the combo has no selection):
//   text contains "МЭК": code 1 for digits 1, 2, 5, 6; otherwise code 255
//     and "MODBUS ASCII" ("MODBUS TCP/IP" on the Ethernet port);
//   else contains "ASCII": code 255, except digits 8 and 9: code 1 and
//     "МЭК-101" ("МЭК-104" on the Ethernet port);
//   else: code 0 and "MODBUS RTU" ("MODBUS TCP/IP" on the Ethernet port),
//     except digits 8 and 9: as the row above.
// A text containing "ExtDev" then gives code 4 and "ExtDev" whatever the
// rows gave. Port 2 with code 1 selects "МЭК-104" (Ethernet, cyclic controls
// on) or "МЭК-101".
ProtocolChoice ChooseProtocol(DevicePort port, std::string_view selectedText,
                              unsigned variantDigit, bool ethernet);

}  // namespace mirtal
