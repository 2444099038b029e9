// A drop-down list as plain values: its items and the selected index. The
// port rules of the configurator read and refill the main dialog's combos
// in this form (control_bridge.h copies them to and from the controls).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirtal {

// Items and selection of a drop-down list. Reading a list without a
// selection gives the empty text; an index outside the items counts as no
// selection.
struct ComboState {
  std::vector<std::string> items;
  int selected = -1;

  ComboState() = default;
  explicit ComboState(std::vector<std::string> list, int selection = -1)
      : items(std::move(list)), selected(selection) {}

  bool HasSelection() const;
  // Text of the selected item, "" when nothing (or nothing valid) is selected.
  std::string SelectedText() const;
  // Selects the item equal to text. When none is, the selection stays as it
  // was and the result is false.
  bool Select(std::string_view text);
  // Selects the first item that begins with prefix, as the dialog's "select
  // string" does. An empty prefix matches nothing. When nothing matches, the
  // selection stays as it was and the result is false.
  bool SelectPrefix(std::string_view prefix);
  // Removes every item.
  void Clear();

  bool operator==(const ComboState&) const = default;
};

}  // namespace mirtal
