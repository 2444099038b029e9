// The IEC 60870-5-101 settings of the configurator's main dialog: the
// defaults and items of the field-size and ASDU-type combos, the number a
// combo's text gives, the refill of the ASDU-type combo, and what switching
// port 1 to IEC 60870-5-101 sets. The option bits are in
// common/core/iec_options.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/protocol_code.h"
#include "mirtal/core/combo_state.h"
#include "mirtal/core/device_address.h"
#include "mirtal/core/line_combos.h"

namespace mirtal {

constexpr uint8_t kDefaultAsduAddressSize = 1;
constexpr uint8_t kDefaultIoaSize = 2;
constexpr uint8_t kDefaultCotSize = 1;
constexpr uint8_t kDefaultAsduType = 10;

const std::vector<std::string>& AsduAddressSizeItems();  // "1", "2"
const std::vector<std::string>& IoaSizeItems();          // "1", "2", "3"
const std::vector<std::string>& CotSizeItems();          // "1", "2"
const std::vector<std::string>& AsduTypeItems();         // "9", "10", "21", "34", "143"

// The number of a size or ASDU-type combo's selected text. Unset when the
// combo has no selection (empty text) or the text's number does not fit a
// byte: the member then keeps its value instead of becoming 0.
std::optional<uint8_t> ComboNumber(std::string_view selectedText);

// The ASDU-type combo each time it gets the focus: emptied, refilled with
// the five types, and the item selected before selected again ("9" when
// none was).
ComboState RefillAsduTypeCombo(const ComboState& before);

// What ApplyIec101Defaults sets: port-1 protocol IEC, transfer mode RTU,
// the cell size below, and both address spins to the IEC range. (With recompute the
// dialog then runs the cell-size handler so that the addresses follow.)
struct Iec101Defaults {
  vqd::ProtocolCode protocol1 = vqd::kProtocolIec;
  int transferMode = kTransferRtu;
  uint8_t cellSize = 2;
  SpinRange addressSpinRange;

  bool operator==(const Iec101Defaults&) const = default;
};
Iec101Defaults Iec101DefaultsFor(int asduAddressSize);

}  // namespace mirtal
