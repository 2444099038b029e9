// Dialog data exchange: DoDataExchange() lists the bindings between
// controls and members once; UpdateData(false) moves the members into the
// controls, UpdateData(true) the controls into the members and validates.
//
// A value that fails validation shows the framework's message (caption:
// the program's name, exclamation icon) through the UiSeam, puts the focus
// on the control (selecting an edit's text) and stops the exchange: the
// bindings after it do not run, the failing member keeps its value, and
// UpdateData returns false. Numbers are read and written without locale.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/gui/dialog.h"

namespace vqd::gui {

// Thrown by DataExchange::Fail and caught by UpdateData.
struct DataExchangeFailure : std::exception {
  const char* what() const noexcept override { return "data exchange failed"; }
};

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), dialog_(dialog) {}

  const bool m_bSaveAndValidate;
  Dialog& GetDialog() const { return dialog_; }

  // The control of a binding; remembered for Fail().
  QWidget* PrepareCtrl(int id);
  // Shows a validation message for the prepared control.
  void ShowMessage(const QString& text) const;
  // Focuses the prepared control and stops the exchange.
  [[noreturn]] void Fail();

 private:
  Dialog& dialog_;
  int lastId_ = 0;
};

// Attaches a control object: ctrl becomes the control's typed pointer
// (nullptr when the control has another kind). Both directions.
template <class T>
void DDX_Control(DataExchange& dx, int id, T*& ctrl) {
  ctrl = qobject_cast<T*>(dx.PrepareCtrl(id));
}

// Texts of edits, labels, buttons.
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_Text(DataExchange& dx, int id, std::string& value);  // UTF-8
// The prompts below are the framework's texts (GetFrameworkTexts(),
// ui_seam.h).
// Unsigned 8-bit number: parseByte for no number or one above 255.
void DDX_Text(DataExchange& dx, int id, uint8_t& value);
// Unsigned and signed 32-bit numbers: parseUint / parseInt for a
// text that is no number of the type (blanks around the digits are allowed,
// a sign only for int; a number outside the type's range is refused too).
void DDX_Text(DataExchange& dx, int id, uint32_t& value);
void DDX_Text(DataExchange& dx, int id, int& value);
// Range check of the number just exchanged (call it right after its
// DDX_Text): outside min..max the framework's range prompt with the two
// limits, and the exchange stops; the member keeps the value it was given.
void DDV_MinMaxInt(DataExchange& dx, int value, int min, int max);
// The same for an unsigned number, which may lie beyond int's range.
void DDV_MinMaxUInt(DataExchange& dx, uint32_t value, uint32_t min, uint32_t max);
// Radio group starting at id: the index of the checked radio, -1 for none.
void DDX_Radio(DataExchange& dx, int id, int& value);
// Check box: 0 / 1.
void DDX_Check(DataExchange& dx, int id, int& value);
void DDX_Check(DataExchange& dx, int id, bool& value);
// Drop-down list: the selected index (-1 none).
void DDX_CBIndex(DataExchange& dx, int id, int& index);
// Drop-down list: the selected text; loading selects the first item that
// begins with it.
void DDX_CBString(DataExchange& dx, int id, QString& value);
// IP address control: the 32-bit value (blank fields as 0).
void DDX_IPAddress(DataExchange& dx, int id, uint32_t& value);

// The framework's number reading: blanks, digits (a sign for signed
// numbers), blanks, nothing else; the result must fit the type.
bool ParseDialogInt(const QString& text, bool isSigned, long long& value);

}  // namespace vqd::gui
