#include "common/gui/style.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>

namespace vqd::gui {

namespace {

// Panels larger than this are drawn as they come.
constexpr int kMaxCachedWidth = 1024;
constexpr int kMaxCachedHeight = 128;
// The pictures kept; the cache starts afresh when it is full (the programs
// need a handful: one per edit size, palette and state).
constexpr size_t kMaxCachedPanels = 64;

}  // namespace

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
  if (element != PE_PanelLineEdit || !frame || !painter || frame->rect.isEmpty() ||
      frame->rect.width() > kMaxCachedWidth || frame->rect.height() > kMaxCachedHeight) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const bool opaque = widget && widget->testAttribute(Qt::WA_OpaquePaintEvent);
  const QRgb corners = opaque ? widget->palette().color(widget->backgroundRole()).rgba() : 0;
  // The picture depends on the size, the state, the palette and the line
  // width, and on the pixel ratio of the device painted on.
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const PanelKey key{frame->rect.width(), frame->rect.height(), static_cast<int>(frame->state),
                     frame->palette.cacheKey(), frame->lineWidth, ratio, corners};
  auto it = panels_.find(key);
  if (it == panels_.end()) {
    if (panels_.size() >= kMaxCachedPanels) panels_.clear();
    QPixmap panel(frame->rect.size() * ratio);
    panel.setDevicePixelRatio(ratio);
    panel.fill(opaque ? QColor::fromRgba(corners) : QColor(Qt::transparent));
    QStyleOptionFrame at = *frame;
    at.rect.moveTo(0, 0);
    QPainter p(&panel);
    QProxyStyle::drawPrimitive(element, &at, &p, widget);
    p.end();
    it = panels_.emplace(key, panel).first;
  }
  painter->drawPixmap(frame->rect.topLeft(), it->second);
}

void PaintEditOpaque(QLineEdit* edit) {
  edit->setBackgroundRole(QPalette::Window);
  if (qobject_cast<ProgramStyle*>(edit->style())) edit->setAttribute(Qt::WA_OpaquePaintEvent);
  else edit->setAutoFillBackground(true);
}

}  // namespace vqd::gui
