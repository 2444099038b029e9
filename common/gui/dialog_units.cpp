#include "common/gui/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

#include <cstdlib>

namespace vqd::gui {

int DialogUnits::MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(c) / 2;
  const bool negative = (p < 0) != (c < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(c);
  return static_cast<int>(negative ? -q : q);
}

DialogUnits DialogUnits::FromFont(const QFont& font) {
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits u;
  u.baseX = (width / 26 + 1) / 2;
  u.baseY = fm.height();
  if (u.baseX <= 0) u.baseX = 1;
  if (u.baseY <= 0) u.baseY = 1;
  return u;
}

QFont DialogFont(const QString& face, int pointSize) {
  static const QStringList windowsFaces = {QStringLiteral("MS Sans Serif"), QStringLiteral("MS Shell Dlg"),
                                           QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Microsoft Sans Serif"),
                                           QStringLiteral("Tahoma")};
  const bool generic = face.isEmpty() || windowsFaces.contains(face, Qt::CaseInsensitive);
  QFont font(generic ? QStringLiteral("Sans Serif") : face);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(pointSize > 0 ? pointSize : 8);
  return font;
}

}  // namespace vqd::gui
