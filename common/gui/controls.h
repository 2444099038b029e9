// The controls of the dialog layer, with the operations and the behaviour
// of their counterparts on the original platform:
// - ComboBox: a drop-down list that starts without a selection and keeps
//   "no selection" when items are added, as the platform's does;
// - ListView: a list in report mode (columns with headings and pixel widths,
//   rows of sub-item texts with a data value each, a per-row text colour);
// - ProgressCtrl: range, position and step;
// - UpDownCtrl: up/down arrows that step the number of a buddy edit within
//   a range, asking first (the delta-position notification, which may veto);
// - IpAddressCtrl: four octet fields holding a 32-bit value, first octet
//   most significant, typed as the platform's control takes an address;
// - RadioButton: a radio that a click always checks; its group is kept by
//   the dialog, not by Qt;
// - ClickableLabel: a static text that reports clicks.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/gui/dialog_units.h"

class QToolButton;

namespace vqd::gui {

// UTF-8 std::string <-> QString.
inline std::string ToUtf8(const QString& s) { return s.toStdString(); }
inline QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

inline constexpr int CB_ERR = -1;

class ComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ComboBox(QWidget* parent = nullptr);

  int GetCount() const { return count(); }
  // A sorted list (the template's kSort) keeps AddString's items in
  // alphabetical order, letter case aside; InsertString places them as told.
  void SetSorted(bool sorted) { sorted_ = sorted; }
  bool IsSorted() const { return sorted_; }
  // Appends (or, sorted, inserts in order); the selection does not change.
  // Returns the new index.
  int AddString(const QString& text);
  // Inserts at index (-1 or past the end: appends). Returns the index.
  int InsertString(int index, const QString& text);
  // Removes an item; when it was the selected one nothing is selected
  // afterwards. Returns the remaining count, CB_ERR for a bad index.
  int DeleteString(int index);
  void ResetContent();
  // Selects index; -1 or an index out of range leaves nothing selected
  // (then CB_ERR is returned).
  int SetCurSel(int index);
  // -1 (CB_ERR) when nothing is selected.
  int GetCurSel() const { return currentIndex(); }
  // The text of an item; empty for a bad index.
  QString GetLBText(int index) const;
  // Text of the selected item, empty when none.
  QString GetSelText() const { return currentIndex() < 0 ? QString() : itemText(currentIndex()); }
  // First item after startAfter (-1: from the top, wrapping round) that
  // begins with text, ignoring case; CB_ERR when none.
  int FindString(int startAfter, const QString& text) const;
  // Selects what FindString finds; when nothing matches, the selection stays
  // as it was and CB_ERR is returned.
  int SelectString(int startAfter, const QString& text);
  // The item equal to text (ignoring case); CB_ERR when none.
  int FindStringExact(int startAfter, const QString& text) const;
  // Whether w is (a part of) this combo's drop-down list. The open list is
  // a window of its own that takes the focus, but it belongs to the combo.
  bool IsOwnList(const QWidget* w) const;

 private:
  bool sorted_ = false;
};

// A static text with click notification: a left click that is released on
// it raises clicked() while it is enabled.
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class ListView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ListView(QWidget* parent = nullptr);

  // Appends a column (columns are added in order; index is accepted for the
  // platform's signature and must be the next column). width in pixels of
  // the platform: a list of a dialog grows them with the dialog's font (see
  // SetUnits), as its texts grow.
  int InsertColumn(int index, const QString& heading, Qt::Alignment align, int width);
  int GetColumnCount() const { return columnCount(); }
  QString GetColumnHeading(int column) const;
  // The width on the screen, in pixels.
  int GetColumnWidth(int column) const;
  // The dialog units of the dialog that holds the list.
  void SetUnits(const DialogUnits& units) { units_ = units; }

  int GetItemCount() const { return topLevelItemCount(); }
  // Inserts a row with the text of column 0 at row (past the end:
  // appended); returns its index.
  int InsertItem(int row, const QString& text);
  bool SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  bool DeleteItem(int row);
  void DeleteAllItems();
  // The data value of a row (the platform's item parameter).
  bool SetItemData(int row, quintptr data);
  quintptr GetItemData(int row) const;
  // The first selected row, -1 when none.
  int GetFirstSelected() const;
  void SetRowSelected(int row, bool selected);
  void EnsureVisible(int row);

  // Per-row text colour for the painting of the rows; an invalid colour (or
  // no function) draws the row in the normal text colour. Call update() of
  // the viewport (or the dialog's Invalidate) after the inputs change.
  void SetRowTextColor(std::function<QColor(int row)> color) { rowColor_ = std::move(color); }
  QColor RowTextColor(int row) const;

 signals:
  void rowDoubleClicked(int row);  // -1 when the click was off the rows
  void rowStateChanged(int row);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  std::function<QColor(int)> rowColor_;
  std::optional<DialogUnits> units_;
};

class ProgressCtrl : public QProgressBar {
  Q_OBJECT
 public:
  explicit ProgressCtrl(QWidget* parent = nullptr);

  void SetRange(int lower, int upper) { setRange(lower, upper); }
  void GetRange(int& lower, int& upper) const {
    lower = minimum();
    upper = maximum();
  }
  // Clamps to the range; returns the previous position.
  int SetPos(int pos);
  int GetPos() const { return value(); }
  int SetStep(int step);
  // Advances by the step, wrapping to the lower limit past the upper one.
  int StepIt();

 private:
  int step_ = 10;
};

class UpDownCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit UpDownCtrl(QWidget* parent = nullptr);

  void SetBuddy(QLineEdit* buddy);
  QLineEdit* GetBuddy() const { return buddy_; }
  void SetRange(int lower, int upper);
  int Lower() const { return lower_; }
  int Upper() const { return upper_; }
  // Sets the position and the buddy's text.
  void SetPos(int pos);
  // The buddy's number when it is one within the range, else the last
  // position.
  int GetPos();

  // Asked before each step with the position before it and the step; a
  // true answer vetoes the step.
  void SetDeltaPosHandler(std::function<bool(int pos, int delta)> handler) { deltaPos_ = std::move(handler); }

  // One click on the up arrow (+1) or the down arrow (-1). The step follows
  // the direction of the range (a range given from high to low steps the
  // other way). Returns true when the position changed.
  bool Step(int arrow);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLineEdit* buddy_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
  int lower_ = 100;  // the platform's default range is 100..0
  int upper_ = 0;
  int pos_ = 0;
  std::function<bool(int, int)> deltaPos_;
};

// Typing, as in the platform's control: a field takes up to three digits
// and a number above 255 becomes 255; the third digit moves on to the next
// field with its text selected, so typing there replaces it; "." moves on
// from a field that holds a number, except right after such an automatic
// move, where it is swallowed (so "127.0.0.1" typed the usual way stays
// 127.0.0.1); Backspace at the start of a field goes back to the end of
// the previous one. An address "a.b.c.d" pasted (or dropped) into any field
// fills all four.
class IpAddressCtrl : public QFrame {
  Q_OBJECT
 public:
  explicit IpAddressCtrl(QWidget* parent = nullptr);

  void SetAddress(uint32_t address);
  void SetAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  // The value with blank fields as 0; returns the number of fields that are
  // not blank.
  int GetAddress(uint32_t& address) const;
  // All four fields blank.
  void ClearAddress();
  bool IsBlank() const;
  // "a.b.c.d" (blank fields as empty texts, "..." when all are blank).
  QString Text() const;
  QLineEdit* Field(int i) const { return fields_[static_cast<size_t>(i)]; }

 signals:
  void addressEdited();  // the user changed a field

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnFieldEdited(int i);
  void MoveTo(int i);
  // A text that reached field i by a paste or a drop and is no number of
  // one field: an address in it fills the four fields.
  void TakeInserted(const QString& inserted);
  std::array<QLineEdit*, 4> fields_{};
  // The field the third digit moved on to, while the next key is awaited
  // there (-1 when none).
  int movedOnTo_ = -1;
};

// A radio button drawn as a push button that stays down while it is
// checked; a click always checks it. Its group is kept by the dialog.
class PushLikeRadioButton : public QPushButton {
  Q_OBJECT
 public:
  explicit PushLikeRadioButton(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {
    setCheckable(true);
    setAutoDefault(false);
  }

 protected:
  void nextCheckState() override { setChecked(true); }
};

class RadioButton : public QRadioButton {
  Q_OBJECT
 public:
  // Qt does not keep the group (auto-exclusive off). Qt would then announce
  // the radio to assistive technology as a check box; it is announced as a
  // radio button instead, and activating it there clicks it.
  explicit RadioButton(const QString& text, QWidget* parent = nullptr);

 protected:
  // A click checks the radio, also when it is already checked.
  void nextCheckState() override { setChecked(true); }
};

// A button text as drawn and read out: a single "&" marks the mnemonic and
// is dropped, "&&" stands for "&".
QString WithoutMnemonics(const QString& text);

}  // namespace vqd::gui
