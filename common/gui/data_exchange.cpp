/*
 * Carries values between a dialog's controls and the members bound to them, in the direction
 * m_bSaveAndValidate gives. Each DDX function goes through PrepareCtrl, which looks the control up
 * and leaves its id in lastId_, so that Fail knows where to put the focus. Texts and numbers are
 * read through ControlText and written through WriteIfChanged; the number overloads share
 * ExchangeNumber and ParseDialogInt. A refused value shows a message and then throws from Fail,
 * which ends the exchange.
 */
#include "common/gui/data_exchange.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <limits>

#include "common/gui/ui_seam.h"

namespace vqd::gui {

QWidget* DataExchange::PrepareCtrl(int id) {
  lastId_ = id;
  return dialog_.Item(id);
}

void DataExchange::ShowMessage(const QString& text) const {
  Ui().MessageBox(&dialog_, text, ProgramName(), MB_OK | MB_ICONEXCLAMATION);
}

// Moves the focus only when saving and only after a control was prepared; the throw comes in
// either case, so nothing after a call to Fail runs.
void DataExchange::Fail() {
  if (m_bSaveAndValidate && lastId_ != 0) {
    if (QLineEdit* e = dialog_.Edit(lastId_)) {
      e->setFocus(Qt::OtherFocusReason);
      e->selectAll();
    } else if (QWidget* w = dialog_.Item(lastId_)) {
      w->setFocus(Qt::OtherFocusReason);
    }
  }
  throw DataExchangeFailure();
}

bool ParseDialogInt(const QString& text, bool isSigned, long long& value) {
  const QString s = text;
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto blank = [&](qsizetype k) { return k < n && (s[k] == QLatin1Char(' ') || s[k] == QLatin1Char('\t')); };
  while (blank(i)) ++i;
  bool negative = false;
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
    negative = s[i] == QLatin1Char('-');
    if (negative && !isSigned) return false;
    ++i;
  }
  const qsizetype digitsStart = i;
  unsigned long long v = 0;
  bool overflow = false;
  while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
    // The clamp below holds v at 4294967296 once it passes 32 bits, so this product cannot wrap 64
    // bits however many digits follow; overflow remembers the refusal.
    v = v * 10 + static_cast<unsigned>(s[i].unicode() - '0');
    if (v > 0xFFFFFFFFull) overflow = true, v = 0xFFFFFFFFull + 1;
    ++i;
  }
  // At least one digit is needed: empty text, blanks alone or a lone sign is refused.
  if (i == digitsStart) return false;
  while (blank(i)) ++i;
  if (i != n || overflow) return false;
  if (isSigned) {
    // v is at most 4294967295 here, so the negation fits long long; -2147483648 passes the check
    // below, 2147483648 does not.
    const long long sv = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (sv < std::numeric_limits<int32_t>::min() || sv > std::numeric_limits<int32_t>::max()) return false;
    value = sv;
  } else {
    value = static_cast<long long>(v);
  }
  return true;
}

namespace {

// A binding's control text: an edit's straight from the edit (the dialogs
// exchange dozens of them at every poll), any other control's as the dialog
// reads it.
QString ControlText(DataExchange& dx, QWidget* control, int id) {
  // A null control fails the cast too, and the dialog then gives an empty text for its id.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return dx.GetDialog().GetDlgItemText(id);
}

// Writes a text that differs from the control's, so an unchanged control
// raises nothing; shows tells whether the control shows it already.
template <class Shows, class Make>
void WriteIfChanged(DataExchange& dx, QWidget* control, int id, Shows shows, Make make) {
  // make runs only when a write is due, so the UTF-8 overload converts its string no sooner.
  if (!shows(ControlText(dx, control, id))) dx.GetDialog().SetDlgItemText(id, make());
}

}  // namespace

void DDX_Text(DataExchange& dx, int id, QString& value) {
  QWidget* control = dx.PrepareCtrl(id);
  if (dx.m_bSaveAndValidate) {
    value = ControlText(dx, control, id);
  } else {
    WriteIfChanged(dx, control, id, [&](const QString& shown) { return shown == value; }, [&] { return value; });
  }
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
  QWidget* control = dx.PrepareCtrl(id);
  // Texts are compared with the UTF-8 bytes as they are, without a copy.
  const auto shows = [&](const QString& shown) { return QAnyStringView::equal(shown, QUtf8StringView(value)); };
  if (dx.m_bSaveAndValidate) {
    const QString text = ControlText(dx, control, id);
    if (!shows(text)) value = ToUtf8(text);
  } else {
    WriteIfChanged(dx, control, id, shows, [&] { return FromUtf8(value); });
  }
}

namespace {

void ExchangeNumber(DataExchange& dx, int id, long long& value, bool isSigned, long long max, const QString& message) {
  QWidget* control = dx.PrepareCtrl(id);
  if (dx.m_bSaveAndValidate) {
    long long parsed = 0;
    // A number can parse and still be too large for the member: 300 is read, but exceeds a byte's
    // 255. Fail throws, so value is then left as it was.
    if (!ParseDialogInt(ControlText(dx, control, id), isSigned, parsed) || parsed > max) {
      dx.ShowMessage(message);
      dx.Fail();
    }
    value = parsed;
  } else {
    const QString text = QString::number(value);
    WriteIfChanged(dx, control, id, [&](const QString& shown) { return shown == text; }, [&] { return text; });
  }
}

}  // namespace

void DDX_Text(DataExchange& dx, int id, uint8_t& value) {
  // Widened to long long so that one routine serves the three number types; when loading, v comes
  // back unchanged and the cast restores the same value.
  long long v = value;
  ExchangeNumber(dx, id, v, false, 255, GetFrameworkTexts().parseByte);
  value = static_cast<uint8_t>(v);
}

void DDX_Text(DataExchange& dx, int id, uint32_t& value) {
  long long v = value;
  ExchangeNumber(dx, id, v, false, 0xFFFFFFFFll, GetFrameworkTexts().parseUint);
  value = static_cast<uint32_t>(v);
}

void DDX_Text(DataExchange& dx, int id, int& value) {
  long long v = value;
  ExchangeNumber(dx, id, v, true, std::numeric_limits<int32_t>::max(), GetFrameworkTexts().parseInt);
  value = static_cast<int>(v);
}

namespace {

void CheckRange(DataExchange& dx, long long value, long long min, long long max) {
  if (!dx.m_bSaveAndValidate || (value >= min && value <= max)) return;
  dx.ShowMessage(GetFrameworkTexts().intRange.arg(min).arg(max));
  dx.Fail();
}

}  // namespace

void DDV_MinMaxInt(DataExchange& dx, int value, int min, int max) { CheckRange(dx, value, min, max); }

void DDV_MinMaxUInt(DataExchange& dx, uint32_t value, uint32_t min, uint32_t max) { CheckRange(dx, value, min, max); }

void DDX_Radio(DataExchange& dx, int id, int& value) {
  dx.PrepareCtrl(id);
  Dialog& d = dx.GetDialog();
  // Finds the position of the group's first button, since the walk below goes by template order,
  // not by id. With no such control the member stays untouched.
  const int first = [&] {
    const QWidget* w = d.Item(id);
    const auto& controls = d.Controls();
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i] == w) return static_cast<int>(i);
    return -1;
  }();
  if (first < 0) return;
  const auto& ctls = d.Template().controls;
  if (dx.m_bSaveAndValidate) value = -1;
  int button = 0;
  for (size_t i = static_cast<size_t>(first); i < ctls.size(); ++i) {
    // The group ends at the first control that is no radio or at the next radio marked kGroup; the
    // first may carry the mark itself. With radios at 4, 5 and 6 and kGroup on 4 and 6, the group
    // is 4 and 5, so a checked 5 saves as 1.
    if (ctls[i].kind != ControlKind::Radio || (static_cast<int>(i) > first && ctls[i].Has(kGroup))) break;
    auto* b = static_cast<QAbstractButton*>(d.Controls()[i]);
    if (dx.m_bSaveAndValidate) {
      if (b->isChecked()) value = button;
    } else {
      b->setChecked(button == value);
    }
    ++button;
  }
}

void DDX_Check(DataExchange& dx, int id, int& value) {
  dx.PrepareCtrl(id);
  Dialog& d = dx.GetDialog();
  if (dx.m_bSaveAndValidate) value = d.IsDlgButtonChecked(id);
  else d.CheckDlgButton(id, value);
}

void DDX_Check(DataExchange& dx, int id, bool& value) {
  int v = value ? 1 : 0;
  DDX_Check(dx, id, v);
  value = v != 0;
}

void DDX_CBIndex(DataExchange& dx, int id, int& index) {
  ComboBox* c = qobject_cast<ComboBox*>(dx.PrepareCtrl(id));
  // An id that is missing or names another kind of control leaves the member as it is.
  if (!c) return;
  if (dx.m_bSaveAndValidate) index = c->GetCurSel();
  else c->SetCurSel(index);
}

void DDX_CBString(DataExchange& dx, int id, QString& value) {
  ComboBox* c = qobject_cast<ComboBox*>(dx.PrepareCtrl(id));
  if (!c) return;
  if (dx.m_bSaveAndValidate) value = c->GetSelText();
  else c->SelectString(-1, value);
}

void DDX_IPAddress(DataExchange& dx, int id, uint32_t& value) {
  IpAddressCtrl* ip = qobject_cast<IpAddressCtrl*>(dx.PrepareCtrl(id));
  if (!ip) return;
  if (dx.m_bSaveAndValidate) ip->GetAddress(value);
  else ip->SetAddress(value);
}

}  // namespace vqd::gui
