/*
 * Checks how dialog members and controls exchange their values, and what happens when typed text
 * is no acceptable number. UpdateData(false) writes members to the controls; UpdateData(true)
 * reads them back in the order they are bound and stops at the first failure, with one message and
 * the focus on the offending control. Number parsing is also tested directly, without a dialog.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/gui/scripted_ui.h"
#include "tests/common/gui/test_dialog.h"
#include "tests/support/gui_test_util.h"

namespace vqd::gui::test {
namespace {

// Members are destroyed in reverse order, so the dialog goes first, while the scripted interface
// it reports to still exists. Create() also writes the members' initial values into the controls.
class DataExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramName(QStringLiteral("Prog"));
    dlg.Create();
  }
  // The program name is shared by all dialogs and serves as the message caption, so it must not
  // leak into other tests.
  void TearDown() override { SetProgramName(QString()); }
  ScriptedUi ui;
  ScopedUi scope{&ui};
  TestDlg dlg;
};

TEST_F(DataExchangeTest, MembersRoundTripThroughTheControls) {
  // Written by the base's initialisation.
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "7");
  EXPECT_EQ(dlg.GetDlgItemText(kUnsigned), "5");
  EXPECT_EQ(dlg.GetDlgItemText(kSigned), "-3");
  // No button of the first group is checked, which a radio member expresses as -1. Otherwise the
  // member is the button's index within its group, so clicking kRadioB below gives 1 and kRadioC
  // gives 0.
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioA) + dlg.IsDlgButtonChecked(kRadioB), 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioD), 1);

  dlg.SetDlgItemText(kText, "Привет");
  dlg.SetDlgItemText(kByte, " 255 ");
  dlg.SetDlgItemText(kUnsigned, "4294967295");
  dlg.SetDlgItemText(kSigned, "-2147483648");
  dlg.Button(kRadioB)->click();
  dlg.Button(kRadioC)->click();
  dlg.Button(kCheck)->click();
  dlg.IpAddress(kIp)->SetAddress(0xC0A80001);
  ASSERT_TRUE(dlg.UpdateData(true));
  EXPECT_EQ(dlg.text, "Привет");
  EXPECT_EQ(dlg.byte, 255);
  EXPECT_EQ(dlg.u32, 4294967295u);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  EXPECT_EQ(dlg.i32, -2147483647 - 1);
  EXPECT_EQ(dlg.radio1, 1);
  EXPECT_EQ(dlg.radio2, 0);
  EXPECT_TRUE(dlg.check);
  EXPECT_EQ(dlg.ip, 0xC0A80001u);
  EXPECT_TRUE(ui.messages.empty());

  dlg.radio1 = -1;
  dlg.check = false;
  dlg.ip = 0x0A000001;
  dlg.UpdateData(false);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioB), 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), 0);
  EXPECT_EQ(dlg.IpAddress(kIp)->Text(), "10.0.0.1");
}

// The framework's prompts, the same in every program.
constexpr char kParseInt[] = "Введите целое число.";
constexpr char kParseUint[] = "Введите положительное целое число.";
constexpr char kParseByte[] = "Введите целое число от 0 до 255.";

struct BadNumber {
  int id;
  const char* text;
  const char* message;
};

// Every case gets a freshly created dialog from the fixture, so the member values expected after a
// failure are the initial 7, 5 and -3.
class BadNumbers : public DataExchangeTest, public ::testing::WithParamInterface<BadNumber> {};

TEST_P(BadNumbers, ShowTheFrameworksMessageAndKeepTheMember) {
  const BadNumber& c = GetParam();
  dlg.SetDlgItemText(c.id, c.text);
  dlg.SetDlgItemText(kText, "changed");
  dlg.Button(kCheck)->click();  // bound after the numbers: not taken
  EXPECT_FALSE(dlg.UpdateData(true));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(c.message));
  EXPECT_EQ(ui.messages[0].caption, "Prog");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(ui.messages[0].Buttons(), MB_OK);
  EXPECT_EQ(dlg.GetFocusId(), c.id);
  EXPECT_EQ(dlg.byte, 7);
  EXPECT_EQ(dlg.u32, 5u);
  EXPECT_EQ(dlg.i32, -3);
  EXPECT_FALSE(dlg.check);
  EXPECT_EQ(dlg.text, "changed");  // bound before the failing one
}

// Several cases sit just outside a type's range or would look valid if cut down to it: 4294967295
// stored in a byte would be 255, and 4294967296 in 32 bits would be 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadNumbers,
    ::testing::Values(BadNumber{kByte, "256", kParseByte}, BadNumber{kByte, "", kParseByte},
                      BadNumber{kByte, "-1", kParseByte}, BadNumber{kByte, "4294967295", kParseByte},
                      BadNumber{kUnsigned, "", kParseUint}, BadNumber{kUnsigned, "12a", kParseUint},
                      BadNumber{kUnsigned, "-5", kParseUint}, BadNumber{kUnsigned, "4294967296", kParseUint},
                      BadNumber{kUnsigned, "1 2", kParseUint}, BadNumber{kSigned, "abc", kParseInt},
                      BadNumber{kSigned, "2147483648", kParseInt}, BadNumber{kSigned, "3.5", kParseInt}));

// An unsigned number checked against limits of its own type, int's range
// or not.
class UnsignedRangeDlg : public TestDlg {
 public:
  uint32_t min = 0;
  uint32_t max = 0;
  // The limits apply to the member, so the control has to be read into u32 before the check.
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, kUnsigned, u32);
    DDV_MinMaxUInt(dx, u32, min, max);
  }
};

TEST(DataExchangeRange, UnsignedLimitsSpanTheWholeType) {
  SetProgramName(QStringLiteral("Prog"));
  ScriptedUi ui;
  ScopedUi scope{&ui};
  UnsignedRangeDlg dlg;
  dlg.Create();
  struct Case {
    uint32_t min, max;
    const char* text;
    const char* message;  // empty: accepted
  };
  // The last two rows have limits above int's range. Compared as signed numbers, 4294967295 would
  // be -1 and fall out of order, and the message must print the limits unsigned.
  const Case cases[] = {
      {0, 65535, "65535", ""},
      {0, 65535, "65536", "Введите целое число от 0 до 65535."},
      {0, 65535, "4294967295", "Введите целое число от 0 до 65535."},
      {2147483648u, 4294967295u, "4294967295", ""},
      {2147483648u, 4294967295u, "5", "Введите целое число от 2147483648 до 4294967295."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.Clear();
    dlg.min = c.min;
    dlg.max = c.max;
    dlg.SetDlgItemText(kText, "");
    // Puts the focus on another control before each case, so that finding it on kUnsigned
    // afterwards proves the failure moved it, and finding it on kText proves success left it
    // alone.
    dlg.Edit(kText)->setFocus();
    dlg.SetDlgItemText(kUnsigned, c.text);
    EXPECT_EQ(dlg.UpdateData(true), *c.message == 0);
    EXPECT_EQ(ui.Texts(), *c.message == 0 ? std::vector<QString>{} : std::vector<QString>{QString::fromUtf8(c.message)});
    EXPECT_EQ(dlg.GetFocusId(), *c.message == 0 ? kText : kUnsigned);
  }
  SetProgramName(QString());
}

TEST(ParseDialogInt, AcceptsBlanksAndSignsAsTheFrameworkDoes) {
  long long v = 0;
  EXPECT_TRUE(ParseDialogInt(QStringLiteral("\t 42 "), false, v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(ParseDialogInt(QStringLiteral("+7"), false, v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(ParseDialogInt(QStringLiteral("-0"), true, v));
  EXPECT_EQ(v, 0);
  // Leading zeros do not switch to octal; the digits are read as decimal.
  EXPECT_TRUE(ParseDialogInt(QStringLiteral("007"), true, v));
  EXPECT_EQ(v, 7);
  // A sign or blanks without a digit are no number.
  EXPECT_FALSE(ParseDialogInt(QStringLiteral("+"), true, v));
  EXPECT_FALSE(ParseDialogInt(QStringLiteral(" "), true, v));
  EXPECT_FALSE(ParseDialogInt(QStringLiteral("0x10"), false, v));
}

}  // namespace
}  // namespace vqd::gui::test
