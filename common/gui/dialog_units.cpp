/*
 * Turns template coordinates into pixels. DialogFont picks the font, FromFont measures it, and
 * MulDiv then scales each length by those measurements, so the units must come from the font the
 * dialog really shows.
 */
#include "common/gui/dialog_units.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace vqd::gui {

namespace {

// The point size of the platform's dialog font that the templates were
// drawn with.
constexpr int kTemplatePointSize = 8;

}  // namespace

int DialogUnits::MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is taken in 64 bits, since two ints can overflow 32. Rounding works on magnitudes
  // and the sign returns last: 4 * 13 / 8 gives (52 + 4) / 8 = 7, and -4 gives -7.
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(c) / 2;
  const bool negative = (p < 0) != (c < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(c);
  return static_cast<int>(negative ? -q : q);
}

DialogUnits DialogUnits::FromFont(const QFont& font) {
  const QFontMetrics fm(font);
  DialogUnits u;
  // At least 1, so that a font without metrics cannot collapse every control to zero size.
  u.alphabetWidth = std::max(1, fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
  u.baseY = std::max(1, fm.height());
  return u;
}

QFont DialogFont(const QString& face, int pointSize) {
  static const QStringList windowsFaces = {QStringLiteral("MS Sans Serif"), QStringLiteral("MS Shell Dlg"),
                                           QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Microsoft Sans Serif"),
                                           QStringLiteral("Tahoma")};
  const int size = pointSize > 0 ? pointSize : kTemplatePointSize;
  if (face.isEmpty() || windowsFaces.contains(face, Qt::CaseInsensitive)) {
    // The desktop's own user-interface font, as large as the desktop has
    // it for the templates' 8 pt.
    QFont font = QGuiApplication::font();
    // pointSizeF() is -1 for a font sized in pixels, which is then scaled by its pixel size. A 10
    // pt desktop font becomes 11.25 pt for a 9 pt template.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * size / kTemplatePointSize);
    else font.setPixelSize(std::max(1, font.pixelSize() * size / kTemplatePointSize));
    return font;
  }
  QFont font(face);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(size);
  return font;
}

}  // namespace vqd::gui
