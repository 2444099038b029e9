/*
 * Gives Qt widgets the calls and return values of the original platform's controls, answering a
 * bad index with a value such as CB_ERR, false or an empty text. The user's actions come in
 * through overridden event handlers, button signals and event filters set on line edits, and go
 * out as signals or as a question to a handler. The up-down and address controls read their
 * numbers back from the text of their line edits when asked, so typed text counts at once. The
 * list looks up a row's colour while painting, through a delegate. The first radio button built
 * also installs the factory that describes such buttons to assistive technology.
 */
#include "common/gui/controls.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QValidator>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace vqd::gui {

// ---- ComboBox --------------------------------------------------------------

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setCurrentIndex(-1);
}

int ComboBox::AddString(const QString& text) {
  if (!sorted_) return InsertString(-1, text);
  // A sorted list places the item before the first one that comes after it,
  // letter case aside.
  int index = 0;
  while (index < count() && itemText(index).compare(text, Qt::CaseInsensitive) <= 0) ++index;
  // The scan passes equal items, so a new one lands after them: adding "ALPHA" to "alpha", "Beta"
  // gives index 1. It stops at the first greater item, so it relies on the items before that being
  // in order.
  return InsertString(index, text);
}

int ComboBox::InsertString(int index, const QString& text) {
  if (index < 0 || index > count()) index = count();
  // Read before the insertion, because insertItem itself may change the selection.
  const bool none = currentIndex() < 0;
  insertItem(index, text);
  // Qt selects the first item added to an empty list; the platform does not.
  if (none && currentIndex() >= 0) setCurrentIndex(-1);
  return index;
}

int ComboBox::DeleteString(int index) {
  if (index < 0 || index >= count()) return CB_ERR;
  // Has to be read before the removal: Qt then selects a neighbour of the removed item, and the
  // old selection could no longer be told.
  const bool wasSelected = index == currentIndex();
  removeItem(index);
  if (wasSelected) setCurrentIndex(-1);
  return count();
}

void ComboBox::ResetContent() {
  clear();
  setCurrentIndex(-1);
}

int ComboBox::SetCurSel(int index) {
  if (index < 0 || index >= count()) {
    setCurrentIndex(-1);
    return CB_ERR;
  }
  setCurrentIndex(index);
  return index;
}

QString ComboBox::GetLBText(int index) const {
  if (index < 0 || index >= count()) return {};
  return itemText(index);
}

// Tries all items once, starting after startAfter and ending with startAfter itself. With 3 items
// and startAfter 1 the order is 2, 0, 1; with startAfter 2, the last item, it starts at 0. An
// empty text is refused up front, since every item begins with it.
int ComboBox::FindString(int startAfter, const QString& text) const {
  const int n = count();
  if (n == 0 || text.isEmpty()) return CB_ERR;
  const int start = (startAfter < 0 || startAfter >= n - 1) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    if (itemText(i).startsWith(text, Qt::CaseInsensitive)) return i;
  }
  return CB_ERR;
}

int ComboBox::SelectString(int startAfter, const QString& text) {
  const int i = FindString(startAfter, text);
  if (i != CB_ERR) setCurrentIndex(i);
  return i;
}

// Searches in the same circular order as FindString, but accepts an empty text, which matches an
// item whose own text is empty.
int ComboBox::FindStringExact(int startAfter, const QString& text) const {
  const int n = count();
  if (n == 0) return CB_ERR;
  const int start = (startAfter < 0 || startAfter >= n - 1) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}

// Climbs from w through its parents until it meets the list view, so the view's inner widgets
// count as well; a null w gives false.
bool ComboBox::IsOwnList(const QWidget* w) const {
  for (; w; w = w->parentWidget())
    if (w == view()) return true;
  return false;
}

// ---- ClickableLabel ---------------------------------------------------------

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Qt sends the release to the widget that was pressed even when the pointer has left it, hence
  // the test of the position: dragging off the label before letting go cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled()) emit clicked();
}

// ---- ListView --------------------------------------------------------------

namespace {

// Colours rows at painting time. The list is asked again for each item drawn and nothing is
// stored, so a changed colour shows with the next repaint.
class RowColorDelegate : public QStyledItemDelegate {
 public:
  explicit RowColorDelegate(ListView* list) : QStyledItemDelegate(list), list_(list) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor c = list_->RowTextColor(index.row());
    // Only the Text role is replaced; the palette's role for highlighted text stays as it was. An
    // invalid colour leaves the whole palette alone.
    if (c.isValid()) option->palette.setColor(QPalette::Text, c);
  }

 private:
  // Not owned: the list is the delegate's parent and destroys it.
  ListView* list_;
};

}  // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are addressed by number, so Qt must not reorder them behind the caller's back.
  setSortingEnabled(false);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setColumnCount(0);
  setItemDelegate(new RowColorDelegate(this));
  // Reports the row of the current item, which is not necessarily the only one whose selection
  // changed, as several rows can be selected. A receiver that needs the selection itself has to
  // ask for it. Without a current item the row is -1.
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    QTreeWidgetItem* item = currentItem();
    emit rowStateChanged(item ? indexOfTopLevelItem(item) : -1);
  });
}

int ListView::InsertColumn(int /*index*/, const QString& heading, Qt::Alignment align, int width) {
  const int column = columnCount();
  setColumnCount(column + 1);
  QTreeWidgetItem* head = headerItem();
  head->setText(column, heading);
  head->setTextAlignment(column, align | Qt::AlignVCenter);
  // The units are applied only here, so SetUnits has to come before the columns are inserted;
  // columns that exist already are not resized by it. Without units the width is taken as it is.
  header()->resizeSection(column, units_ ? units_->FromPlatformX(width) : width);
  return column;
}

QString ListView::GetColumnHeading(int column) const {
  if (column < 0 || column >= columnCount()) return {};
  return headerItem()->text(column);
}

int ListView::GetColumnWidth(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  return header()->sectionSize(column);
}

int ListView::InsertItem(int row, const QString& text) {
  // A negative row appends as well, and the returned index is the one really used.
  if (row < 0 || row > GetItemCount()) row = GetItemCount();
  auto* item = new QTreeWidgetItem;
  item->setText(0, text);
  insertTopLevelItem(row, item);
  return row;
}

bool ListView::SetItemText(int row, int column, const QString& text) {
  QTreeWidgetItem* item = topLevelItem(row);
  // Column 0 is accepted even while the list has no columns, since InsertItem stores its text
  // there too. A row out of range yields a null item and false.
  if (!item || column < 0 || column >= std::max(columnCount(), 1)) return false;
  item->setText(column, text);
  return true;
}

QString ListView::GetItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

bool ListView::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  // takeTopLevelItem gives the ownership of the item back to the caller, so it must be deleted
  // here.
  delete takeTopLevelItem(row);
  return true;
}

void ListView::DeleteAllItems() { clear(); }

bool ListView::SetItemData(int row, quintptr data) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return false;
  // The value is kept in the item itself, under the user role of column 0, so it stays with its
  // row when rows before it are inserted or deleted.
  item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

// Returns 0 for a missing row and for a row without a value, so a stored 0 cannot be told from
// either.
quintptr ListView::GetItemData(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? static_cast<quintptr>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

int ListView::GetFirstSelected() const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (topLevelItem(i)->isSelected()) return i;
  return -1;
}

void ListView::SetRowSelected(int row, bool selected) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(selected);
}

void ListView::EnsureVisible(int row) {
  if (QTreeWidgetItem* item = topLevelItem(row)) scrollToItem(item);
}

QColor ListView::RowTextColor(int row) const { return rowColor_ ? rowColor_(row) : QColor(); }

void ListView::mouseDoubleClickEvent(QMouseEvent* e) {
  QTreeWidget::mouseDoubleClickEvent(e);
  const QModelIndex index = indexAt(e->position().toPoint());
  // The row is looked up after the base class has handled the event, so it is the row at that
  // place as the list stands then.
  emit rowDoubleClicked(index.isValid() ? index.row() : -1);
}

// ---- ProgressCtrl ----------------------------------------------------------

ProgressCtrl::ProgressCtrl(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
}

int ProgressCtrl::SetPos(int pos) {
  const int old = value();
  // std::clamp needs a lower bound that is not above the upper one; the inner max guarantees this
  // even for an odd range.
  setValue(std::clamp(pos, minimum(), std::max(minimum(), maximum())));
  return old;
}

int ProgressCtrl::SetStep(int step) {
  const int old = step_;
  step_ = step;
  return old;
}

// Wrapping goes to the limit itself and drops the excess: in 0..100 with step 10, 95 goes to 0,
// not to 5. A negative step wraps the other way, so 5 with step -10 goes to 100. Returns the
// position before the step.
int ProgressCtrl::StepIt() {
  const int old = value();
  int next = old + step_;
  if (next > maximum()) next = minimum();
  if (next < minimum()) next = maximum();
  setValue(next);
  return old;
}

// ---- UpDownCtrl ------------------------------------------------------------

UpDownCtrl::UpDownCtrl(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  for (QToolButton* b : {up_, down_}) {
    // Holding an arrow down repeats its clicked signal, and each repeat is a full Step with its
    // question to the handler. Without a focus policy the buttons leave the focus where it is, for
    // instance in the buddy.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(7, 7));
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDownCtrl::resizeEvent(QResizeEvent*) {
  const int h = height() / 2;
  up_->setGeometry(0, 0, width(), h);
  // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
  down_->setGeometry(0, h, width(), height() - h);
}

// The buddy is not owned, and it must outlive its use here or be replaced first, with null if need
// be. Its text is left alone until the next SetPos.
void UpDownCtrl::SetBuddy(QLineEdit* buddy) {
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_) buddy_->installEventFilter(this);
}

// The order of the limits is kept because Step takes its direction from it. The position is not
// adjusted here; SetPos and Step bring it into the range.
void UpDownCtrl::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
}

void UpDownCtrl::SetPos(int pos) {
  pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  if (buddy_) {
    const QString text = QString::number(pos_);
    // Writing an equal text would still move the cursor to its end, so it is left out.
    if (buddy_->text() != text) buddy_->setText(text);
  }
}

// The buddy's text comes first, since the user may have typed there; a usable number also becomes
// the stored position. With the range 1..10, " 7 " gives 7, while "42" or an empty text gives the
// last position.
int UpDownCtrl::GetPos() {
  if (buddy_) {
    bool ok = false;
    const int v = buddy_->text().trimmed().toInt(&ok);
    if (ok && v >= std::min(lower_, upper_) && v <= std::max(lower_, upper_)) pos_ = v;
  }
  return pos_;
}

bool UpDownCtrl::Step(int arrow) {
  if (!isEnabled()) return false;
  const int pos = GetPos();
  // In the default range 100..0 the up arrow gives -1, so 50 becomes 49; in 0..100 it gives +1 and
  // 51.
  const int delta = (arrow >= 0 ? 1 : -1) * (upper_ >= lower_ ? 1 : -1);
  // The handler is asked before the limits are applied, so it is also called for a step that then
  // goes nowhere. The new position is computed from the one read before the call, whatever the
  // handler does to it meanwhile.
  if (deltaPos_ && deltaPos_(pos, delta)) return false;
  const int next = std::clamp(pos + delta, std::min(lower_, upper_), std::max(lower_, upper_));
  if (next == pos) return false;
  SetPos(next);
  return true;
}

bool UpDownCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      // The key is consumed even when the step was vetoed, stopped at a limit or refused because
      // the control is disabled.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- IpAddressCtrl ---------------------------------------------------------

namespace {

// The text of one octet field: up to three digits. A text that is none
// (typed or pasted) is refused; what a paste or a drop brought in is first
// offered to the control, which fills its four fields from an address in
// it once the field has its text back.
class OctetValidator : public QValidator {
 public:
  OctetValidator(QLineEdit* field, std::function<void(const QString&)> takeInserted)
      : QValidator(field), takeInserted_(std::move(takeInserted)) {
    // validate sees only the proposed text, so the last text the field really had is recorded
    // here. It starts out empty, as the field does.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
  }

  State validate(QString& input, int&) const override {
    static const QRegularExpression octet(QStringLiteral("^[0-9]{0,3}$"));
    // Up to three digits pass whatever their value, an empty text included; OnFieldEdited brings a
    // number such as 999 down to 255.
    if (octet.match(input).hasMatch()) return Acceptable;
    // What came in: the new text without what it shares with the old one
    // at its start and its end.
    qsizetype head = 0;
    while (head < before_.size() && head < input.size() && before_[head] == input[head]) ++head;
    qsizetype tail = 0;
    while (tail < before_.size() - head && tail < input.size() - head &&
           before_[before_.size() - 1 - tail] == input[input.size() - 1 - tail])
      ++tail;
    const QString inserted = input.mid(head, input.size() - head - tail);
    // Queued, because the line edit is still in the middle of its change here. The field is the
    // context object, so the call is dropped if the field is destroyed first. A refused single
    // letter goes the same way and is ignored by TakeInserted.
    QMetaObject::invokeMethod(parent(), [take = takeInserted_, inserted] { take(inserted); }, Qt::QueuedConnection);
    return Invalid;
  }

 private:
  std::function<void(const QString&)> takeInserted_;
  QString before_;
};

bool IsModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

}  // namespace

IpAddressCtrl::IpAddressCtrl(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    // No length limit of the field's own: it would cut a pasted address
    // short before the validator sees it.
    field->setValidator(new OctetValidator(field, [this](const QString& text) { TakeInserted(text); }));
    field->installEventFilter(this);
    // textEdited comes only from the user's edits, not from setText, so SetAddress neither moves
    // the focus nor emits addressEdited.
    connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
    fields_[static_cast<size_t>(i)] = field;
    layout->addWidget(field, 1);
    if (i < 3) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setBackgroundRole(QPalette::Base);
      layout->addWidget(dot, 0);
    }
  }
  setFocusProxy(fields_[0]);
}

// The casts keep the low 8 bits of each shift: 0xC0A80001 becomes 192, 168, 0, 1.
void IpAddressCtrl::SetAddress(uint32_t address) {
  SetAddress(static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address));
}

void IpAddressCtrl::SetAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t octets[4] = {b0, b1, b2, b3};
  for (int i = 0; i < 4; ++i) fields_[static_cast<size_t>(i)]->setText(QString::number(octets[i]));
}

int IpAddressCtrl::GetAddress(uint32_t& address) const {
  int filled = 0;
  uint32_t value = 0;
  for (QLineEdit* field : fields_) {
    uint32_t octet = 0;
    if (!field->text().isEmpty()) {
      ++filled;
      octet = std::min(field->text().toUInt(), 255u);
    }
    // A blank field still shifts in a 0, which keeps the others in place: "10", "", "", "1" gives
    // 0x0A000001 and a count of 2.
    value = (value << 8) | octet;
  }
  address = value;
  return filled;
}

void IpAddressCtrl::ClearAddress() {
  for (QLineEdit* field : fields_) field->clear();
}

bool IpAddressCtrl::IsBlank() const {
  return std::all_of(fields_.begin(), fields_.end(), [](const QLineEdit* f) { return f->text().isEmpty(); });
}

QString IpAddressCtrl::Text() const {
  QStringList parts;
  for (const QLineEdit* field : fields_) parts << field->text();
  return parts.join(QLatin1Char('.'));
}

// setFocus sends FocusIn through eventFilter, so a caller that wants the move remembered sets
// movedOnTo_ beforehand. The text is selected so that the next digit replaces it.
void IpAddressCtrl::MoveTo(int i) {
  QLineEdit* field = fields_[static_cast<size_t>(i)];
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
}

void IpAddressCtrl::OnFieldEdited(int i) {
  QLineEdit* field = fields_[static_cast<size_t>(i)];
  // Capped before the length is tested, so "999" turns into "255" and then moves on like any three
  // digits. This setText does not emit textEdited and so does not lead back here.
  if (field->text().toUInt() > 255) field->setText(QStringLiteral("255"));
  if (field->text().size() == 3 && i < 3) {
    movedOnTo_ = i + 1;
    MoveTo(i + 1);
  }
  emit addressEdited();
}

void IpAddressCtrl::TakeInserted(const QString& inserted) {
  static const QRegularExpression address(
      QStringLiteral("^\\s*([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\s*$"));
  const QRegularExpressionMatch m = address.match(inserted);
  // Anything but one whole address, blanks around it aside, changes nothing.
  if (!m.hasMatch()) return;
  for (int i = 0; i < 4; ++i)
    fields_[static_cast<size_t>(i)]->setText(QString::number(std::min(m.captured(i + 1).toUInt(), 255u)));
  emit addressEdited();
}

bool IpAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
  const auto it = std::find(fields_.begin(), fields_.end(), watched);
  if (it == fields_.end()) return QFrame::eventFilter(watched, event);
  const int i = static_cast<int>(it - fields_.begin());
  QLineEdit* field = *it;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A click is the user's own choice of place, so a dot typed next acts as a normal one.
      movedOnTo_ = -1;
      break;
    case QEvent::FocusIn:
      // The focus change of the automatic move itself arrives here with i equal to the mark and
      // must keep it; arriving in another field ends it.
      if (i != movedOnTo_) movedOnTo_ = -1;
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A modifier alone does not use up the mark, as some keyboard layouts need Shift to type the
      // dot.
      if (IsModifierKey(key->key())) break;
      // Typing "127.0" shows the use: the 7 moves on and marks field 1, the dot finds the mark and
      // is swallowed, and the 0 goes into field 1. The next dot finds no mark and moves to field
      // 2. The mark is cleared at once, so it serves a single key.
      const bool movedOn = movedOnTo_ == i;
      movedOnTo_ = -1;
      if (key->key() == Qt::Key_Period || key->text() == QLatin1String(".")) {
        // Right after the automatic move the dot only ends the number
        // that caused it.
        if (!movedOn && i < 3 && !field->text().isEmpty()) MoveTo(i + 1);
        // The dot is consumed in the last field and in a blank one too, so a typed dot does not
        // reach the validator.
        return true;
      }
      // With a selection Backspace deletes it as usual, even from position 0. Otherwise only the
      // cursor goes back; the previous field loses no digit.
      if (key->key() == Qt::Key_Backspace && field->cursorPosition() == 0 && !field->hasSelectedText() && i > 0) {
        QLineEdit* previous = fields_[static_cast<size_t>(i - 1)];
        previous->setFocus(Qt::OtherFocusReason);
        previous->setCursorPosition(static_cast<int>(previous->text().size()));
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

// ---- RadioButton -----------------------------------------------------------

QString WithoutMnemonics(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the "&" and lets the line below copy whatever follows, so "&Save && E&xit" becomes
    // "Save & Exit". A lone "&" at the very end has nothing to mark and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

namespace {

// What assistive technology learns about a RadioButton: Qt's own interface
// for buttons calls a radio without auto-exclusion a check box.
class RadioButtonAccessible : public QAccessibleWidget {
 public:
  explicit RadioButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Button()->isChecked();
    return s;
  }

  QString text(QAccessible::Text t) const override {
    // A name set explicitly on the widget wins; otherwise the caption is read out without its
    // mnemonic marks.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return WithoutMnemonics(Button()->text());
    if (t == QAccessible::Accelerator) return QKeySequence::mnemonic(Button()->text()).toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }

  // As a click with the mouse: the dialog keeps the group and is told. The
  // click comes a moment later, as with Qt's own buttons, so that it waits
  // while a handler waits.
  void doAction(const QString& action) override {
    // The press action is accepted as well as the toggle action that actionNames offers. A
    // disabled radio ignores both.
    if (action == toggleAction() || action == pressAction()) {
      if (widget()->isEnabled()) Button()->animateClick();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Returning nullptr leaves the object to Qt's other factories. The class name is checked before
// the cast to QWidget and before Button() relies on having a button.
QAccessibleInterface* RadioButtonAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(RadioButton::staticMetaObject.className()) && object && object->isWidgetType())
    return new RadioButtonAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

RadioButton::RadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  // With auto-exclusion Qt would uncheck sibling radios by itself and interfere with the group the
  // dialog keeps.
  setAutoExclusive(false);
  // A function-local static is initialised once, so the factory is installed with the first radio
  // and not again for later ones.
  static const bool factoryInstalled = (QAccessible::installFactory(&RadioButtonAccessibleFactory), true);
  (void)factoryInstalled;
}

}  // namespace vqd::gui
