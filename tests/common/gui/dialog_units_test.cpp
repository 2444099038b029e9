#include <QApplication>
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
  // The platform's 8 pt dialog font: letters of 6 pixels, 13 high.
  const DialogUnits u{52 * 6, 13};
  EXPECT_EQ(u.Rect(0, 0, 552, 411), QRect(0, 0, 828, 668));
  EXPECT_EQ(u.Rect(420, 282, 126, 12), QRect(630, 458, 189, 20));
  EXPECT_EQ(u.X(4), 6);
  EXPECT_EQ(u.Y(8), 13);
  // A font whose letters average 7.4 pixels: a unit is 1.85 pixels, not
  // the 1.75 of a width rounded to 7.
  const DialogUnits wide{385, 14};
  EXPECT_EQ(wide.X(100), 185);
  EXPECT_EQ(wide.Y(12), 21);
}

TEST(DialogUnits, BasesComeFromTheAlphabetWidthAndTheFontHeight) {
  const QFont font = DialogFont(QStringLiteral("MS Sans Serif"), 8);
  const QFontMetrics fm(font);
  const DialogUnits u = DialogUnits::FromFont(font);
  EXPECT_EQ(u.alphabetWidth, fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
  EXPECT_EQ(u.baseY, fm.height());
  // A text as wide as a letter per unit pair takes its 4 units per letter.
  EXPECT_NEAR(u.X(4 * 52), u.alphabetWidth, 1);
}

// The Windows dialog faces stand for the platform's user-interface font:
// the desktop's font, at the desktop's size for 8 pt.
TEST(DialogUnits, WindowsDialogFacesBecomeTheDesktopsFont) {
  const QFont desktop = QApplication::font();
  for (const char* face : {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", ""}) {
    const QFont f = DialogFont(QString::fromLatin1(face), 8);
    EXPECT_EQ(QFontInfo(f).family(), QFontInfo(desktop).family()) << face;
    EXPECT_EQ(f.pointSizeF(), desktop.pointSizeF()) << face;
  }
  EXPECT_DOUBLE_EQ(DialogFont(QStringLiteral("MS Sans Serif"), 10).pointSizeF(), desktop.pointSizeF() * 10 / 8);
  // Another face is asked for as it is.
  const QFont times = DialogFont(QStringLiteral("Times New Roman"), 10);
  EXPECT_EQ(times.family(), "Times New Roman");
  EXPECT_EQ(times.pointSize(), 10);
}

}  // namespace
}  // namespace vqd::gui
