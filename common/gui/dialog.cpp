/*
 * Builds a dialog's widgets from its template and turns their Qt signals and focus events into
 * notifications that carry a control id and a code. Template entries and controls_ share one
 * position, which widgetIndex_ finds from a widget and index_ from an id. Notifications pass
 * through SendCommand or SendNotify, which drop them while alive_ is false or lockout_ is above
 * zero, and reach the bindings in map_ through Dispatch; unbound OK and Cancel clicks fall back to
 * OnOK and OnCancel. Create must build the controls before they can be looked up, and UpdateData
 * runs the data exchange under the lockout.
 */
#include "common/gui/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <qdrawutil.h>

#include <algorithm>

#include "common/gui/application.h"
#include "common/gui/data_exchange.h"
#include "common/gui/ui_seam.h"

namespace vqd::gui {

namespace {

// Keeps control notifications from being dispatched while data exchange
// runs, as the platform's UpdateData does.
struct Lockout {
  // A counter rather than a flag, so a nested exchange does not lift the lock of the outer one;
  // the destructor also lowers it when an exception leaves the scope.
  explicit Lockout(int& n) : n_(n) { ++n_; }
  ~Lockout() { --n_; }
  int& n_;
};

}  // namespace

// Sets up the window only; the controls wait for Create. The order matters: the font comes first,
// the dialog units are measured from it, and the size is converted with those units.
Dialog::Dialog(DialogTemplate dialogTemplate, QWidget* parent) : QDialog(parent), template_(std::move(dialogTemplate)) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (template_.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  // A pop-up has no caption; paintEvent draws its frame.
  if (template_.popup) flags = Qt::Dialog | Qt::FramelessWindowHint;
  setWindowFlags(flags);
  setWindowTitle(template_.caption);
  setFont(DialogFont(template_.fontName, template_.fontPt));
  units_ = DialogUnits::FromFont(font());
  setFixedSize(units_.X(template_.cx), units_.Y(template_.cy));
}

// alive_ falls first, so that a notification or timer tick arriving during the teardown is turned
// away.
Dialog::~Dialog() {
  alive_ = false;
  map_.clear();
  GetClock().KillAllTimers(this);
  // GetClock may return a clock other than the real one; timers held for this dialog are dropped
  // from both, and the comparison avoids doing it twice on the same clock.
  if (&GetClock() != &GetRealClock()) GetRealClock().KillAllTimers(this);
}

// ---- life cycle -------------------------------------------------------------

bool Dialog::Create() {
  // A second call neither rebuilds the controls nor runs OnInitDialog again.
  if (created_) return true;
  BuildControls();
  // Set before OnInitDialog, so a Create called from inside it returns at once.
  created_ = true;
  const bool defaultFocus = OnInitDialog();
  // A focus that OnInitDialog has already set is kept, even when it returns true.
  if (defaultFocus && !focusWidget()) {
    for (QWidget* w : controls_) {
      // isHidden looks at the control's own state; isVisible would be false for every control
      // while the dialog itself is not shown yet.
      if (w->focusPolicy() != Qt::NoFocus && !w->isHidden() && w->isEnabled()) {
        w->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  return true;
}

int Dialog::DoModal() {
  // Each modal run starts from the template again. The controls of the last run live until here,
  // so they can still be read after DoModal returns.
  if (created_) DestroyControls();
  // Clears the result of an earlier run, ahead of Create so as not to wipe one set from
  // OnInitDialog.
  setResult(0);
  Create();
  const int result = Ui().RunModal(*this);
  OnDestroy();
  return result;
}

void Dialog::EndDialog(int result) {
  // A modeless dialog (a pop-up) that ends while it is the active window
  // leaves the focus to the window it belongs to; a modal run's end does
  // the same through the UiSeam.
  const bool handsFocusBack = !isModal() && isActiveWindow() && parentWidget();
  // done hides the window, which would then no longer count as active, so the focus question has
  // to be settled above.
  done(result);
  if (handsFocusBack) ReturnFocusTo(parentWidget()->window());
}

void Dialog::BuildControls() {
  for (size_t i = 0; i < template_.controls.size(); ++i) {
    const ControlEntry& ctl = template_.controls[i];
    QWidget* w = CreateControl(ctl);
    // An icon is always 32 by 32 pixels, the size of the pixmap CreateControl loads; its template
    // size is not used.
    w->setGeometry(ctl.kind == ControlKind::Icon
                       ? QRect(units_.X(ctl.x), units_.Y(ctl.y), 32, 32)
                       : units_.Rect(ctl.x, ctl.y, ctl.cx, ctl.cy));
    if (ctl.kind == ControlKind::DropList) {
      // The template's height is that of the opened list; the closed combo
      // is as high as its font needs.
      w->resize(w->width(), w->sizeHint().height());
    }
    if (ctl.Has(kHidden)) w->hide();
    if (ctl.Has(kDisabled)) w->setEnabled(false);
    // Every entry adds one widget, keeping positions equal in the template and controls_.
    // IDC_STATIC controls get a position too, but no entry in index_, so no id lookup finds them.
    controls_.push_back(w);
    widgetIndex_.insert(w, i);
    if (ctl.id != IDC_STATIC) index_.emplace_back(ctl.id, i);
  }
  // The first control of an id is the one it names.
  std::stable_sort(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The stable sort keeps template order among equal ids, and unique keeps the first of each run.
  // Pairs of id and position (7,0), (3,1), (7,2) become (3,1), (7,0), so id 7 names the control at
  // 0.
  index_.erase(std::unique(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               index_.end());
  for (size_t i = 0; i < controls_.size(); ++i) {
    const ControlEntry& ctl = template_.controls[i];
    // A spin's buddy is the control right before it in the template; if that is no edit, the cast
    // hands over null.
    if (ctl.kind == ControlKind::Spin && ctl.Has(kAutoBuddy) && i > 0)
      static_cast<UpDownCtrl*>(controls_[i])->SetBuddy(qobject_cast<QLineEdit*>(controls_[i - 1]));
    // Puts the frame at the bottom of the stacking order, beneath the controls it surrounds.
    if (ctl.kind == ControlKind::GroupBox) controls_[i]->lower();
  }
  // Connected last, so that the setup above raises no notifications; Connect also needs
  // widgetIndex_ to be filled.
  for (size_t i = 0; i < controls_.size(); ++i) Connect(template_.controls[i], controls_[i]);
}

// Detaches each control before deleting it, so that signals and focus changes caused by the
// deletion do not reach the handlers. template_ stays, which lets Create build the controls anew.
void Dialog::DestroyControls() {
  for (QWidget* w : controls_) {
    w->removeEventFilter(this);
    w->disconnect(this);
    delete w;
  }
  controls_.clear();
  index_.clear();
  widgetIndex_.clear();
  enableSource_.clear();
  systemMenu_.clear();
  created_ = false;
}

// Every widget gets the dialog as parent, so Qt deletes those that DestroyControls has not.
QWidget* Dialog::CreateControl(const ControlEntry& ctl) {
  switch (ctl.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* b = new QPushButton(ctl.text, this);
      // Qt would otherwise let a focused button take over as default; keyPressEvent decides what
      // Enter does.
      b->setAutoDefault(false);
      b->setDefault(ctl.kind == ControlKind::DefPushButton);
      return b;
    }
    case ControlKind::Label: {
      QLabel* l = ctl.Has(kNotify) ? new ClickableLabel(ctl.text, this) : new QLabel(ctl.text, this);
      l->setWordWrap(true);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      l->setTextFormat(Qt::PlainText);
      // Mouse events pass through a label that does not notify, to whatever lies beneath it.
      if (!ctl.Has(kNotify)) l->setAttribute(Qt::WA_TransparentForMouseEvents);
      return l;
    }
    case ControlKind::Edit: {
      auto* e = new QLineEdit(ctl.text, this);
      e->setReadOnly(ctl.Has(kReadOnly));
      // Restricts what the user types; an empty text is allowed, and setText is not checked by a
      // validator. The edit owns the validator.
      if (ctl.Has(kNumber)) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
      if (ctl.Has(kPassword)) e->setEchoMode(QLineEdit::Password);
      return e;
    }
    case ControlKind::DropList: {
      auto* c = new ComboBox(this);
      // Set before the items, so that it already holds when they are added.
      c->SetSorted(ctl.Has(kSort));
      for (const QString& item : ctl.items) c->AddString(item);
      return c;
    }
    case ControlKind::ListView: {
      auto* l = new ListView(this);
      l->SetUnits(units_);
      if (ctl.Has(kSingleSel)) l->setSelectionMode(QAbstractItemView::SingleSelection);
      return l;
    }
    case ControlKind::Progress:
      return new ProgressCtrl(this);
    case ControlKind::Spin:
      return new UpDownCtrl(this);
    case ControlKind::Radio:
      if (ctl.Has(kPushLike)) return new PushLikeRadioButton(ctl.text, this);
      return new RadioButton(ctl.text, this);
    case ControlKind::Check:
      if (ctl.Has(kPushLike)) {
        // A push button that stays down while the box is ticked.
        auto* b = new QPushButton(ctl.text, this);
        b->setCheckable(true);
        b->setAutoDefault(false);
        return b;
      }
      return new QCheckBox(ctl.text, this);
    case ControlKind::GroupBox: {
      auto* g = new QGroupBox(ctl.text, this);
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      g->setFocusPolicy(Qt::NoFocus);
      return g;
    }
    case ControlKind::Icon: {
      auto* l = new QLabel(this);
      l->setPixmap(LoadIcon(ctl.resource).pixmap(32, 32));
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
      return l;
    }
    case ControlKind::IpAddress:
      return new IpAddressCtrl(this);
  }
  // A kind outside the cases still yields a widget, so controls_ holds no null and stays aligned
  // with the template.
  return new QWidget(this);
}

void Dialog::Connect(const ControlEntry& ctl, QWidget* w) {
  const int id = ctl.id;
  const size_t index = static_cast<size_t>(widgetIndex_.value(w));
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // Passes the position, not the id: the radio group is worked out from the template position,
    // and ids may repeat. clicked comes from the user or click(), not from setChecked, so checking
    // a button by code raises no BN_CLICKED.
    connect(b, &QAbstractButton::clicked, this, [this, index] { OnButtonClicked(static_cast<int>(index)); });
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // textChanged also fires for setText, so texts set by code report EN_CHANGE as well, unless an
    // exchange is running.
    connect(e, &QLineEdit::textChanged, this, [this, id] { SendCommand(id, EN_CHANGE); });
    e->installEventFilter(this);
  } else if (auto* c = qobject_cast<ComboBox*>(w)) {
    connect(c, &QComboBox::activated, this, [this, id] { SendCommand(id, CBN_SELCHANGE); });
    c->installEventFilter(this);
  } else if (auto* s = qobject_cast<UpDownCtrl*>(w)) {
    // The handler's answer is the result the bound function left in the notification: nonzero
    // gives true. A dropped notification gives false.
    s->SetDeltaPosHandler([this, id](int pos, int delta) {
      Notification n;
      n.id = id;
      n.code = UDN_DELTAPOS;
      n.pos = pos;
      n.delta = delta;
      return SendNotify(n) != 0;
    });
  } else if (auto* l = qobject_cast<ListView*>(w)) {
    connect(l, &ListView::rowDoubleClicked, this, [this, id](int row) {
      Notification n;
      n.id = id;
      n.code = NM_DBLCLK;
      n.item = row;
      SendNotify(n);
    });
    connect(l, &ListView::rowStateChanged, this, [this, id](int row) {
      Notification n;
      n.id = id;
      n.code = LVN_ITEMCHANGED;
      n.item = row;
      SendNotify(n);
    });
  } else if (auto* ip = qobject_cast<IpAddressCtrl*>(w)) {
    connect(ip, &IpAddressCtrl::addressEdited, this, [this, id] { SendCommand(id, EN_CHANGE); });
  } else if (auto* l = qobject_cast<ClickableLabel*>(w)) {
    connect(l, &ClickableLabel::clicked, this, [this, id] { SendCommand(id, STN_CLICKED); });
  }
}

// ---- radio groups ----------------------------------------------------------

std::vector<size_t> Dialog::RadioGroupFrom(size_t index) const {
  std::vector<size_t> group;
  const auto& ctls = template_.controls;
  for (size_t i = index; i < ctls.size(); ++i) {
    // Stops at a control that is no radio or at the next group's first radio; i > index lets the
    // starting radio carry kGroup itself.
    if (ctls[i].kind != ControlKind::Radio || (i > index && ctls[i].Has(kGroup))) break;
    group.push_back(i);
  }
  return group;
}

// Walks back to the group's start, then collects forward. With radios at 4 to 7 and kGroup on 4
// and 6, position 5 steps back to 4 and yields 4 and 5.
std::vector<size_t> Dialog::RadioGroupOf(size_t index) const {
  const auto& ctls = template_.controls;
  size_t start = index;
  while (start > 0 && !ctls[start].Has(kGroup) && ctls[start - 1].kind == ControlKind::Radio) --start;
  return RadioGroupFrom(start);
}

void Dialog::OnButtonClicked(int index) {
  const size_t i = static_cast<size_t>(index);
  const ControlEntry& ctl = template_.controls[i];
  if (ctl.kind == ControlKind::Radio) {
    // All radios have the dialog as parent, so groups are told apart by the template's kGroup
    // marks. The others are unchecked before the command goes out, so that its handler sees the
    // finished state.
    for (size_t other : RadioGroupOf(i))
      if (other != i) static_cast<QAbstractButton*>(controls_[other])->setChecked(false);
  }
  SendCommand(ctl.id, BN_CLICKED);
}

// ---- controls ---------------------------------------------------------------

int Dialog::IndexOf(int id) const {
  // The binary search relies on BuildControls having sorted index_ by id; before Create it is
  // empty and every id gives -1.
  const auto it = std::lower_bound(index_.begin(), index_.end(), id, [](const auto& e, int v) { return e.first < v; });
  return it == index_.end() || it->first != id ? -1 : static_cast<int>(it->second);
}

QWidget* Dialog::Item(int id) const {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : controls_[static_cast<size_t>(i)];
}

// These typed lookups give null both for an unknown id and for a control of another kind.
QLineEdit* Dialog::Edit(int id) const { return qobject_cast<QLineEdit*>(Item(id)); }
ComboBox* Dialog::Combo(int id) const { return qobject_cast<ComboBox*>(Item(id)); }
QAbstractButton* Dialog::Button(int id) const { return qobject_cast<QAbstractButton*>(Item(id)); }
QLabel* Dialog::Label(int id) const { return qobject_cast<QLabel*>(Item(id)); }
QGroupBox* Dialog::GroupBox(int id) const { return qobject_cast<QGroupBox*>(Item(id)); }
ListView* Dialog::List(int id) const { return qobject_cast<ListView*>(Item(id)); }
ProgressCtrl* Dialog::Progress(int id) const { return qobject_cast<ProgressCtrl*>(Item(id)); }
UpDownCtrl* Dialog::Spin(int id) const { return qobject_cast<UpDownCtrl*>(Item(id)); }
IpAddressCtrl* Dialog::IpAddress(int id) const { return qobject_cast<IpAddressCtrl*>(Item(id)); }

// Climbs through the parents, so that a widget inside a control, such as the inner part of a
// composite one, resolves to that control's id. Gives 0 when the climb reaches the dialog or runs
// out of parents.
int Dialog::IdOf(const QWidget* w) const {
  for (; w && w != this; w = w->parentWidget()) {
    const auto it = widgetIndex_.find(w);
    if (it != widgetIndex_.end()) return template_.controls[it.value()].id;
  }
  return 0;
}

// A combo gives its selected item's text; an unknown id or a kind without text gives a null
// string.
QString Dialog::GetDlgItemText(int id) const {
  QWidget* w = Item(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<ComboBox*>(w)) return c->GetSelText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* ip = qobject_cast<IpAddressCtrl*>(w)) return ip->Text();
  return {};
}

// An edit reports EN_CHANGE either way: setText raises it through textChanged, and the equal text,
// for which Qt emits nothing, sends it by hand. Combos, IP address controls and unknown ids are
// left alone.
void Dialog::SetDlgItemText(int id, const QString& text) {
  QWidget* w = Item(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // The platform's edit reports a change for every text it is given.
    if (e->text() == text) SendCommand(id, EN_CHANGE);
    else e->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  }
}

// Has the same effect on the widget as EnableByStyle; the two differ only in the source they
// record for LastEnableChange. An unknown id records nothing.
void Dialog::EnableWindow(int id, bool enable) {
  if (QWidget* w = Item(id)) {
    w->setEnabled(enable);
    enableSource_[id] = EnableSource::Window;
  }
}

void Dialog::EnableByStyle(int id, bool enable) {
  if (QWidget* w = Item(id)) {
    w->setEnabled(enable);
    enableSource_[id] = EnableSource::Style;
  }
}

bool Dialog::IsWindowEnabled(int id) const {
  const QWidget* w = Item(id);
  // Tests whether the control itself was disabled; isEnabled would also be false while the whole
  // dialog is disabled.
  return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

EnableSource Dialog::LastEnableChange(int id) const {
  const auto it = enableSource_.find(id);
  return it == enableSource_.end() ? EnableSource::Template : it->second;
}

void Dialog::ShowWindow(int id, int command) {
  // Any command other than SW_HIDE shows the control.
  if (QWidget* w = Item(id)) w->setVisible(command != SW_HIDE);
}

bool Dialog::IsWindowVisible(int id) const {
  const QWidget* w = Item(id);
  // The control's own state, so this can be true before the dialog is on screen.
  return w && !w->isHidden();
}

void Dialog::CheckDlgButton(int id, int check) {
  if (QAbstractButton* b = Button(id)) b->setChecked(check != 0);
}

int Dialog::IsDlgButtonChecked(int id) const {
  const QAbstractButton* b = Button(id);
  return b && b->isChecked() ? 1 : 0;
}

// Goes by id from first to last, both included, not by template group. Ids that are no button are
// skipped, and a check outside the range unchecks them all.
void Dialog::CheckRadioButton(int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (QAbstractButton* b = Button(id)) b->setChecked(id == check);
}

void Dialog::SetItemFocus(int id) {
  if (QWidget* w = Item(id)) w->setFocus(Qt::OtherFocusReason);
}

void Dialog::GotoDlgCtrl(int id) {
  SetItemFocus(id);
  if (QLineEdit* e = Edit(id)) e->selectAll();
}

int Dialog::GetFocusId() const { return IdOf(focusWidget()); }

void Dialog::Invalidate() {
  update();
  // A list paints its rows on its viewport, which needs an update of its own.
  for (QWidget* w : controls_)
    if (auto* l = qobject_cast<ListView*>(w)) l->viewport()->update();
}

// ---- notifications ----------------------------------------------------------

void Dialog::SendCommand(int id, Notify code) {
  // Notifications are dropped here, not kept for later.
  if (!alive_ || lockout_ > 0) return;
  Notification n;
  n.id = id;
  n.code = code;
  OnCommand(n);
}

// n goes by reference, so a bound function can leave its answer in n.result; a dropped
// notification answers 0.
int Dialog::SendNotify(Notification& n) {
  if (!alive_ || lockout_ > 0) return 0;
  OnNotify(n);
  return n.result;
}

bool Dialog::Dispatch(Notification& n) {
  // The first binding that matches id and code wins; a later duplicate is not reached.
  for (const Binding& b : map_) {
    if (b.id == n.id && b.code == n.code) {
      b.fn(n);
      return true;
    }
  }
  return false;
}

void Dialog::OnCommand(Notification& n) {
  // A binding for IDOK or IDCANCEL replaces the default below, so it has to call OnOK or OnCancel
  // itself if the dialog is to end that way.
  if (Dispatch(n)) return;
  if (n.code == BN_CLICKED && n.id == IDOK) OnOK();
  else if (n.code == BN_CLICKED && n.id == IDCANCEL) OnCancel();
}

void Dialog::OnNotify(Notification& n) { Dispatch(n); }

void Dialog::RouteCommand(int id) {
  // Tests only alive_, not the lockout, and needs no control of this id: Escape cancels even a
  // dialog without a Cancel button.
  if (!alive_) return;
  Notification n;
  n.id = id;
  n.code = BN_CLICKED;
  OnCommand(n);
}

// ---- overridables -----------------------------------------------------------

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
  // A failed validation leaves the dialog open, with the focus where Fail put it.
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::OnTimer(int) {}

void Dialog::OnDestroy() {}

void Dialog::OnSysCommand(unsigned id, intptr_t) {
  // The mask removes the low four bits, which the platform reserves for its own use in system
  // command ids.
  if ((id & 0xFFF0) == SC_CLOSE) OnCancel();
}

// ---- timers -----------------------------------------------------------------

void Dialog::SetTimer(int id, int64_t periodMs) { GetClock().SetTimer(this, id, periodMs); }

void Dialog::KillTimer(int id) { GetClock().KillTimer(this, id); }

void Dialog::OnTimerTick(int id) {
  if (alive_) OnTimer(id);
}

// ---- data exchange ------------------------------------------------------------

bool Dialog::UpdateData(bool saveAndValidate) {
  // Covers both directions: loading would raise change notifications, and a failed save moves the
  // focus.
  Lockout lock(lockout_);
  DataExchange dx(*this, saveAndValidate);
  try {
    DoDataExchange(dx);
  } catch (const DataExchangeFailure&) {
    // Members exchanged before the failing one already hold their new values. Other exceptions
    // pass through to the caller.
    return false;
  }
  return true;
}

int Dialog::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  // Only a null caption is replaced by the program's name; an empty one that is not null is kept.
  return Ui().MessageBox(this, text, caption.isNull() ? ProgramName() : caption, flags);
}

// ---- events -----------------------------------------------------------------

void Dialog::keyPressEvent(QKeyEvent* e) {
  // The keypad flag is removed so that the keypad's Enter counts as a plain Enter.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    // A focused push button takes Enter itself, as on the platform.
    // A push-like radio button is no push button for Enter.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    // Also excludes a push-like check box, which CreateControl makes as a checkable QPushButton;
    // Enter then goes to the default command instead of toggling it.
    if (button && button->isCheckable()) button = nullptr;
    if (button && IdOf(button) != 0 && button->isVisible() && button->isEnabled()) button->click();
    else RouteCommand(defId_);
    e->accept();
    return;
  }
  if (mods == Qt::NoModifier && e->key() == Qt::Key_Escape) {
    // Goes through the bindings like a click on Cancel. Accepting the key without calling QDialog
    // keeps Qt from handling Escape a second time.
    RouteCommand(IDCANCEL);
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void Dialog::closeEvent(QCloseEvent* e) {
  // Keeps Qt from closing the window itself; OnCancel decides, and an override that does not end
  // the dialog leaves it open.
  e->ignore();
  if (alive_) OnCancel();
}

// Sends Qt's own way of dismissing a dialog through OnCancel. EndDialog finishes with done, not
// reject, so this does not call itself again.
void Dialog::reject() {
  if (alive_) OnCancel();
}

void Dialog::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  if (!template_.popup) return;
  QPainter p(this);
  qDrawWinPanel(&p, rect(), palette(), false);
}

void Dialog::contextMenuEvent(QContextMenuEvent* e) {
  // Without menu entries the event is ignored, so Qt can offer it to the parent.
  if (systemMenu_.empty()) {
    e->ignore();
    return;
  }
  QMenu menu(this);
  for (const MenuItem& item : systemMenu_) {
    // Command 0 marks a separator.
    if (item.command == 0) menu.addSeparator();
    else menu.addAction(item.text)->setData(item.command);
  }
  // exec gives null when the menu is dismissed without a choice, and nothing is sent then.
  if (QAction* chosen = menu.exec(e->globalPos())) OnSysCommand(chosen->data().toUInt(), 0);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (alive_ && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
    const auto it = widgetIndex_.find(watched);
    if (it != widgetIndex_.end()) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const auto* combo = qobject_cast<ComboBox*>(watched);
      // A combo keeps the focus while its list is open, as on the
      // platform: the list is a window of its own that takes Qt's focus,
      // but it is part of the combo.
      const bool intoOwnList = combo && combo->IsOwnList(QApplication::focusWidget());
      // A popup such as a context menu takes the focus only for a while, so neither losing it that
      // way nor getting it back is reported.
      if (reason != Qt::PopupFocusReason && !intoOwnList) {
        const int id = template_.controls[it.value()].id;
        const bool in = type == QEvent::FocusIn;
        if (qobject_cast<QLineEdit*>(watched)) SendCommand(id, in ? EN_SETFOCUS : EN_KILLFOCUS);
        else if (combo) SendCommand(id, in ? CBN_SETFOCUS : CBN_KILLFOCUS);
      }
    }
  }
  // The filter only observes; the event still goes on to the control unless the base class stops
  // it.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vqd::gui
