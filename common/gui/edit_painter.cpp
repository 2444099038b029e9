#include "common/gui/edit_painter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "common/gui/style.h"

namespace vqd::gui {

namespace {

constexpr char16_t kFirstChar = 0x20;  // printable ASCII: space to '~'
constexpr char16_t kLastChar = 0x7E;
constexpr size_t kCharCount = kLastChar - kFirstChar + 1;
// The line edit's own margins between its contents rectangle and its text
// line, left and right.
constexpr int kHorizontalMargin = 2;
constexpr char kPainterName[] = "vqd_direct_text_painter";

// The glyphs of printable ASCII in one font, as a layout without shaping
// gives them: the glyph of each character in the font's own face, its
// advance, and how far it reaches above and below the baseline.
struct AsciiGlyphs {
  QFont font;
  QRawFont raw;
  std::array<quint32, kCharCount> index{};  // 0: the face has none
  std::array<qreal, kCharCount> advance{};
  // The character's box, its ink or the font's ascent and descent where
  // these reach further, above and below the baseline.
  std::array<qreal, kCharCount> top{};
  std::array<qreal, kCharCount> bottom{};
  qreal ascent = 0;
  int lineHeight = 0;
  // The font is laid out without shaping, letter or word spacing or
  // changes of case: a text's glyphs are those of its characters.
  bool unshaped = false;
};

std::shared_ptr<const AsciiGlyphs> MakeGlyphs(const QFont& font) {
  auto g = std::make_shared<AsciiGlyphs>();
  g->font = font;
  g->unshaped = (font.styleStrategy() & QFont::PreferNoShaping) && font.letterSpacing() == 0 &&
                font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase;
  g->raw = QRawFont::fromFont(font);
  g->ascent = QFontMetricsF(font).ascent();
  const QFontMetricsF metrics(font);
  g->lineHeight = QFontMetrics(font).height();
  QString all;
  for (char16_t c = kFirstChar; c <= kLastChar; ++c) all += QChar(c);
  const QList<quint32> indexes = g->raw.isValid() ? g->raw.glyphIndexesForString(all) : QList<quint32>();
  if (indexes.size() != static_cast<qsizetype>(kCharCount)) return g;  // none usable
  const QList<QPointF> advances = g->raw.advancesForGlyphIndexes(indexes);
  for (size_t k = 0; k < kCharCount; ++k) {
    g->index[k] = indexes[static_cast<qsizetype>(k)];
    g->advance[k] = advances.value(static_cast<qsizetype>(k)).x();
    const QRectF box = metrics.boundingRect(QString(QChar(static_cast<char16_t>(kFirstChar + k))));
    g->top[k] = box.top();
    g->bottom[k] = box.bottom();
  }
  return g;
}

// The tables of the fonts met so far (a program shows its edits in one or
// two).
std::shared_ptr<const AsciiGlyphs> GlyphsOf(const QFont& font) {
  static std::vector<std::shared_ptr<const AsciiGlyphs>> known;
  for (const auto& g : known)
    if (g->font == font && g->font.styleStrategy() == font.styleStrategy()) return g;
  if (known.size() >= 16) known.clear();
  known.push_back(MakeGlyphs(font));
  return known.back();
}

// What the edit's text comes to in the glyph tables: its glyph run, its
// width and whether it stays within the font's line height. The run points
// into buffers kept from one text to the next.
class TextRun {
 public:
  // Makes the run of text; false when the text is not plain printable
  // ASCII of the face, ends in a space (which the line leaves out of its
  // width) or reaches beyond the font's line.
  bool Make(const AsciiGlyphs& g, const QString& text) {
    text_ = text;
    width_ = 0;
    usable_ = false;
    indexes_.clear();
    positions_.clear();
    if (!text.isEmpty() && text.back() == QLatin1Char(' ')) return false;
    qreal top = 0, bottom = 0;
    for (const QChar c : text) {
      if (c.unicode() < kFirstChar || c.unicode() > kLastChar) return false;
      const size_t k = c.unicode() - kFirstChar;
      if (g.index[k] == 0) return false;
      indexes_.push_back(g.index[k]);
      positions_.emplace_back(width_, 0);
      width_ += g.advance[k];
      top = std::min(top, g.top[k]);
      bottom = std::max(bottom, g.bottom[k]);
    }
    // The edit centres a line as high as the font's, or as the text's box
    // where that is higher; only the first is taken here.
    if (qRound(bottom - top) > g.lineHeight) return false;
    run_.setRawFont(g.raw);
    run_.setRawData(indexes_.data(), positions_.data(), static_cast<int>(indexes_.size()));
    usable_ = true;
    return true;
  }

  const QString& Text() const { return text_; }
  bool Usable() const { return usable_; }
  qreal Width() const { return width_; }
  const QGlyphRun& Run() const { return run_; }

 private:
  QString text_;
  qreal width_ = 0;
  bool usable_ = false;
  std::vector<quint32> indexes_;
  std::vector<QPointF> positions_;
  QGlyphRun run_;
};

class DirectTextPainter : public QObject {
 public:
  explicit DirectTextPainter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    setObjectName(QLatin1String(kPainterName));
    edit->installEventFilter(this);
  }

  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    switch (event->type()) {
      case QEvent::Paint:
        painted = Paint();
        return painted;
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::LayoutDirectionChange:
      case QEvent::ActionAdded:
      case QEvent::ActionRemoved:
        glyphs_.reset();
        runMade_ = false;
        primed_ = false;
        plainWidget_.reset();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The conditions under which the edit draws its text exactly as the
  // glyphs of its characters, apart from the text itself: those that
  // change only with an event to the edit, asked again after one, and the
  // others.
  bool PlainEdit() {
    const QLineEdit* e = edit_;
    if (!plainWidget_) {
      plainWidget_ = e->metaObject() == &QLineEdit::staticMetaObject && e->actions().isEmpty() &&
                     e->layoutDirection() == Qt::LeftToRight && qobject_cast<const ProgramStyle*>(e->style());
    }
    return *plainWidget_ && e->isReadOnly() && e->echoMode() == QLineEdit::Normal && !e->hasSelectedText() &&
           e->alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && e->placeholderText().isEmpty() &&
           e->inputMask().isEmpty();
  }

  // The style option of the edit's panel, as the edit makes it.
  QStyleOptionFrame PanelOption(QStyle* style) const {
    QStyleOptionFrame panel;
    panel.initFrom(edit_);
    panel.rect = edit_->contentsRect();
    panel.lineWidth = edit_->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit_) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (edit_->isReadOnly()) panel.state |= QStyle::State_ReadOnly;
    panel.features = QStyleOptionFrame::None;
    return panel;
  }

  // Paints the edit and returns true, or returns false and leaves it to
  // the edit.
  bool Paint() {
    if (!glyphs_) glyphs_ = GlyphsOf(edit_->font());
    const QString text = edit_->text();
    if (!runMade_ || run_.Text() != text) {
      run_.Make(*glyphs_, text);
      runMade_ = true;
    }
    QStyle* style = edit_->style();
    const QStyleOptionFrame panel = PanelOption(style);
    const QRect contents =
        style->subElementRect(QStyle::SE_LineEditContents, &panel, edit_).marginsRemoved(edit_->textMargins());
    // The edit scrolls a text that does not fit; one that fits starts at
    // the left margin.
    const bool fits =
        glyphs_->unshaped && run_.Usable() && qRound(run_.Width()) + 1 <= contents.width() - 2 * kHorizontalMargin;
    if (!fits || !PlainEdit() || !primed_ || contents != primedContents_) {
      // The edit's own paint then sets its scroll positions from this
      // text: those of a fitting text are the ones drawn here.
      primed_ = fits;
      primedContents_ = contents;
      return false;
    }
    QPainter p(edit_);
    // A scaled screen (or painter) is the edit's.
    if (p.deviceTransform().isScaling()) {
      p.end();
      return false;
    }
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, edit_);
    p.setClipRect(contents);
    const int top = contents.y() + (contents.height() - glyphs_->lineHeight + 1) / 2;
    p.setPen(panel.palette.text().color());
    if (!run_.Text().isEmpty())
      p.drawGlyphRun(QPointF(contents.x() + kHorizontalMargin, top + glyphs_->ascent), run_.Run());
    return true;
  }

  QLineEdit* edit_;
  std::shared_ptr<const AsciiGlyphs> glyphs_;
  TextRun run_;
  bool runMade_ = false;
  // The edit painted itself last with a text that fits in this rectangle.
  bool primed_ = false;
  QRect primedContents_;
  std::optional<bool> plainWidget_;
};

}  // namespace

void PaintPlainTextDirectly(QLineEdit* edit) {
  if (!edit || edit->findChild<QObject*>(QLatin1String(kPainterName), Qt::FindDirectChildrenOnly)) return;
  new DirectTextPainter(edit);
}

bool PaintedTextDirectly(const QLineEdit* edit) {
  auto* painter = static_cast<DirectTextPainter*>(
      edit ? edit->findChild<QObject*>(QLatin1String(kPainterName), Qt::FindDirectChildrenOnly) : nullptr);
  return painter && painter->painted;
}

}  // namespace vqd::gui
