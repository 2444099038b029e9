// Dialog units: template coordinates scale with the dialog font, as on the
// platform. One horizontal unit is a quarter of the font's average
// character width (taken over "A".."Z" and "a".."z"), one vertical unit an
// eighth of its height. The platform rounds the average width to whole
// pixels, which with its own 8 pt fonts left a little room to spare; the
// fonts of a Linux desktop are wider, and rounding there can take room
// away from the texts, so the average is kept exact here: the controls grow
// with the font's glyphs as its texts do.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace vqd::gui {

struct DialogUnits {
  // The platform's 8 pt dialog font, which the templates were drawn with:
  // the width of its 52 letters side by side (6 pixels each) and its height.
  static constexpr int kPlatformAlphabetWidth = 52 * 6;
  static constexpr int kPlatformHeight = 13;

  int alphabetWidth = kPlatformAlphabetWidth;  // of the 52 letters, px
  int baseY = kPlatformHeight;                 // font height, px

  static DialogUnits FromFont(const QFont& font);

  // a * b / c rounded half away from zero, as the platform's MulDiv.
  static int MulDiv(int a, int b, int c);
  int X(int dlu) const { return MulDiv(dlu, alphabetWidth, 4 * 52); }
  int Y(int dlu) const { return MulDiv(dlu, baseY, 8); }
  QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
  // A length that a dialog gives in pixels, as it was on the platform with
  // its dialog font: grown or shrunk with this font as the lengths in
  // dialog units are.
  int FromPlatformX(int px) const { return MulDiv(px, alphabetWidth, kPlatformAlphabetWidth); }
  int FromPlatformY(int px) const { return MulDiv(px, baseY, kPlatformHeight); }
};

// The font of a template. The Windows dialog faces ("MS Sans Serif",
// "MS Shell Dlg", ...) stand for the platform's user-interface font and
// become the desktop's (the application's default font), at the desktop's
// size for the templates' 8 pt and larger or smaller in proportion; other
// faces are asked for as they are, with a sans-serif fall-back.
QFont DialogFont(const QString& face, int pointSize);

}  // namespace vqd::gui
