#include "common/core/quantity_keys.h"

namespace vqd {

int QuantityIndex(std::string_view name) {
  for (size_t k = 0; k < QuantityKeys.size(); ++k) {
    const size_t pos = name.find(QuantityKeys[k]);
    if (pos == std::string_view::npos) continue;
    const size_t after = pos + QuantityKeys[k].size();
    if (after < name.size() && name[after] == ')') return static_cast<int>(k);
  }
  return kQNone;
}

}  // namespace vqd
