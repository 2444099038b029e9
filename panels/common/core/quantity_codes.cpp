/*
 * Looks up a quantity's code by comparing its name with the shared table.
 */
#include "panels/common/core/quantity_codes.h"

namespace panels {

int DisplayQuantityCodeOf(std::string_view name) {
  for (int i = 0; i < kDisplayQuantityCount; ++i)
    if (kDisplayQuantityNames[static_cast<size_t>(i)] == name) return i;
  return -1;
}

}  // namespace panels
