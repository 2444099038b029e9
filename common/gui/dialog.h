// Dialog: a QDialog built from a DialogTemplate, with the platform's dialog
// conventions that the programs are written against.
//
// Life cycle. The constructor only records the template (as the platform's
// dialog object exists before its window). Create() builds the controls and
// runs OnInitDialog() once; DoModal() does that (again, with fresh controls,
// when the dialog ran before) and then runs the dialog through the UiSeam:
// QDialog::exec() in the program, a test's callback under ScriptedUi.
// OnInitDialog() returning true gives the focus to the first control that
// can take it, unless the dialog already put it somewhere.
//
// Controls are reached by id: Item(id), or typed: Edit(id), Combo(id), ...
// Their notifications (notification codes in win_types.h) go through
// OnCommand() / OnNotify() into the message map, a table of (control id,
// code, member function) that a derived class registers in its constructor:
//
//   AddMessageMap<MyDlg>({{1009, BN_CLICKED, &MyDlg::OnBnClickedRead},
//                         {1011, UDN_DELTAPOS, &MyDlg::OnDeltaposSpin}});
//
// A static text created with kNotify reports its clicks as STN_CLICKED.
//
// A template marked popup makes a captionless window with a dialog frame:
// a modeless settings panel that its owner creates once (Create), places
// and shows, and that hides itself when it ends (EndDialog).
//
// Handlers take no argument or a Notification& (for the spin's position and
// step, a list's row, and the result by which a spin step is vetoed). The
// first matching entry runs; the entries of a derived class come before its
// base's. Without an entry, the click of button IDOK runs OnOK() and that of
// IDCANCEL OnCancel().
//
// As on the platform:
// - SetDlgItemText on an edit raises EN_CHANGE, also when the text does not
//   change; data exchange writes a text only when it differs;
// - while UpdateData runs, no control notification is dispatched;
// - CBN_SELCHANGE comes only from the user's choice, not from SetCurSel;
// - Enter runs the default command (IDOK -> OnOK() unless SetDefID chose
//   another button), or clicks the push button that has the focus; Esc runs
//   IDCANCEL (OnCancel(), by default closing with IDCANCEL); the close box
//   runs OnCancel() too;
// - a click on a radio button checks it and clears the other radio buttons
//   of its group: the run of consecutive radio buttons that starts at one
//   with the kGroup flag.
//
// Enabling. EnableWindow() and EnableByStyle() both set the control's one
// enabled state, as on the platform, where the enable call and the
// disabled-style bit end in the same flag. The dialog records which of the
// two (or the template) set it last, LastEnableChange(id), so that a test
// can tell the two calls apart where the programs use one or the other.
//
// Timers run through vqd::GetClock(): SetTimer/KillTimer, ticks arrive in
// OnTimer(id). The destructor kills the dialog's timers.
//
// The window menu of the platform has no counterpart on Linux desktops: the
// items a dialog appends with AppendSystemMenuItem() are offered by a
// context menu on the dialog's background and reach OnSysCommand().
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/gui/controls.h"
#include "common/gui/dialog_template.h"
#include "common/gui/dialog_units.h"
#include "common/gui/win_types.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vqd::gui {

class DataExchange;

struct Notification {
  int id = 0;
  Notify code = BN_CLICKED;
  int pos = 0;    // UDN_DELTAPOS: the position before the step
  int delta = 0;  // UDN_DELTAPOS: the step
  int item = -1;  // NM_DBLCLK, LVN_ITEMCHANGED: the row
  int result = 0; // set by the handler; UDN_DELTAPOS: non-zero vetoes
};

enum class EnableSource { Template, Window, Style };

class Dialog : public QDialog, public vqd::TimerTarget {
  Q_OBJECT
 public:
  explicit Dialog(DialogTemplate dialogTemplate, QWidget* parent = nullptr);
  ~Dialog() override;

  // Builds the controls and runs OnInitDialog(), once.
  bool Create();
  bool IsCreated() const { return created_; }
  // Runs the dialog modally through the UiSeam, then OnDestroy(); its
  // result.
  int DoModal();
  // Ends the dialog with a result (hides it; a modal run returns). A
  // modeless dialog that had the focus gives it back to its parent's window.
  void EndDialog(int result);

  int TemplateId() const { return template_.id; }
  const DialogTemplate& Template() const { return template_; }
  const DialogUnits& Units() const { return units_; }

  // ---- controls
  QWidget* Item(int id) const;
  QLineEdit* Edit(int id) const;
  ComboBox* Combo(int id) const;
  QAbstractButton* Button(int id) const;
  QLabel* Label(int id) const;
  QGroupBox* GroupBox(int id) const;
  ListView* List(int id) const;
  ProgressCtrl* Progress(int id) const;
  UpDownCtrl* Spin(int id) const;
  IpAddressCtrl* IpAddress(int id) const;
  // The id of a control (or of the control that contains w, a combo's open
  // drop-down list, a window of its own, included); 0 for none.
  int IdOf(const QWidget* w) const;
  // All controls in template order (also those without an id).
  const std::vector<QWidget*>& Controls() const { return controls_; }

  // ---- the platform's helpers
  // Texts of edits, labels, buttons, group boxes, the selected item of a
  // drop-down list and the dotted text of an IP address control (the last
  // two are read only).
  QString GetDlgItemText(int id) const;
  void GetDlgItemText(int id, std::string& text) const { text = ToUtf8(GetDlgItemText(id)); }
  void SetDlgItemText(int id, const QString& text);
  void SetDlgItemText(int id, const std::string& text) { SetDlgItemText(id, FromUtf8(text)); }
  void SetDlgItemText(int id, const char* text) { SetDlgItemText(id, QString::fromUtf8(text)); }
  void EnableWindow(int id, bool enable);
  void EnableByStyle(int id, bool enable);
  bool IsWindowEnabled(int id) const;
  EnableSource LastEnableChange(int id) const;
  void ShowWindow(int id, int command);
  // The control's own visibility (true for a shown control of a dialog
  // that is not on the screen yet).
  bool IsWindowVisible(int id) const;
  void CheckDlgButton(int id, int check);
  int IsDlgButtonChecked(int id) const;
  // Checks `check` and clears the other radio buttons first..last.
  void CheckRadioButton(int first, int last, int check);
  // Focus to a control; GotoDlgCtrl also selects an edit's text.
  void SetItemFocus(int id);
  void GotoDlgCtrl(int id);
  // The id of the control that has (or will have, when the window becomes
  // active) the keyboard focus; 0 for none.
  int GetFocusId() const;
  // Repaints the dialog and its lists (after a change of row colours). A
  // dialog that colours controls by its state refreshes them here first.
  virtual void Invalidate();
  void SetDefID(int id) { defId_ = id; }
  int GetDefID() const { return defId_; }

  // ---- notifications, as a control raises them
  void SendCommand(int id, Notify code);
  int SendNotify(Notification& n);

  // ---- timers
  void SetTimer(int id, int64_t periodMs);
  void KillTimer(int id);

  // ---- data exchange: false when a value failed validation
  bool UpdateData(bool saveAndValidate = true);

  // ---- message box through the UiSeam; an empty caption shows the
  // program's name.
  int MessageBox(const QString& text, const QString& caption = QString(), unsigned flags = MB_OK);
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK) {
    return MessageBox(FromUtf8(text), FromUtf8(caption), flags);
  }
  int MessageBox(const char* text, const char* caption, unsigned flags = MB_OK) {
    return MessageBox(QString::fromUtf8(text), QString::fromUtf8(caption), flags);
  }

  // ---- window menu
  struct MenuItem {
    unsigned command = 0;  // 0: separator
    QString text;
  };
  void AppendSystemMenuItem(unsigned command, const QString& text) { systemMenu_.push_back({command, text}); }
  void AppendSystemMenuSeparator() { systemMenu_.push_back({0, QString()}); }
  const std::vector<MenuItem>& SystemMenu() const { return systemMenu_; }

  // ---- overridables
  // The base moves the members into the controls (UpdateData(false)).
  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx);
  // The base takes the controls and ends the dialog with IDOK.
  virtual void OnOK();
  // The base ends the dialog with IDCANCEL.
  virtual void OnCancel();
  virtual void OnTimer(int id);
  // The base closes the dialog on SC_CLOSE (through OnCancel).
  virtual void OnSysCommand(unsigned id, intptr_t param);
  // The dialog's window goes away: DoModal calls it when the modal run has
  // ended, before it returns. The base does nothing.
  virtual void OnDestroy();
  // Command notifications (buttons, edits, combos) and the others (spins,
  // lists); both dispatch through the message map.
  virtual void OnCommand(Notification& n);
  virtual void OnNotify(Notification& n);

 protected:
  template <class D>
  struct MessageEntry {
    int id;
    Notify code;
    void (D::*plain)() = nullptr;
    void (D::*withData)(Notification&) = nullptr;
    MessageEntry(int i, Notify c, void (D::*h)()) : id(i), code(c), plain(h) {}
    MessageEntry(int i, Notify c, void (D::*h)(Notification&)) : id(i), code(c), withData(h) {}
  };

  template <class D>
  void AddMessageMap(std::initializer_list<MessageEntry<D>> entries) {
    D* self = static_cast<D*>(this);
    std::vector<Binding> bindings;
    for (const MessageEntry<D>& e : entries) {
      if (e.plain)
        bindings.push_back({e.id, e.code, [self, h = e.plain](Notification&) { (self->*h)(); }});
      else
        bindings.push_back({e.id, e.code, [self, h = e.withData](Notification& n) { (self->*h)(n); }});
    }
    map_.insert(map_.begin(), bindings.begin(), bindings.end());
  }

  // Runs the message-map entry for n; false when there is none.
  bool Dispatch(Notification& n);

  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  friend class DataExchange;
  struct Binding {
    int id;
    Notify code;
    std::function<void(Notification&)> fn;
  };

  void OnTimerTick(int id) override;
  void BuildControls();
  void DestroyControls();
  QWidget* CreateControl(const ControlEntry& ctl);
  void Connect(const ControlEntry& ctl, QWidget* w);
  void OnButtonClicked(int index);
  // Template indices of the radio group that holds index.
  std::vector<size_t> RadioGroupOf(size_t index) const;
  // Template indices of the radio group that starts at index (DDX_Radio).
  std::vector<size_t> RadioGroupFrom(size_t index) const;
  int IndexOf(int id) const;
  void RouteCommand(int id);

  DialogTemplate template_;
  DialogUnits units_;
  bool created_ = false;
  bool alive_ = true;
  int lockout_ = 0;
  int defId_ = IDOK;
  std::vector<QWidget*> controls_;
  // (id, template index of the first control with it), sorted by id: the
  // dialogs look controls up by id dozens of times at every poll.
  std::vector<std::pair<int, size_t>> index_;
  QHash<const QObject*, size_t> widgetIndex_;
  std::map<int, EnableSource> enableSource_;
  std::vector<Binding> map_;
  std::vector<MenuItem> systemMenu_;
};

}  // namespace vqd::gui
