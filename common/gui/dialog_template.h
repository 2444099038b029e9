// Dialog templates as data: what the platform kept in its dialog resources.
// Positions and sizes are in dialog units (see dialog_units.h); controls are
// listed in template order, which is also the tab order and the order in
// which radio groups are formed.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "common/gui/win_types.h"

namespace vqd::gui {

enum class ControlKind {
  PushButton,
  DefPushButton,  // a push button drawn as the default one
  Label,          // static text; wraps at word breaks like the platform's
  Edit,           // single line, scrolls horizontally
  DropList,       // drop-down list combo (not editable; sorted only with kSort)
  ListView,       // list view in report mode
  Progress,
  Spin,           // up-down arrows stepping a buddy edit's number
  Radio,
  Check,
  GroupBox,
  Icon,           // static icon; ControlEntry::resource is the icon id
  IpAddress,      // four octet fields, a 32-bit value
};

// Control flags.
enum ControlFlag : unsigned {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kGroup = 1u << 2,       // begins a radio group
  kReadOnly = 1u << 3,    // edits
  kAutoBuddy = 1u << 4,   // spins: the previous control is the buddy
  kSingleSel = 1u << 5,   // list views: one selected row at most
  kPushLike = 1u << 6,    // radios, check boxes: drawn as push buttons that stay down when checked
  kNumber = 1u << 7,      // edits: typing takes digits only
  kNotify = 1u << 8,      // labels: a click raises STN_CLICKED
  kSort = 1u << 9,        // drop-down lists: AddString keeps the items sorted
};

struct ControlEntry {
  ControlEntry() = default;
  ControlEntry(int id_, ControlKind kind_, QString text_, int x_, int y_, int cx_, int cy_, unsigned flags_ = 0,
              QStringList items_ = {}, int resource_ = 0)
      : id(id_), kind(kind_), text(std::move(text_)), x(x_), y(y_), cx(cx_), cy(cy_), flags(flags_),
        items(std::move(items_)), resource(resource_) {}

  int id = IDC_STATIC;
  ControlKind kind = ControlKind::Label;
  QString text;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;  // for drop-down lists: the height of the opened list
  unsigned flags = 0;
  QStringList items;  // drop-down lists: the items the template fills in
  int resource = 0;   // icons: the icon id

  bool Has(ControlFlag f) const { return (flags & f) != 0; }
};

struct DialogTemplate {
  int id = 0;
  QString caption;
  QString fontName = QStringLiteral("MS Sans Serif");
  int fontPt = 8;
  int cx = 0;
  int cy = 0;
  bool minimizeBox = false;
  // A pop-up without caption, drawn with a dialog frame (the modeless
  // settings panels that a main dialog places under its top strip).
  bool popup = false;
  std::vector<ControlEntry> controls;
};

}  // namespace vqd::gui
