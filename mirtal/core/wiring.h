// The wiring byte of the measured network (3 or 4 wires) and the wiring
// radio that a loaded byte selects.
#pragma once

#include <cstdint>

namespace mirtal {

constexpr uint8_t kWiringFourWire = 16;   // radio 1038 "4-х проводная сеть"
constexpr uint8_t kWiringThreeWire = 32;  // radio 1037 "3-х проводная сеть"
// Index in the wiring radio group (0 = three-wire, 1 = four-wire) that a
// loaded wiring byte selects: three-wire only for 32.
int WiringRadioIndex(uint8_t wiring);

}  // namespace mirtal
