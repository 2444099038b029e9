// Dialog units: template coordinates scale with the dialog font. One
// horizontal unit is a quarter of the font's average character width, one
// vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace vqd::gui {

struct DialogUnits {
  int baseX = 6;   // average width of "A".."Z", "a".."z", rounded
  int baseY = 13;  // font height

  static DialogUnits FromFont(const QFont& font);

  // a * b / c rounded half away from zero, as the platform's MulDiv.
  static int MulDiv(int a, int b, int c);
  int X(int dlu) const { return MulDiv(dlu, baseX, 4); }
  int Y(int dlu) const { return MulDiv(dlu, baseY, 8); }
  QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
};

// The font of a template. The Windows dialog faces ("MS Sans Serif",
// "MS Shell Dlg", ...) do not exist here and become the generic sans-serif
// face of the same point size; other faces are asked for as they are, with
// a sans-serif fall-back.
QFont DialogFont(const QString& face, int pointSize);

}  // namespace vqd::gui
