// Read-only edits that draw their plain texts directly look exactly as the
// edits draw them themselves, pixel for pixel, leave everything else to the
// edit, and repaint only what a new text changes.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "common/gui/dialog_units.h"
#include "common/gui/edit_painter.h"
#include "common/gui/style.h"

namespace vqd::gui::test {
namespace {

// Two read-only edits side by side, one drawing its text directly.
class EditPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(400, 200);
    for (QLineEdit** e : {&direct_, &own_}) {
      *e = new QLineEdit(&window_);
      (*e)->setReadOnly(true);
      PaintEditOpaque(*e);
    }
    PaintPlainTextDirectly(direct_);
    SetFont(DialogFont(QStringLiteral("MS Sans Serif"), 8));
    SetSize(QSize(111, 20));
  }

  void SetFont(QFont f) {
    f.setStyleStrategy(QFont::PreferNoShaping);
    for (QLineEdit* e : {direct_, own_}) e->setFont(f);
  }
  void SetSize(QSize s) {
    for (QLineEdit* e : {direct_, own_}) e->resize(s);
  }
  void SetText(const QString& text) {
    for (QLineEdit* e : {direct_, own_}) e->setText(text);
  }

  // The direct edit's picture is the edit's own; whether it was drawn
  // directly.
  bool SamePictures(const QString& what) {
    const QImage mine = direct_->grab().toImage();
    const QImage theirs = own_->grab().toImage();
    EXPECT_EQ(mine.size(), theirs.size()) << what.toStdString();
    EXPECT_TRUE(mine == theirs) << what.toStdString();
    return PaintedTextDirectly(direct_);
  }

  QWidget window_;
  QLineEdit* direct_ = nullptr;
  QLineEdit* own_ = nullptr;
};

TEST_F(EditPainterTest, ReadingsAndTimesLookAsTheEditDrawsThem) {
  const QStringList texts = {QStringLiteral("57.735"),   QStringLiteral("-5000"),  QStringLiteral("0.000"),
                             QStringLiteral("1234567890"), QStringLiteral("-0.001"), QStringLiteral("49.990"),
                             QStringLiteral("12 : 34 : 56.78"), QStringLiteral(""),  QStringLiteral("143"),
                             QStringLiteral("Wy.,;:!?|_-+=/()")};
  const int sizes[] = {7, 8, 9, 11, 14};
  for (int pt : sizes) {
    QFont f = DialogFont(QStringLiteral("MS Sans Serif"), 8);
    f.setPointSize(pt);
    SetFont(f);
    SetSize(QSize(40 + 12 * pt, 8 + 2 * pt));
    // The first picture after a change of font or size is the edit's own.
    SetText(texts.front());
    EXPECT_FALSE(SamePictures(QStringLiteral("first")));
    for (const QString& t : texts) {
      SetText(t);
      const bool direct = SamePictures(t);
      // Readings and times that fit are drawn directly (other characters
      // may reach beyond the line; a text too wide is scrolled).
      static const QRegularExpression reading(QStringLiteral("^[-0-9.: ]*$"));
      if (reading.match(t).hasMatch() && direct_->fontMetrics().horizontalAdvance(t) + 10 < direct_->width()) {
        EXPECT_TRUE(direct) << pt << " " << t.toStdString();
      }
    }
  }
}

// An edit lower than its font's line centres the line all the same, its
// top and bottom cut off.
TEST_F(EditPainterTest, AnEditLowerThanItsLineLooksAsTheEditDrawsIt) {
  const int line = direct_->fontMetrics().height();
  for (int height : {line - 8, line - 5, line - 2, line, line + 3}) {
    SetSize(QSize(111, height));
    SetText(QStringLiteral("57.735"));
    SamePictures(QStringLiteral("first"));
    SetText(QStringLiteral("57.736"));
    EXPECT_TRUE(SamePictures(QString::number(height))) << height;
  }
}

TEST_F(EditPainterTest, StatesAndColoursLookAsTheEditDrawsThem) {
  SetText(QStringLiteral("230.940"));
  SamePictures(QStringLiteral("first"));
  EXPECT_TRUE(SamePictures(QStringLiteral("plain")));
  // An absent quantity: black on black.
  QPalette black = direct_->palette();
  for (auto role : {QPalette::Base, QPalette::Text}) black.setColor(role, Qt::black);
  for (QLineEdit* e : {direct_, own_}) e->setPalette(black);
  SetText(QStringLiteral("231.000"));
  EXPECT_TRUE(SamePictures(QStringLiteral("black")));
  for (QLineEdit* e : {direct_, own_}) {
    e->setPalette(QPalette());
    e->setEnabled(false);
  }
  SetText(QStringLiteral("232.000"));
  EXPECT_TRUE(SamePictures(QStringLiteral("disabled")));
}

TEST_F(EditPainterTest, LeavesToTheEditWhatItDrawsOtherwise) {
  SetText(QStringLiteral("100.000"));
  SamePictures(QStringLiteral("first"));
  ASSERT_TRUE(SamePictures(QStringLiteral("plain")));

  struct Case {
    const char* what;
    std::function<void(QLineEdit*)> change;
    std::function<void(QLineEdit*)> undo;
  };
  const Case cases[] = {
      {"selection", [](QLineEdit* e) { e->setSelection(1, 3); }, [](QLineEdit* e) { e->deselect(); }},
      {"editable", [](QLineEdit* e) { e->setReadOnly(false); }, [](QLineEdit* e) { e->setReadOnly(true); }},
      {"not ASCII", [](QLineEdit* e) { e->setText(QStringLiteral("Uф.cp")); },
       [](QLineEdit* e) { e->setText(QStringLiteral("100.000")); }},
      {"too wide", [](QLineEdit* e) { e->setText(QStringLiteral("12345678901234567890123456789")); },
       [](QLineEdit* e) { e->setText(QStringLiteral("100.000")); }},
      {"centred", [](QLineEdit* e) { e->setAlignment(Qt::AlignCenter); },
       [](QLineEdit* e) { e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }},
      {"right to left", [](QLineEdit* e) { e->setLayoutDirection(Qt::RightToLeft); },
       [](QLineEdit* e) { e->setLayoutDirection(Qt::LeftToRight); }},
      {"placeholder", [](QLineEdit* e) { e->setPlaceholderText(QStringLiteral("x")); },
       [](QLineEdit* e) { e->setPlaceholderText(QString()); }},
      {"margins", [](QLineEdit* e) { e->setTextMargins(3, 1, 0, 0); },
       [](QLineEdit* e) { e->setTextMargins(0, 0, 0, 0); }},
  };
  for (const Case& c : cases) {
    for (QLineEdit* e : {direct_, own_}) c.change(e);
    EXPECT_FALSE(SamePictures(QString::fromLatin1(c.what))) << c.what;
    for (QLineEdit* e : {direct_, own_}) c.undo(e);
    // The edit's own paint first, then directly again.
    SamePictures(QString::fromLatin1(c.what) + QStringLiteral(" undone"));
    EXPECT_TRUE(SamePictures(QString::fromLatin1(c.what) + QStringLiteral(" again"))) << c.what;
  }

  // A font that is shaped is laid out by the edit.
  QFont shaped = direct_->font();
  shaped.setStyleStrategy(QFont::PreferDefault);
  for (QLineEdit* e : {direct_, own_}) e->setFont(shaped);
  SamePictures(QStringLiteral("shaped"));
  EXPECT_FALSE(SamePictures(QStringLiteral("shaped again")));
}

// The areas of an edit repainted: those it is asked to paint and those
// painted straight on its window.
class PaintAreas : public QObject {
 public:
  explicit PaintAreas(QLineEdit* w)
      : QObject(w), watch_([this, w](const QLineEdit* e, const QRect& r) {
          if (e == w) {
            areas.push_back(r);
            ++direct;
          }
        }) {
    w->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) areas.push_back(static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
  std::vector<QRect> areas;
  int direct = 0;

 private:
  DirectPaintWatch watch_;
};

TEST_F(EditPainterTest, ANewTextRepaintsWhatChangedOnTheWindow) {
  own_->move(0, 100);
  own_->setFocusPolicy(Qt::NoFocus);
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  PaintAreas painted(direct_);
  // What the window shows of the direct edit, as its backing store holds
  // it, is the picture of the whole edit painted afresh, and (without the
  // focus, which the other has not) the edit's own picture of the text.
  const auto shown = [&](const QString& text) {
    painted.areas.clear();
    SetEditText(direct_, text);
    own_->setText(text);
    QTest::qWait(1);
    QCoreApplication::processEvents();
    QRect area;
    for (const QRect& r : painted.areas) area |= r;
    const QImage window = window_.screen()->grabWindow(window_.winId()).toImage();
    const QImage mine = window.copy(direct_->geometry()).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(mine == direct_->grab().toImage().convertToFormat(QImage::Format_RGB32)) << text.toStdString();
    if (!direct_->hasFocus()) {
      EXPECT_TRUE(mine == own_->grab().toImage().convertToFormat(QImage::Format_RGB32)) << text.toStdString();
    }
    return area;
  };
  const int whole = direct_->width();
  // An absent quantity: black on black.
  QPalette black = direct_->palette();
  for (auto role : {QPalette::Base, QPalette::Text}) black.setColor(role, Qt::black);
  for (int pass = 0; pass < 3; ++pass) {
    const bool focus = pass == 1;
    if (focus) direct_->setFocus();
    else direct_->clearFocus();
    if (pass == 2) {
      for (QLineEdit* e : {direct_, own_}) e->setPalette(black);
    }
    shown(QStringLiteral("57.735"));
    shown(QStringLiteral("57.735 "));  // the edit's own paint, once
    shown(QStringLiteral("57.741"));   // and its positions taken over
    // A change in the last digits repaints them, not the panel or the
    // digits before.
    const auto startsAfter = [&](const QRect& area, const char* kept) {
      return area.left() >= direct_->fontMetrics().horizontalAdvance(QString::fromLatin1(kept));
    };
    QRect area = shown(QStringLiteral("57.746"));
    EXPECT_TRUE(startsAfter(area, "57.7")) << focus;
    EXPECT_TRUE(PaintedTextDirectly(direct_));
    area = shown(QStringLiteral("57.7"));
    EXPECT_TRUE(startsAfter(area, "57.")) << focus;
    // It ends where the longer text's glyphs end, not at the edit's end.
    EXPECT_LT(area.right(), direct_->fontMetrics().horizontalAdvance(QStringLiteral("57.746")) + 12) << focus;
    EXPECT_LT(area.height(), direct_->height() - 2) << focus;
    // A change at the start repaints the line.
    area = shown(QStringLiteral("157.7"));
    EXPECT_LT(area.left(), whole / 8) << focus;
    // Drawn straight on the window, not by a paint of the edit.
    EXPECT_GT(painted.direct, 0) << focus;
    // Texts the edit draws itself, and back.
    const QStringList texts = {
        QStringLiteral("-0.001"),  QStringLiteral("12 : 34 : 56.78"), QStringLiteral("12 : 34 : 57.01"),
        QStringLiteral(""),        QStringLiteral("1"),               QStringLiteral("Uф.cp"),
        QStringLiteral("Uф.cq"),   QStringLiteral("1234567890123456789012345"),
        QStringLiteral("1234567890123456789012346"),                  QStringLiteral("100.000"),
        QStringLiteral("100.001"), QStringLiteral("j/j/j/j"),         QStringLiteral("j/j/j/jj"),
        QStringLiteral("(|g|)"),   QStringLiteral("(|g|)_"),          QStringLiteral("100.002")};
    for (const QString& t : texts) shown(t);
  }
  // A selection is the edit's to paint: its whole picture.
  direct_->setSelection(0, 2);
  EXPECT_EQ(shown(QStringLiteral("100.003")).width(), whole);
}

// A text drawn straight on the window is the edit's text for everything
// that looks: the layer at once, the edit itself as soon as anything
// reaches it, and a text set on the edit itself replaces it.
TEST_F(EditPainterTest, AHeldTextIsTheEditsForAllThatLooks) {
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  SetEditText(direct_, QStringLiteral("57.735"));
  QTest::qWait(1);
  SetEditText(direct_, QStringLiteral("57.736"));
  QCoreApplication::processEvents();
  QStringList changes;
  QObject::connect(direct_, &QLineEdit::textChanged, &window_, [&](const QString& t) { changes << t; });

  SetEditText(direct_, QStringLiteral("57.741"));
  EXPECT_EQ(EditText(direct_), QStringLiteral("57.741"));
  EXPECT_EQ(DirectEditText(direct_), QStringLiteral("57.741"));
  EXPECT_EQ(DirectEditText(own_), std::nullopt);
  EXPECT_EQ(changes, QStringList{QStringLiteral("57.741")});  // reported once, as the edit would
  QCoreApplication::processEvents();
  // The edit takes it when something reaches it: a click, a key, the focus.
  QTest::mouseClick(direct_, Qt::LeftButton);
  EXPECT_EQ(direct_->text(), QStringLiteral("57.741"));
  EXPECT_EQ(changes.size(), 1);
  // Ctrl+A and copy take what is shown.
  SetEditText(direct_, QStringLiteral("57.742"));
  QCoreApplication::processEvents();
  QTest::keyClick(direct_, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(direct_->selectedText(), QStringLiteral("57.742"));
  direct_->deselect();
  direct_->clearFocus();  // the other has none

  // A text set on the edit itself wins over one held.
  SetEditText(direct_, QStringLiteral("57.750"));
  direct_->setText(QStringLiteral("1.5"));
  EXPECT_EQ(EditText(direct_), QStringLiteral("1.5"));
  QCoreApplication::processEvents();
  own_->setText(QStringLiteral("1.5"));
  SamePictures(QStringLiteral("set on the edit"));

  // A hidden edit shows, when shown again, the text given last.
  direct_->hide();
  SetEditText(direct_, QStringLiteral("2.25"));
  EXPECT_EQ(EditText(direct_), QStringLiteral("2.25"));
  direct_->show();
  EXPECT_EQ(direct_->text(), QStringLiteral("2.25"));
  own_->setText(QStringLiteral("2.25"));
  SamePictures(QStringLiteral("shown again"));
}

// An edit that something on the window covers is repainted by the window,
// which paints what covers it over it.
TEST_F(EditPainterTest, ACoveredEditIsLeftToTheWindow) {
  own_->move(0, 100);
  window_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  SetEditText(direct_, QStringLiteral("57.735"));
  QTest::qWait(1);
  SetEditText(direct_, QStringLiteral("57.736"));
  QTest::qWait(1);
  auto* cover = new QWidget(&window_);
  cover->setAutoFillBackground(true);
  QPalette red = cover->palette();
  red.setColor(QPalette::Window, Qt::red);
  cover->setPalette(red);
  cover->setGeometry(direct_->x(), direct_->y(), direct_->width(), direct_->height() / 2 + 1);
  cover->show();
  QTest::qWait(1);
  QCoreApplication::processEvents();
  PaintAreas painted(direct_);
  SetEditText(direct_, QStringLiteral("57.749"));
  QTest::qWait(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.direct, 0);
  EXPECT_FALSE(painted.areas.empty());
  const QImage window = window_.screen()->grabWindow(window_.winId()).toImage();
  EXPECT_EQ(window.pixelColor(direct_->x() + 5, direct_->y() + 1), QColor(Qt::red));
  EXPECT_EQ(EditText(direct_), QStringLiteral("57.749"));
}

}  // namespace
}  // namespace vqd::gui::test
