// Whether the texts of a dialog can be read whole: each shown control's
// text (a list's headings and cells, a combo's items) fits the room its
// control gives it (as drawn by the control's style in the control's
// font), and each shown control lies inside the dialog.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/gui/about_box.h"
#include "common/gui/controls.h"
#include "common/gui/dialog.h"
#include "tests/support/gui_test_util.h"

namespace vqd::test {

// The room a push button leaves between its text and each of its edges.
inline constexpr int kButtonTextMargin = 5;

// What does not fit, one line per control: "1138 "Определение
// запаздывания": needs 171 of 160 px".
inline std::vector<std::string> TextsCutOff(const vqd::gui::Dialog& d) {
  std::vector<std::string> cut;
  auto report = [&](const QWidget* w, const QString& text, const QString& how) {
    cut.push_back(QStringLiteral("%1 \"%2\": %3").arg(d.IdOf(w)).arg(text, how).toStdString());
  };
  auto textOf = [](const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
    return QString::fromLatin1(w->metaObject()->className());
  };
  auto needs = [](int need, int room) { return QStringLiteral("needs %1 of %2 px").arg(need).arg(room); };
  for (const QWidget* w : d.Controls()) {
    if (w->isHidden()) continue;
    if (!d.rect().contains(w->geometry())) {
      report(w, textOf(w), QStringLiteral("reaches out of the dialog (%1,%2 %3x%4 in %5x%6)")
                                     .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                                     .arg(d.width()).arg(d.height()));
    }
    const QFontMetrics fm(w->font());
    QStyle* style = w->style();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      if (label->text().isEmpty()) continue;
      const QRect room = label->contentsRect();
      const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                         static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
      if (need.width() > room.width() || need.height() > room.height())
        report(w, label->text(), QStringLiteral("needs %1x%2 of %3x%4 px")
                                     .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height()));
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      if (button->text().isEmpty()) continue;
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.text = button->text();
      // A push button's text keeps clear of its frame by a few pixels, as
      // on the platform; a check box's or radio's text has what is right
      // of its indicator.
      int room = button->width() - 2 * kButtonTextMargin;
      if (qobject_cast<const QCheckBox*>(w)) room = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, button).width();
      if (qobject_cast<const QRadioButton*>(w))
        room = style->subElementRect(QStyle::SE_RadioButtonContents, &opt, button).width();
      const int need = fm.horizontalAdvance(vqd::gui::WithoutMnemonics(button->text()));
      if (need > room) report(w, button->text(), needs(need, room));
    } else if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
      QStyleOptionGroupBox opt;
      opt.initFrom(box);
      opt.text = box->title();
      opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect title = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
      if (title.right() > box->rect().right()) report(w, box->title(), needs(title.right() + 1, box->width()));
    } else if (const auto* combo = qobject_cast<const vqd::gui::ComboBox*>(w)) {
      QStyleOptionComboBox opt;
      opt.initFrom(combo);
      const int room = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width();
      for (int i = 0; i < combo->count(); ++i) {
        const int need = fm.horizontalAdvance(combo->itemText(i));
        if (need > room) report(w, combo->itemText(i), needs(need, room));
      }
    } else if (const auto* list = qobject_cast<const vqd::gui::ListView*>(w)) {
      // Headings, and the texts of the rows, each in its column.
      const int headingMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header());
      const int cellMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        const int width = list->GetColumnWidth(c);
        const int need = QFontMetrics(list->header()->font()).horizontalAdvance(list->GetColumnHeading(c));
        if (need + 2 * headingMargin > width) report(w, list->GetColumnHeading(c), needs(need + 2 * headingMargin, width));
        for (int row = 0; row < list->GetItemCount(); ++row) {
          const QString text = list->GetItemText(row, c);
          const int cell = fm.horizontalAdvance(text) + 2 * cellMargin;
          if (cell > width) report(w, text, needs(cell, width));
        }
      }
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
      if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) continue;
      QStyleOptionFrame opt;
      opt.initFrom(edit);
      // The edit's own margin of 2 px on each side within its contents.
      const int room = style->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() - 4;
      const int need = fm.horizontalAdvance(edit->text());
      if (need > room) report(w, edit->text(), needs(need, room));
    }
  }
  return cut;
}

// With VQD_DESKTOP_SHOTS naming a folder, a picture of the dialog as shown
// goes there (name.png), to look at.
inline void SaveShot(QWidget* w, const std::string& name) {
  const char* folder = std::getenv("VQD_DESKTOP_SHOTS");
  if (!folder || !*folder) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  w->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

// Every text of the dialog as it is now can be read whole; `state` names
// the dialog and what it shows.
inline void ExpectEveryTextFits(const vqd::gui::Dialog& d, const std::string& state) {
  SaveShot(const_cast<vqd::gui::Dialog*>(&d), state);
  std::string lines;
  for (const std::string& line : TextsCutOff(d)) lines += "\n  " + line;
  EXPECT_TRUE(lines.empty()) << state << ":" << lines;
}

// A program's about box, shown as the program shows it over its main
// dialog: every text fits.
inline void ExpectAboutBoxTextsFit(const vqd::gui::AboutBoxTexts& texts, QWidget* parent, const std::string& state) {
  vqd::gui::CAboutDlg about(texts, parent);
  about.Create();
  ASSERT_TRUE(ShowActive(&about));
  ExpectEveryTextFits(about, state);
}

}  // namespace vqd::test
