// An address typed into an IP address box the ways a user types one, with
// the keys of a real keyboard: each form starts as a user does, with the
// box showing 255.255.255.255 and its first number selected by a double
// click.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <functional>
#include <vector>

#include "tests/desktop/support/desktop_fixture.h"

namespace vqd::test {

struct TypedForm {
  const char* what;
  std::function<void(XInput&)> keys;
  const char* shown;
  uint32_t value;
};

inline std::vector<TypedForm> TypedForms() {
  auto type = [](const char* text) { return [text](XInput& in) { in.Type(QString::fromLatin1(text)); }; };
  auto paste = [](const char* text) {
    return [text](XInput& in) {
      QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
      in.Key(XK_v, {XK_Control_L});
    };
  };
  return {
      {"a first number of three digits", type("127.0.0.1"), "127.0.0.1", 0x7F000001},
      {"numbers of three digits only", type("192.168.100.200"), "192.168.100.200", 0xC0A864C8},
      {"short numbers", type("10.0.0.7"), "10.0.0.7", 0x0A000007},
      {"a number above 255", type("300.1.2.3"), "255.1.2.3", 0xFF010203},
      {"Backspace back into the first field",
       [](XInput& in) {
         in.Type(QStringLiteral("12.34"));
         for (int i = 0; i < 3; ++i) in.Key(XK_BackSpace);
         in.Type(QStringLiteral("3.5.6.7"));
       },
       "123.5.6.7", 0x7B050607},
      {"a pasted address", paste("10.20.30.40"), "10.20.30.40", 0x0A141E28},
      {"a pasted address with a number above 255", paste(" 192.168.1.300 "), "192.168.1.255", 0xC0A801FF},
  };
}

inline void TypeEveryForm(XInput& input, vqd::gui::IpAddressCtrl* ip) {
  for (const TypedForm& form : TypedForms()) {
    SCOPED_TRACE(form.what);
    ip->SetAddress(0xFFFFFFFF);
    input.DoubleClick(ip->Field(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ip->Field(0)->selectedText() == "255"; }, kWindowWaitMs));
    form.keys(input);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ip->Text() == form.shown; }, kWindowWaitMs)) << ip->Text().toStdString();
    uint32_t value = 0;
    EXPECT_EQ(ip->GetAddress(value), 4);
    EXPECT_EQ(value, form.value);
  }
}

}  // namespace vqd::test
