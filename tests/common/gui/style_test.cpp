// The programs' style: the panels of line edits from a cache look as
// Fusion draws them, and an edit that paints opaque fills its corners with
// the window's colour.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <memory>

#include "common/gui/style.h"

namespace vqd::gui::test {
namespace {

int MaxDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                        std::abs(p.blue() - q.blue())});
    }
  return worst;
}

TEST(ProgramStyle, LineEditPanelsLookAsFusionDrawsThem) {
  ASSERT_NE(qobject_cast<ProgramStyle*>(QApplication::style()), nullptr);
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  QWidget window;
  window.resize(300, 120);
  auto* mine = new QLineEdit(QStringLiteral("-1234.5"), &window);
  auto* theirs = new QLineEdit(QStringLiteral("-1234.5"), &window);
  theirs->setStyle(fusion.get());
  for (QLineEdit* e : {mine, theirs}) e->resize(120, 22);
  // Drawn, then copied from the cache; read-only and disabled have pictures
  // of their own.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_LE(MaxDifference(mine->grab().toImage(), theirs->grab().toImage()), 1) << pass;
  }
  for (QLineEdit* e : {mine, theirs}) e->setReadOnly(true);
  EXPECT_LE(MaxDifference(mine->grab().toImage(), theirs->grab().toImage()), 1);
  for (QLineEdit* e : {mine, theirs}) e->setEnabled(false);
  EXPECT_LE(MaxDifference(mine->grab().toImage(), theirs->grab().toImage()), 1);

  // Opaque: the corners outside the rounded frame in the window's colour.
  PaintEditOpaque(mine);
  EXPECT_TRUE(mine->testAttribute(Qt::WA_OpaquePaintEvent));
  const QImage opaque = mine->grab().toImage();
  EXPECT_EQ(opaque.pixelColor(0, 0), window.palette().color(QPalette::Window));
  EXPECT_EQ(opaque.pixelColor(opaque.width() - 1, opaque.height() - 1), window.palette().color(QPalette::Window));
}

}  // namespace
}  // namespace vqd::gui::test
