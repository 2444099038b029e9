/*
 * Keeps a drop-down list's selection as an index that is checked on reading, not on writing; both
 * searches go from the front, so the first of several equal items wins.
 */
#include "mirtal/core/combo_state.h"

namespace mirtal {

bool ComboState::HasSelection() const {
  return selected >= 0 && static_cast<size_t>(selected) < items.size();
}

std::string ComboState::SelectedText() const {
  return HasSelection() ? items[static_cast<size_t>(selected)] : std::string();
}

bool ComboState::Select(std::string_view text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      selected = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool ComboState::SelectPrefix(std::string_view prefix) {
  if (prefix.empty()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    // substr stops at the item's end, so the item "AB" cannot match the prefix "ABC".
    if (std::string_view(items[i]).substr(0, prefix.size()) == prefix) {
      selected = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void ComboState::Clear() {
  items.clear();
  selected = -1;
}

}  // namespace mirtal
