// Quenor on a real desktop: the settings pop-ups stay open while a user
// chooses in their drop-down lists, with the mouse and with the keyboard,
// and what is chosen reaches the main dialog; the file pop-up around its
// file dialog; message boxes answered with Enter; the IP address box.
#include <QLabel>

#include <cstdio>
#include <functional>
#include <map>

#include "common/core/file_io.h"
#include "common/gui/about_box.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/core/config_file.h"
#include "quenor/gui/popups.h"
#include "quenor/gui/quenor_app.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/ip_forms.h"
#include "tests/desktop/support/text_fit.h"
#include "tests/support/monitor_config.h"
#include "tests/support/own_com_port.h"
#include "tests/support/scoped_env.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;
using enum quenor::PollProtocolIndex;

class QuenorDesktop : public DesktopTest {
 protected:
  void SetUp() override {
    // Two ports on the machine besides its own.
    for (const char* name : {"COM3", "COM4"}) std::fclose(std::fopen((ports.Path() + "/" + name).c_str(), "w"));
    dlg = std::make_unique<CQuenorDlg>();
    dlg->Create();
    ASSERT_TRUE(ShowActive(dlg.get()));
  }
  void TearDown() override { dlg.reset(); }

  // Opens a pop-up with a click on its static along the top line.
  CQuenorPopup* Open(int staticId, const std::function<CQuenorPopup*()>& popup) {
    input.Click(dlg->Item(staticId), QPoint(5, 5));
    if (!QTest::qWaitFor([&] { return popup() && popup()->isVisible(); }, kWindowWaitMs)) return nullptr;
    return popup();
  }

  TempDir ports;
  ScopedEnv portFolder{"VQD_PORTS", ports.Path()};
  ScriptedUi ui;
  ScopedUi useUi{&ui};
  std::unique_ptr<CQuenorDlg> dlg;
};

// The first item that is not chosen, "НЕТ" (no port) aside: the line
// settings are taken only while a port is chosen.
int FirstOther(const ComboBox* c) {
  int i = 0;
  while (i == c->currentIndex() || c->GetLBText(i) == QStringLiteral("НЕТ")) ++i;
  return i;
}

// Every list of the three pop-ups with lists, chosen with the mouse and
// then with Alt+Down and Enter: the pop-up stays open, the item chosen
// stays, and the main dialog has it (a pop-up opened anew shows it).
TEST_F(QuenorDesktop, PopupsStayOpenWhileTheirListsAreUsed) {
  // МЭК-101 enables all three pop-ups; a port is chosen so that the line
  // settings are taken.
  ASSERT_EQ(ChooseWithMouse(dlg->m_cbProtocol, kPollIec101), "");
  dlg->m_port.portName = "COM3";
  struct Popup {
    const char* name;
    int staticId;
    std::function<CQuenorPopup*()> popup;
    std::vector<int> combos;
  };
  const Popup popups[] = {
      {"RS-485", IDC_RS485, [&] { return dlg->m_pRs485.get(); }, {IDC_PORT, IDC_BAUD, IDC_PARITY, IDC_STOP_BITS}},
      {"Номинальные значения", IDC_NOMINAL, [&] { return dlg->m_pNominal.get(); },
       {IDC_NOMINAL_VOLTAGE, IDC_NOMINAL_CURRENT}},
      {"МЭК-101", IDC_IEC101, [&] { return dlg->m_pIecProperty.get(); },
       {IDC_ASDU_ADDRESS_SIZE, IDC_IOA_SIZE, IDC_COT_SIZE}},
  };
  using Choose = std::function<std::string(ComboBox*, int)>;
  const std::pair<const char*, Choose> ways[] = {
      {"mouse", [&](ComboBox* c, int i) { return ChooseWithMouse(c, i); }},
      {"Alt+Down", [&](ComboBox* c, int i) { return ChooseWithKeys(c, i); }}};
  for (const auto& [way, choose] : ways) {
    for (const Popup& p : popups) {
      SCOPED_TRACE(std::string(p.name) + " with the " + way);
      CQuenorPopup* popup = Open(p.staticId, p.popup);
      ASSERT_NE(popup, nullptr);
      std::map<int, QString> chosen;
      for (int id : p.combos) {
        ComboBox* c = popup->Combo(id);
        const int item = FirstOther(c);
        EXPECT_EQ(choose(c, item), "") << id;
        EXPECT_TRUE(popup->IsOpen()) << id;
        if (!popup->IsOpen()) break;
        chosen[id] = c->GetLBText(item);
      }
      // A click on the main dialog closes it; opened again it shows what
      // the main dialog took.
      input.Click(dlg->Item(IDC_POLL_PERIOD));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->IsOpen(); }, kWindowWaitMs));
      popup = Open(p.staticId, p.popup);
      ASSERT_NE(popup, nullptr);
      for (const auto& [id, text] : chosen) EXPECT_EQ(popup->Combo(id)->GetSelText(), text) << id;
      input.Click(dlg->Item(IDC_POLL_PERIOD));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->IsOpen(); }, kWindowWaitMs));
    }
  }
}

// The main dialog's own lists take the item clicked.
TEST_F(QuenorDesktop, EveryListOfTheMainDialogTakesTheItemClicked) {
  EXPECT_EQ(ChooseInEveryList(*dlg), (std::vector<int>{IDC_PROTOCOL, IDC_GROUP}));
}

// Enter and Esc in each of Quenor's dialogs, pressed on the keyboard: the
// main dialog never closes on Enter (it tidies its internal number) and
// closes on Esc; a pop-up and the about box end with either (the file
// pop-up's name losing the focus as it hides ends it once more, as
// cancelled: nobody looks at a pop-up's result), and a pop-up leaves the
// focus to the main dialog.
TEST_F(QuenorDesktop, EnterAndEsc) {
  dlg->m_strInternal = "3.5";
  dlg->SetItemFocus(IDC_POLL_PERIOD);
  input.Key(XK_Return);
  EXPECT_EQ(dlg->m_strInternal, "3.500000");
  EXPECT_TRUE(dlg->isVisible());

  ExpectEnterAndEsc({
      {"file", [&] { return std::make_unique<COpenFile>(dlg.get()); }, IDC_FILE_NAME, kCloses},
      {"RS-485", [&] { return std::make_unique<CRS485Dlg>(dlg.get()); }, IDC_BAUD, IDOK},
      {"nominal values", [&] { return std::make_unique<CNomDlg>(dlg.get()); }, IDC_NOMINAL_CURRENT, IDOK},
      {"IEC field sizes", [&] { return std::make_unique<IEC_Property>(dlg.get()); }, IDC_COT_SIZE, IDOK},
      {"about box", [&] { return std::make_unique<CAboutDlg>(QuenorAboutTexts()); }, IDOK, IDOK},
  });

  ExpectEscClosesMainDialog(*dlg, IDC_POLL_PERIOD);
}

// The file pop-up as a user works it: "Открыть" opens the file dialog over
// the main window, and it takes the focus; once a file is chosen (or the
// dialog cancelled) the pop-up has it back in its name, and a click on the
// main dialog then closes it, as any move of the focus out of it does.
TEST_F(QuenorDesktop, FilePopupAfterTheFileDialog) {
  ScopedUi realUi{nullptr};
  const TempDir files;
  const std::string path = files.Path() + "/VQD_4XX.dat";
  ASSERT_TRUE(vqd::WriteFileAtomically(path, mirtal::EncodeConfigFile(Model4991ConfigFile())).ok());
  const std::pair<const char*, std::function<void()>> answers[] = {
      {"a file chosen", [&] {
         input.Type(QString::fromStdString(path));
         input.Key(XK_Return);
       }},
      {"cancelled", [&] { input.Key(XK_Escape); }},
  };
  for (const auto& [what, answer] : answers) {
    SCOPED_TRACE(what);
    CQuenorPopup* popup = Open(IDC_FILE, [&] { return dlg->m_pOpenFile.get(); });
    ASSERT_NE(popup, nullptr);
    QRect fileDialog;
    AnswerNextModal([&](QDialog* d) {
      fileDialog = d->frameGeometry();
      answer();
    });
    input.Click(popup->Item(IDC_OPEN_FILE), QPoint(5, 5));
    // Centred over the main window, as near as the frames let Qt tell.
    const QRect main = dlg->frameGeometry();
    const QRect middle = main.adjusted(main.width() / 3, main.height() / 3, -main.width() / 3, -main.height() / 3);
    EXPECT_TRUE(middle.contains(fileDialog.center()))
        << "file dialog centred at " << fileDialog.center().x() << "," << fileDialog.center().y() << ", main window "
        << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();
    EXPECT_EQ(FocusIsOn(popup->Item(IDC_FILE_NAME)), "");
    EXPECT_TRUE(popup->IsOpen());
    input.Click(dlg->Item(IDC_POLL_PERIOD));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->IsOpen(); }, kWindowWaitMs));
    EXPECT_EQ(FocusIsOn(dlg->Item(IDC_POLL_PERIOD)), "");
  }
  EXPECT_EQ(dlg->m_config.configFileName, "VQD_4XX.dat");
}

// Message boxes answered with Enter, each where it opens: from a button
// pressed with Enter, and right after the file dialog has closed; the focus
// then goes back to where it was in the main dialog.
TEST_F(QuenorDesktop, MessageBoxesTakeEnter) {
  ScopedUi realUi{nullptr};
  const TempDir files;
  const std::string cut = files.Path() + "/cut.dat";
  const std::vector<uint8_t> file = mirtal::EncodeConfigFile(Model4991ConfigFile());
  ASSERT_TRUE(vqd::WriteFileAtomically(cut, std::vector<uint8_t>(file.begin(), file.begin() + 100)).ok());
  // "Старт" without a configuration: the message, and Enter closes it.
  dlg->SetItemFocus(IDC_START);
  ASSERT_EQ(FocusIsOn(dlg->Item(IDC_START)), "");
  AnswerNextModal([&](QDialog* box) {
    EXPECT_EQ(MessageOf(box), "Для правильной работы программы необходим файл конфигурации");
    input.Key(XK_Return);
  });
  input.Key(XK_Return);
  EXPECT_EQ(FocusIsOn(dlg->Item(IDC_START)), "");

  // A file that cannot be read, chosen in the file dialog: the message
  // comes as the dialog goes.
  dlg->SetItemFocus(IDC_POLL_PERIOD);
  CQuenorPopup* popup = Open(IDC_FILE, [&] { return dlg->m_pOpenFile.get(); });
  ASSERT_NE(popup, nullptr);
  bool answered = false;
  AnswerNextModal([&](QDialog*) {
    AnswerNextModal([&](QDialog* box) {
      EXPECT_EQ(box->windowTitle(), "Ой");
      input.Key(XK_Return);
      answered = true;
    });
    input.Type(QString::fromStdString(cut));
    input.Key(XK_Return);
  });
  input.Click(popup->Item(IDC_OPEN_FILE), QPoint(5, 5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWindowWaitMs));
  EXPECT_EQ(FocusIsOn(dlg->Item(IDC_POLL_PERIOD)), "");
}

TEST_F(QuenorDesktop, IpAddressTakesTypedAddresses) {
  ASSERT_EQ(ChooseWithMouse(dlg->m_cbProtocol, kPollModbusTcp), "");
  ASSERT_TRUE(dlg->m_ipAddress->isEnabled());
  TypeEveryForm(input, dlg->m_ipAddress);
}

// Every text of every dialog of Quenor can be read whole at the desktop's
// font, in each state that changes texts.
TEST_F(QuenorDesktop, EveryTextFits) {
  ExpectEveryTextFits(*dlg, "quenor");
  input.Click(dlg->Item(IDC_CODE));  // physical units: longer captions
  ASSERT_TRUE(dlg->m_bCode);
  ExpectEveryTextFits(*dlg, "quenor-units");
  ASSERT_EQ(ChooseWithMouse(dlg->m_cbProtocol, kPollIec104), "");
  ExpectEveryTextFits(*dlg, "quenor-iec104");
  ASSERT_EQ(ChooseWithMouse(dlg->m_cbProtocol, kPollIec101), "");
  const std::pair<int, std::function<CQuenorPopup*()>> popups[] = {
      {IDC_FILE, [&] { return dlg->m_pOpenFile.get(); }},
      {IDC_RS485, [&] { return dlg->m_pRs485.get(); }},
      {IDC_NOMINAL, [&] { return dlg->m_pNominal.get(); }},
      {IDC_IEC101, [&] { return dlg->m_pIecProperty.get(); }},
  };
  for (const auto& [id, popup] : popups) {
    CQuenorPopup* p = Open(id, popup);
    ASSERT_NE(p, nullptr) << id;
    ExpectEveryTextFits(*p, ("quenor-popup-" + std::to_string(p->TemplateId())).c_str());
    p->EndDialog(IDCANCEL);
  }
  ExpectAboutBoxTextsFit(QuenorAboutTexts(), dlg.get(), "quenor-about");
}

class QuenorCloseDesktop : public DesktopTest {};

// The close box or Esc used while "Старт" over MODBUS RTU waits (the line
// settles) stops polling and closes Quenor once the handler has returned,
// before the first poll finds that the device does not answer.
TEST_F(QuenorCloseDesktop, ACloseDuringAPollClosesAfterIt) {
  OwnComPort line;
  ASSERT_TRUE(line.Ok());
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "close box");
    CQuenorDlg dlg;
    const auto prepare = [&dlg] {
      dlg.m_config = DefaultMonitorConfig();
      dlg.ShowLoadedConfig();
      dlg.FinishConfigLoading();
      UserSelect(dlg.m_cbProtocol, kPollModbusRtu);
      dlg.m_port.portName = "COM1";
    };
    EXPECT_EQ(CloseDuringTransaction(dlg, prepare, IDC_START, esc, 0, false), IDCANCEL);
    EXPECT_FALSE(dlg.m_bPolling);
    EXPECT_FALSE(dlg.m_port.IsOpen());
  }
}

}  // namespace
}  // namespace vqd::test
