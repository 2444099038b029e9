// Mirtal on a real desktop: the IP address boxes of the Ethernet port, the
// texts of its dialogs, the focus around its modal boxes and dialogs.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/gui/about_box.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_app.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/new_adr_dlg.h"
#include "mirtal/gui/passwor_dlg.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/ip_forms.h"
#include "tests/desktop/support/text_fit.h"
#include "tests/support/scoped_env.h"
#include "tests/support/served_pty.h"
#include "tools/sim/transducer_sim.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;

class MirtalDesktop : public DesktopTest {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CMirtalDlg>();
    dlg->Create();
    ASSERT_TRUE(ShowActive(dlg.get()));
  }
  void TearDown() override { dlg.reset(); }

  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  ScriptedUi ui;
  ScopedUi useUi{&ui};
  std::unique_ptr<CMirtalDlg> dlg;
};

TEST_F(MirtalDesktop, IpAddressMaskAndGatewayTakeTypedAddresses) {
  for (int id : {IDC_IP_ADDRESS, IDC_IP_MASK, IDC_IP_GATEWAY}) {
    SCOPED_TRACE(id);
    dlg->EnableWindow(id, true);  // as for a transducer with Ethernet
    TypeEveryForm(input, dlg->IpAddress(id));
  }
}

// Every list of the main dialog and of the register properties takes the
// item clicked, and the dialog stays open.
TEST_F(MirtalDesktop, EveryListTakesTheItemClicked) {
  // The protocol lists are filled once a transducer has woken up.
  dlg->m_bExtendedProtocol = true;
  dlg->FillProtocolCombos();
  // A protocol the transducer may lack is replaced by the program.
  const std::map<int, QString> protocols = {{IDC_PROTOCOL1, QStringLiteral("MODBUS RTU")},
                                            {IDC_PROTOCOL2, QStringLiteral("MODBUS RTU")}};
  EXPECT_EQ(ChooseInEveryList(*dlg, protocols), (std::vector<int>{IDC_BAUD1, IDC_PARITY1, IDC_STOP1, IDC_COM_PORT, IDC_PROTOCOL1,
                                                      IDC_ASDU_ADDRESS_SIZE, IDC_IOA_SIZE, IDC_COT_SIZE, IDC_ASDU_TYPE,
                                                      IDC_BAUD2, IDC_PARITY2, IDC_STOP2, IDC_PROTOCOL2}));
  ASSERT_TRUE(dlg->BuildRegisterTable(4991));
  dlg->ShowRegisterList();
  CNewAdrDlg properties(dlg.get());
  properties.Create();
  ASSERT_TRUE(ShowActive(&properties));
  EXPECT_EQ(ChooseInEveryList(properties), (std::vector<int>{IDC_NA_GROUP, IDC_NA_REVERSE}));
}

// Enter and Esc in each of Mirtal's dialogs, pressed on the keyboard.
TEST_F(MirtalDesktop, EnterAndEsc) {
  // The main dialog: Enter moves the focus to the register list from
  // wherever it is and never closes; Esc closes (below).
  for (int id : {IDC_CELL_SIZE, IDC_ADDRESS1, IDC_TCP_PORT}) {
    dlg->SetItemFocus(id);
    input.Key(XK_Return);
    EXPECT_EQ(dlg->GetFocusId(), IDC_REGISTER_LIST) << id;
    EXPECT_TRUE(dlg->isVisible()) << id;
  }

  // The password, the register properties and the about box: Enter is OK
  // in the password dialog and the about box, and in the properties it
  // tidies the texts and keeps the dialog open; Esc cancels them all.
  ASSERT_TRUE(dlg->BuildRegisterTable(4991));
  ExpectEnterAndEsc({
      {"password", [&] { return std::make_unique<PassworDlg>(*dlg); }, IDC_PASSWORD, IDOK},
      {"register properties", [&] { return std::make_unique<CNewAdrDlg>(dlg.get()); }, IDC_NA_COEFFICIENT, 0},
      {"about box", [&] { return std::make_unique<CAboutDlg>(MirtalAboutTexts()); }, IDOK, IDOK},
  });

  ExpectEscClosesMainDialog(*dlg, IDC_CELL_SIZE);
}

// The boxes and dialogs that Mirtal runs modally, as a user meets them: each
// takes the focus when it opens and is answered from the keyboard (or the
// mouse), and then the window it belongs to is active again with the focus
// where it was, so that the next key reaches it.
TEST_F(MirtalDesktop, ModalsTakeTheFocusAndGiveItBack) {
  ScopedUi realUi{nullptr};
  ListView* list = dlg->List(IDC_REGISTER_LIST);
  // A double click on the first register (the table is made the first
  // time: without it "Запись" has nothing to write).
  const auto openFirstRegister = [&] {
    if (list->GetItemCount() == 0) {
      ASSERT_TRUE(dlg->BuildRegisterTable(4991));
      dlg->ShowRegisterList();
    }
    input.DoubleClick(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
  };
  struct Case {
    const char* what;
    int focus;                          // of the main dialog, before
    std::function<void(QDialog*)> answer;
    std::function<void()> open;         // the user's action that opens it
  };
  const Case cases[] = {
      {"a message box, answered with Enter", IDC_WRITE,
       [&](QDialog* box) {
         EXPECT_EQ(MessageOf(box), "Нет данных для записи");
         input.Key(XK_Return);
       },
       [&] { input.Key(XK_Return); }},  // on "Запись"
      {"the password dialog, answered with a password and Enter", IDC_CELL_SIZE,
       [&](QDialog* password) {
         input.Type(QStringLiteral("pass1"));
         input.Key(XK_Return);
         EXPECT_EQ(password->result(), IDOK);
       },
       // As the write opens it once the transducer has asked for a
       // password.
       [&] { PassworDlg(*dlg).DoModal(); }},
      {"the register properties, cancelled with Esc", IDC_REGISTER_LIST,
       [&](QDialog*) { input.Key(XK_Escape); },
       openFirstRegister},
      {"a question in the register properties, then the properties", IDC_REGISTER_LIST,
       [&](QDialog* properties) {
         // A size that reaches into the next register: the question
         // whether to move the following ones, answered "Нет", leaves the
         // properties open with the focus on their OK button.
         auto* size = static_cast<Dialog*>(properties)->Edit(IDC_NA_SIZE);
         input.DoubleClick(size);
         input.Type(QStringLiteral("4"));
         AnswerNextModal([&](QDialog* question) { ClickButton(question, QStringLiteral("Нет")); });
         ClickButton(properties, QStringLiteral("OK"));
         EXPECT_EQ(FocusIsOn(static_cast<Dialog*>(properties)->Item(IDOK)), "") << "after the question";
         input.Key(XK_Escape);
       },
       openFirstRegister},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg->SetItemFocus(c.focus);
    ASSERT_EQ(FocusIsOn(dlg->Item(c.focus)), "");
    AnswerNextModal(c.answer);
    c.open();
    EXPECT_EQ(FocusIsOn(dlg->Item(c.focus)), "");
  }
}

// Every text of every dialog of Mirtal can be read whole at the desktop's
// font, in each state that changes texts.
TEST_F(MirtalDesktop, EveryTextFits) {
  ExpectEveryTextFits(*dlg, "mirtal");
  // The register list of a transducer with the extended protocol.
  ASSERT_TRUE(dlg->BuildRegisterTable(4991));
  dlg->m_bExtendedProtocol = true;
  dlg->ShowRegisterList();
  ExpectEveryTextFits(*dlg, "mirtal-registers");

  PassworDlg password(*dlg);
  password.Create();
  ASSERT_TRUE(ShowActive(&password));
  ExpectEveryTextFits(password, "mirtal-password");
  input.Click(password.Item(IDC_NEW_PASSWORD_BUTTON));
  ASSERT_EQ(password.CurrentMode(), PassworDlg::kNewPassword);
  QTest::qWait(50);
  ExpectEveryTextFits(password, "mirtal-password-new");
  password.EndDialog(IDCANCEL);

  // The properties of a register.
  CNewAdrDlg properties(dlg.get());
  properties.Create();
  ASSERT_TRUE(ShowActive(&properties));
  ExpectEveryTextFits(properties, "mirtal-properties");
  properties.EndDialog(IDCANCEL);

  ExpectAboutBoxTextsFit(MirtalAboutTexts(), dlg.get(), "mirtal-about");
}

// A simulated transducer on COM1 of a port folder of the test's own.
class MirtalWaitsDesktop : public DesktopTest {
 protected:
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
};

// The close box or Esc used while "Чтение" or "Запись" waits for a silent
// transducer closes Mirtal once the handler has returned: a read when it
// has sent its request, a write after the message it ends with (a register
// table without ratios and setpoints: nothing to write once the transducer
// is awake).
TEST_F(MirtalWaitsDesktop, ACloseDuringATransactionClosesAfterIt) {
  vqd::sim::TransducerSim unit{[] {
    vqd::sim::TransducerConfig silent;
    silent.fault = vqd::sim::TransducerConfig::Fault::Silence;
    return silent;
  }()};
  ServedOnPty served{unit, "COM1"};
  ASSERT_EQ(served.Error(), "");
  struct Case {
    const char* what;
    int start;
    bool box;
  };
  for (const Case& c : {Case{"Чтение", IDC_READ, false}, Case{"Запись", IDC_WRITE, true}}) {
    for (const bool esc : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (esc ? ", Esc" : ", close box"));
      CMirtalDlg dlg;
      EXPECT_EQ(CloseDuringTransaction(dlg, [&dlg] { dlg.BuildRegisterTable(4991); }, c.start, esc, 300, c.box),
                IDCANCEL);
    }
  }
}

// The loop level at which a widget's focus changes reach it.
class FocusLevels : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) levels.push_back(QThread::currentThread()->loopLevel());
    return false;
  }
  std::vector<int> levels;
};

// Focus moved to another window while "Чтение" and "Запись" wait for the
// transducer, started (by the accessibility bus, as a screen reader
// presses) with the focus in a ratio field: the field's kill-focus
// handler, which takes the fields in and builds the ratio block anew, runs
// after the handler, not inside it; the transactions end as without it.
TEST_F(MirtalWaitsDesktop, FocusLeavingDuringATransactionReachesTheDialogAfterIt) {
  vqd::sim::TransducerSim unit;
  ServedOnPty served{unit, "COM1"};
  ASSERT_EQ(served.Error(), "");
  ScriptedUi ui;
  ScopedUi useUi{&ui};
  CMirtalDlg dlg;
  dlg.Create();
  QWidget other;
  other.resize(200, 100);
  ASSERT_TRUE(ShowFocused(&other));
  ASSERT_TRUE(ShowFocused(&dlg));
  // A read first: the ratio fields are there for a transducer that has them.
  dlg.SendCommand(IDC_READ, BN_CLICKED);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_port.IsOpen(); }, 20000));
  ASSERT_TRUE(dlg.IsWindowEnabled(IDC_VOLTAGE_RATIO_A));
  FocusLevels focus;
  dlg.Edit(IDC_VOLTAGE_RATIO_A)->installEventFilter(&focus);
  for (const int start : {IDC_READ, IDC_WRITE}) {
    SCOPED_TRACE(start == IDC_READ ? "Чтение" : "Запись");
    ASSERT_TRUE(ShowFocused(&dlg));
    dlg.SetItemFocus(IDC_VOLTAGE_RATIO_A);
    ASSERT_EQ(FocusIsOn(dlg.Edit(IDC_VOLTAGE_RATIO_A)), "");
    const QString ratio = dlg.GetDlgItemText(IDC_VOLTAGE_RATIO_A);
    focus.levels.clear();
    ui.messages.clear();
    // Away while the handler waits for the transducer's wake-up.
    QTimer::singleShot(150, &other, [&] { other.activateWindow(); });
    QAccessible::queryAccessibleInterface(dlg.Item(start))->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !focus.levels.empty(); }, kWindowWaitMs));
    EXPECT_EQ(focus.levels, std::vector<int>{0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_port.IsOpen(); }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_VOLTAGE_RATIO_A), ratio);
    std::vector<std::string> told;
    for (const MessageRecord& m : ui.messages) told.push_back(m.text.toStdString());
    if (start == IDC_READ) {
      EXPECT_TRUE(told.empty()) << told.front();
      EXPECT_EQ(dlg.GetDlgItemText(IDC_MODEL_LABEL).toStdString(), "VQD499-11");
    } else {
      EXPECT_EQ(told, std::vector<std::string>{"Запись данных прошла успешно"});
    }
  }
}

}  // namespace
}  // namespace vqd::test
