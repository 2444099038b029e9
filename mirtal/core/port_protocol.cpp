/*
 * Maps ports, variants and model digits to protocol combo texts, and a selected text back to a
 * protocol code, by functions that keep no state between calls. ProtocolItems fills a combo and
 * ProtocolItemForCode names the item to select in it; LoadedProtocol1Items and LoadedProtocolText
 * do the same for loaded data. In the other direction ChooseProtocol takes the digit that
 * VariantDigit yields, gets its rule from VariantRuleFor and returns the code with a replacement
 * text where one is needed.
 */
#include "mirtal/core/port_protocol.h"

#include "common/core/text.h"
#include "mirtal/core/line_combos.h"

namespace mirtal {

using vqd::Contains;

// The cast keeps the result in 0..9 for a negative model: with a 32-bit int, -1 becomes 4294967295
// and gives 5, where a signed remainder would be -1.
unsigned VariantDigit(int model) { return static_cast<unsigned>(model) % 10u; }

VariantRule VariantRuleFor(unsigned variantDigit) {
  switch (variantDigit % 10u) {
    case 1: case 2: case 5: case 6: return VariantRule::kIecAllowed;
    case 8: case 9: return VariantRule::kSwapped;
    default: return VariantRule::kModbusOnly;
  }
}

std::vector<std::string> TemplateProtocolItems(DevicePort port) {
  std::vector<std::string> items = {vqd::kIec101Text, vqd::kModbusAsciiText, vqd::kModbusRtuText};
  if (port == DevicePort::kPort2) items.emplace_back(vqd::kExtDevText);
  return items;
}

std::vector<std::string> ProtocolItems(DevicePort port, bool ethernet) {
  if (port == DevicePort::kPort2 && ethernet) return {vqd::kIec104Text, vqd::kModbusTcpText};
  std::vector<std::string> items = {vqd::kIec101Text, vqd::kModbusAsciiText, vqd::kModbusRtuText};
  if (port == DevicePort::kPort2 || ethernet) items.emplace_back(vqd::kExtDevText);
  return items;
}

std::string ProtocolItemForCode(DevicePort port, vqd::ProtocolCode code, bool ethernet) {
  if (port == DevicePort::kPort2 && ethernet) {
    // Codes other than IEC fall to MODBUS here, whereas LoadedProtocolText sends code 4 to
    // "МЭК-104".
    return code == vqd::kProtocolIec ? vqd::kIec104Text : vqd::kModbusTcpText;
  }
  switch (code) {
    case vqd::kProtocolIec: return vqd::kIec101Text;
    case vqd::kProtocolModbusAscii: return vqd::kModbusAsciiText;
    case vqd::kProtocolModbusRtu: return vqd::kModbusRtuText;
    case vqd::kProtocolExtDev: return vqd::kExtDevText;
    default: return {};
  }
}

std::vector<std::string> LoadedProtocol1Items(bool ethernet) {
  std::vector<std::string> items;
  if (ethernet) items.emplace_back(vqd::kExtDevText);
  items.emplace_back(vqd::kModbusRtuText);
  items.emplace_back(vqd::kModbusAsciiText);
  items.emplace_back(vqd::kIec101Text);
  return items;
}

std::string LoadedProtocolText(DevicePort port, vqd::ProtocolCode code, bool ethernet) {
  if (port == DevicePort::kPort2 && ethernet) {
    return vqd::IsModbusProtocol(code) ? vqd::kModbusTcpText : vqd::kIec104Text;
  }
  switch (code) {
    case vqd::kProtocolModbusAscii: return vqd::kModbusAsciiText;
    case vqd::kProtocolIec: return vqd::kIec101Text;
    case vqd::kProtocolExtDev: return vqd::kExtDevText;
    default: return vqd::kModbusRtuText;
  }
}

ProtocolChoice ChooseProtocol(DevicePort port, std::string_view selectedText,
                              unsigned variantDigit, bool ethernet) {
  const bool ethernetPort = port == DevicePort::kPort2 && ethernet;
  const VariantRule rule = VariantRuleFor(variantDigit);
  const char* asciiText = ethernetPort ? vqd::kModbusTcpText : vqd::kModbusAsciiText;
  const char* rtuText = ethernetPort ? vqd::kModbusTcpText : vqd::kModbusRtuText;
  const char* iecText = ethernetPort ? vqd::kIec104Text : vqd::kIec101Text;

  ProtocolChoice choice;
  if (Contains(selectedText, "МЭК")) {
    if (rule == VariantRule::kIecAllowed) {
      choice.code = vqd::kProtocolIec;
    } else {
      choice.code = vqd::kProtocolModbusAscii;
      choice.select = asciiText;
    }
  } else if (Contains(selectedText, "ASCII") || rule == VariantRule::kSwapped) {
    // With kSwapped, RTU and empty texts reach this branch too, so digit 8 with "MODBUS RTU" gives
    // the IEC code.
    if (rule == VariantRule::kSwapped) {
      choice.code = vqd::kProtocolIec;
      choice.select = iecText;
    } else {
      choice.code = vqd::kProtocolModbusAscii;
      choice.select = vqd::kModbusAsciiText;
    }
  } else {
    choice.code = vqd::kProtocolModbusRtu;
    choice.select = rtuText;
  }
  // "ExtDev" has matched neither word above and holds the RTU or IEC code by now. The override has
  // to come before the port rules, or port 1 would get an RTU transfer mode for it.
  if (Contains(selectedText, vqd::kExtDevText)) {
    choice.code = vqd::kProtocolExtDev;
    choice.select = vqd::kExtDevText;
  }

  if (port == DevicePort::kPort1) {
    if (choice.code == vqd::kProtocolModbusAscii) choice.transferMode = kTransferAscii;
    if (choice.code == vqd::kProtocolModbusRtu) choice.transferMode = kTransferRtu;
  } else {
    choice.cyclicControlsEnabled = false;
    // An accepted IEC choice arrives with an empty select; port 2 names the item even then.
    if (choice.code == vqd::kProtocolIec) {
      choice.select = iecText;
      choice.cyclicControlsEnabled = ethernet;
    }
  }
  return choice;
}

}  // namespace mirtal
