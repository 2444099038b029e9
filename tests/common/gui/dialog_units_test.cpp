#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "common/gui/dialog_units.h"

namespace vqd::gui {
namespace {

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(DialogUnits::MulDiv(411, 13, 8), 668);  // 667.875
  EXPECT_EQ(DialogUnits::MulDiv(3, 6, 4), 5);       // 4.5
  EXPECT_EQ(DialogUnits::MulDiv(1, 13, 8), 2);      // 1.625
  EXPECT_EQ(DialogUnits::MulDiv(-3, 6, 4), -5);
  EXPECT_EQ(DialogUnits::MulDiv(5, 1, 0), -1);
}

TEST(DialogUnits, MapsTemplateRectanglesWithTheFontBases) {
  // The bases of the platform's 8 pt dialog font: 6 and 13 pixels.
  const DialogUnits u{6, 13};
  EXPECT_EQ(u.Rect(0, 0, 552, 411), QRect(0, 0, 828, 668));
  EXPECT_EQ(u.Rect(420, 282, 126, 12), QRect(630, 458, 189, 20));
  EXPECT_EQ(u.X(4), 6);
  EXPECT_EQ(u.Y(8), 13);
}

TEST(DialogUnits, BasesComeFromTheAlphabetWidthAndTheFontHeight) {
  const QFont font = DialogFont(QStringLiteral("MS Sans Serif"), 8);
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const DialogUnits u = DialogUnits::FromFont(font);
  EXPECT_EQ(u.baseX, (width / 26 + 1) / 2);
  EXPECT_EQ(u.baseY, fm.height());
  // A small sans-serif face, near the platform's 6 x 13.
  EXPECT_GE(u.baseX, 4);
  EXPECT_LE(u.baseX, 8);
  EXPECT_GE(u.baseY, 9);
  EXPECT_LE(u.baseY, 17);
}

TEST(DialogUnits, WindowsDialogFacesBecomeTheSansSerifFace) {
  const QFont a = DialogFont(QStringLiteral("MS Sans Serif"), 8);
  const QFont b = DialogFont(QStringLiteral("MS Shell Dlg"), 8);
  EXPECT_EQ(a.pointSize(), 8);
  EXPECT_EQ(QFontInfo(a).family(), QFontInfo(b).family());
  EXPECT_EQ(QFontInfo(a).family(), QFontInfo(QFont(QStringLiteral("Sans Serif"))).family());
}

}  // namespace
}  // namespace vqd::gui
