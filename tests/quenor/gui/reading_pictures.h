// Quenor's edits as a window shows them after polls, against plain line
// edits with the same texts, fonts, sizes and states painted beside them,
// under the font smoothing in force: they must look the same, pixel for
// pixel. Run offscreen (tests/quenor/gui) and on an X server
// (tests/desktop/quenor).
//
// The smoothing is fontconfig's, read once per process: the tests run with
// the desktop's own settings and once per row of a table of settings, each
// in a process of its own (tests/CMakeLists.txt writes a fonts.conf per row,
// names it in FONTCONFIG_FILE and the row's subpixel order in
// VQD_FONT_SMOOTHING).
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/gui/style.h"
#include "tests/quenor/gui/quenor_fixture.h"

namespace quenor_test {

class ReadingPictures : public QuenorFixture {
 protected:
  // What the window shows, as its platform holds it (on X, the server).
  static QImage Shown(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Pixels whose colour channels differ: the coloured edges of glyphs
  // smoothed per subpixel (the panels are shades of grey, or black).
  static int Coloured(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) ++n;
      }
    return n;
  }

  // Compares every read-only edit the dialog shows with a plain QLineEdit
  // of the same text, font, size, palette and state on a window of its
  // own, as the two windows show them; what differs, else an empty text.
  std::string CompareWithPlainEdits(const std::string& when) {
    QCoreApplication::processEvents();
    QTest::qWait(20);
    const QImage shown = Shown(dlg.get());
    QWidget plainWindow;
    plainWindow.setPalette(dlg->palette());
    plainWindow.setFont(dlg->font());
    plainWindow.resize(dlg->size());
    std::vector<std::pair<QLineEdit*, QLineEdit*>> pairs;
    for (QWidget* w : dlg->Controls()) {
      auto* edit = qobject_cast<QLineEdit*>(w);
      if (!edit || !edit->isVisible() || !edit->isReadOnly() || edit->hasFocus()) continue;
      // The text the dialog gave the edit, which its text() must be too.
      auto* plain = new QLineEdit(dlg->GetDlgItemText(dlg->IdOf(edit)), &plainWindow);
      plain->setReadOnly(true);
      plain->setFocusPolicy(Qt::NoFocus);
      plain->setFont(edit->font());
      plain->setPalette(edit->palette());
      plain->setEnabled(edit->isEnabled());
      plain->setAlignment(edit->alignment());
      vqd::gui::PaintEditOpaque(plain);
      plain->setGeometry(edit->geometry());
      pairs.emplace_back(edit, plain);
    }
    plainWindow.show();
    if (!QTest::qWaitForWindowExposed(&plainWindow)) return when + ": the window of plain edits was not shown";
    QTest::qWait(20);
    const QImage plainShown = Shown(&plainWindow);
    std::string differences;
    for (const auto& [edit, plain] : pairs) {
      const QImage mine = shown.copy(edit->geometry());
      const QImage theirs = plainShown.copy(plain->geometry());
      const std::string id = std::to_string(dlg->IdOf(edit));
      if (edit->text() != plain->text())
        differences += " [" + id + " holds \"" + edit->text().toStdString() + "\" apart]";
      int differ = 0;
      for (int y = 0; y < std::min(mine.height(), theirs.height()); ++y)
        for (int x = 0; x < std::min(mine.width(), theirs.width()); ++x)
          if (mine.pixel(x, y) != theirs.pixel(x, y)) ++differ;
      if (differ > 0 || mine.size() != theirs.size())
        differences += " [" + id + " \"" + plain->text().toStdString() + "\": " +
                       std::to_string(differ) + " px]";
      colouredInPlain += Coloured(theirs);
    }
    return differences.empty() ? std::string() : when + ":" + differences;
  }

  // Polls MODBUS TCP, in codes and then in physical units, and compares
  // after each of several passes; then checks that the row of smoothing
  // asked for is the one in force.
  void PollAndCompare() {
    Load(vqd::test::DefaultMonitorConfig());
    ChooseTcp();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::qWait(20);
    Click(IDC_START);
    ExpectPolling("started");
    dlg->SetItemFocus(IDC_STOP);
    for (int pass = 1; pass <= kPasses; ++pass) {
      if (pass == kPasses / 2 + 1) dlg->Button(IDC_CODE)->click();  // physical units: decimals
      const uint64_t before = dlg->m_nPasses;
      ASSERT_TRUE(RunUntil([&] { return dlg->m_nPasses > before; }, 10000)) << pass;
      EXPECT_EQ(CompareWithPlainEdits("after pass " + std::to_string(pass)), "");
    }
    Click(IDC_STOP);
    ExpectStopped("stopped");
    EXPECT_EQ(CompareWithPlainEdits("stopped"), "");
    // The table's row is in force: glyphs smoothed per subpixel have
    // coloured edges, grey ones none.
    if (const char* row = std::getenv("VQD_FONT_SMOOTHING")) {
      if (std::string(row) == "none") EXPECT_EQ(colouredInPlain, 0);
      else EXPECT_GT(colouredInPlain, 0) << row;
    }
  }

  static constexpr int kPasses = 6;
  int colouredInPlain = 0;
};

}  // namespace quenor_test
