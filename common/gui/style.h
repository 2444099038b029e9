// The programs' widget style: Fusion on every desktop, with the panels of
// line edits drawn from a cache.
//
// A read-only edit that shows a new reading at every poll repaints itself,
// and its panel (the base, the inner shadow and the antialiased rounded
// outline) is the costliest part of that, although it is the same picture
// every time for the same size, palette and state. It is drawn once into a
// pixmap and copied from then on.
#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include <map>
#include <tuple>

class QLineEdit;

namespace vqd::gui {

class ProgramStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Takes the base style (Fusion).
  explicit ProgramStyle(QStyle* base) : QProxyStyle(base) {}
  // The panel of an edit that paints opaque (PaintEditOpaque) has its
  // corners, outside the rounded frame, in the colour of the edit's
  // background role.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

 private:
  // Size, state, palette, line width, pixel ratio, the corners' colour
  // (0 for none: transparent).
  using PanelKey = std::tuple<int, int, int, qint64, int, qreal, QRgb>;
  mutable std::map<PanelKey, QPixmap> panels_;
};

// Lets an edit paint the whole of its rectangle itself, its corners in the
// colour of the window behind it (the dialog's background), so that a new
// text repaints the edit and nothing behind it. Under another style than
// ProgramStyle the background is filled first instead.
void PaintEditOpaque(QLineEdit* edit);

}  // namespace vqd::gui
