/*
 * Any byte other than 32, unknown values included, selects index 1.
 */
#include "mirtal/core/wiring.h"

namespace mirtal {

int WiringRadioIndex(uint8_t wiring) { return wiring == kWiringThreeWire ? 0 : 1; }

}  // namespace mirtal
