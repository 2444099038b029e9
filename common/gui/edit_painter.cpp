#include "common/gui/edit_painter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtMath>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <tuple>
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
// Pixels an antialiased glyph may reach beyond its outline's box.
constexpr int kAntialiasReach = 2;

// The glyphs of printable ASCII in one font, as a layout without shaping
// gives them: the glyph of each character in the font's own face, its
// advance, and how far it reaches around its place.
struct AsciiGlyphs {
  QFont font;
  QRawFont raw;
  std::array<quint32, kCharCount> index{};  // 0: the face has none
  std::array<qreal, kCharCount> advance{};
  // The character's box, its ink or the font's ascent and descent where
  // these reach further, above and below the baseline.
  std::array<qreal, kCharCount> top{};
  std::array<qreal, kCharCount> bottom{};
  // The furthest any glyph's pixels reach left of its place and right of
  // its advance, in whole pixels.
  int leftReach = 0;
  int rightReach = 0;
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
  const QFontMetricsF metrics(font);
  g->ascent = metrics.ascent();
  g->lineHeight = QFontMetrics(font).height();
  QString all;
  for (char16_t c = kFirstChar; c <= kLastChar; ++c) all += QChar(c);
  const QList<quint32> indexes = g->raw.isValid() ? g->raw.glyphIndexesForString(all) : QList<quint32>();
  if (indexes.size() != static_cast<qsizetype>(kCharCount)) return g;  // none usable
  const QList<QPointF> advances = g->raw.advancesForGlyphIndexes(indexes);
  qreal left = 0, right = 0;
  for (size_t k = 0; k < kCharCount; ++k) {
    g->index[k] = indexes[static_cast<qsizetype>(k)];
    g->advance[k] = advances.value(static_cast<qsizetype>(k)).x();
    const QRectF box = metrics.boundingRect(QString(QChar(static_cast<char16_t>(kFirstChar + k))));
    g->top[k] = box.top();
    g->bottom[k] = box.bottom();
    left = std::max(left, -box.left());
    right = std::max(right, box.right() - g->advance[k]);
  }
  g->leftReach = qCeil(left) + kAntialiasReach;
  g->rightReach = qCeil(right) + kAntialiasReach;
  return g;
}

// The tables of the fonts met so far (a program shows its edits in one or
// two).
std::shared_ptr<const AsciiGlyphs> GlyphsOf(const QFont& font) {
  static std::vector<std::shared_ptr<const AsciiGlyphs>> known;
  for (const auto& g : known)
    if (g->font == font) return g;
  if (known.size() >= 16) known.clear();
  known.push_back(MakeGlyphs(font));
  return known.back();
}

// A text's extent in the glyph tables: its width, and how far its glyphs
// reach above (negative) and below the baseline.
struct TextSpan {
  qreal width = 0;
  qreal top = 0;
  qreal bottom = 0;
};

// Walks text through the glyph tables: each character's table entry and
// place in turn. Nothing when the text is not plain printable ASCII of the
// face, ends in a space (which the line leaves out of its width) or reaches
// beyond the font's line.
template <class Each>
std::optional<TextSpan> WalkText(const AsciiGlyphs& g, const QString& text, Each each) {
  if (!text.isEmpty() && text.back() == QLatin1Char(' ')) return std::nullopt;
  TextSpan span;
  for (const QChar c : text) {
    if (c.unicode() < kFirstChar || c.unicode() > kLastChar) return std::nullopt;
    const size_t k = c.unicode() - kFirstChar;
    if (g.index[k] == 0) return std::nullopt;
    each(k, span.width);
    span.width += g.advance[k];
    span.top = std::min(span.top, g.top[k]);
    span.bottom = std::max(span.bottom, g.bottom[k]);
  }
  // The edit centres a line as high as the font's, or as the text's box
  // where that is higher; only the first is taken here.
  if (qRound(span.bottom - span.top) > g.lineHeight) return std::nullopt;
  return span;
}

// Whether a text of this width fits the edit's line, which then shows it
// from its start: the edit scrolls a text that does not.
bool Fits(qreal width, const QRect& contents) { return qRound(width) + 1 <= contents.width() - 2 * kHorizontalMargin; }

// The top of the edit's text line, centred in its contents: above them
// when the line is higher, as the edit places it.
int LineTop(const AsciiGlyphs& g, const QRect& contents) {
  return contents.y() + (contents.height() - g.lineHeight + 1) / 2;
}

// What the edit's text comes to in the glyph tables: its glyph run, its
// width and whether it can be drawn from them. The run points into buffers
// kept from one text to the next.
class TextRun {
 public:
  // Makes the run of text; not usable when the text is not plain printable
  // ASCII of the face, ends in a space or reaches beyond the font's line.
  void Make(const AsciiGlyphs& g, const QString& text) {
    text_ = text;
    indexes_.clear();
    positions_.clear();
    const std::optional<TextSpan> span = WalkText(g, text, [&](size_t k, qreal x) {
      indexes_.push_back(g.index[k]);
      positions_.emplace_back(x, 0);
    });
    width_ = span ? span->width : 0;
    usable_ = span.has_value();
    run_.setRawFont(g.raw);
    Select(0);
  }

  // Only the glyphs from first on are drawn.
  void Select(size_t first) {
    first = std::min(first, indexes_.size());
    run_.setRawData(indexes_.data() + first, positions_.data() + first, static_cast<int>(indexes_.size() - first));
  }
  // The first glyph whose pixels may reach x or beyond, the run starting
  // at 0.
  size_t FirstReaching(qreal x, int rightReach) const {
    size_t k = 0;
    while (k + 1 < positions_.size() && positions_[k + 1].x() + rightReach < x) ++k;
    return k;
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

class DirectTextPainter;

QHash<const QLineEdit*, DirectTextPainter*>& Painters() {
  static QHash<const QLineEdit*, DirectTextPainter*> painters;
  return painters;
}

class DirectTextPainter : public QObject {
 public:
  explicit DirectTextPainter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    Painters().insert(edit, this);
    edit->installEventFilter(this);
  }
  ~DirectTextPainter() override { Painters().remove(edit_); }

  bool painted = false;

  // The part of the edit that a change of its text to text changes, when
  // the edit shows its present text and will show text directly: from the
  // first character that differs to the end of the longer text's glyphs,
  // as high as the glyphs of both texts reach. Nothing when all of it is to be
  // repainted.
  std::optional<QRect> ChangedArea(const QString& text) {
    if (!primed_ || !edit_->isVisible() || !edit_->updatesEnabled() || !PlainEdit())
      return std::nullopt;
    const QString shown = edit_->text();
    const auto nothing = [](size_t, qreal) {};
    const std::optional<TextSpan> before = WalkText(*glyphs_, shown, nothing);
    const std::optional<TextSpan> after = WalkText(*glyphs_, text, nothing);
    if (!before || !after || !Fits(before->width, primedContents_) || !Fits(after->width, primedContents_))
      return std::nullopt;
    // The glyphs before the first difference stay where they are.
    qsizetype same = 0;
    while (same < shown.size() && same < text.size() && shown[same] == text[same]) ++same;
    qreal x = 0;
    for (qsizetype i = 0; i < same; ++i) x += glyphs_->advance[shown[i].unicode() - kFirstChar];
    const qreal baseline = LineTop(*glyphs_, primedContents_) + glyphs_->ascent;
    QRect area = primedContents_;
    const int textLeft = area.left() + kHorizontalMargin;
    area.setLeft(std::max(area.left(), qFloor(textLeft + x) - glyphs_->leftReach));
    // Right of the longer text's last glyph, the line shows its panel
    // before and after the change alike.
    area.setRight(std::min(area.right(), qCeil(textLeft + std::max(before->width, after->width)) + glyphs_->rightReach));
    // The glyphs' boxes above and below the baseline are those of their
    // pictures' rows.
    area.setTop(std::max(area.top(), qFloor(baseline + std::min(before->top, after->top))));
    area.setBottom(std::min(area.bottom(), qCeil(baseline + std::max(before->bottom, after->bottom))));
    return area;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    switch (event->type()) {
      case QEvent::Paint:
        painted = Paint(static_cast<QPaintEvent*>(event)->rect());
        return painted;
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::LayoutDirectionChange:
      case QEvent::ActionAdded:
      case QEvent::ActionRemoved:
        glyphs_.reset();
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

  // Paints what the edit shows within area (the painter clips to the
  // paint event's region) and returns true, or returns false and leaves
  // it to the edit.
  bool Paint(const QRect& area) {
    // New glyph tables take a new run, whatever the text.
    const bool newGlyphs = !glyphs_;
    if (newGlyphs) glyphs_ = GlyphsOf(edit_->font());
    const QString text = edit_->text();
    if (newGlyphs || run_.Text() != text) run_.Make(*glyphs_, text);
    // Where the panel is of its base colour alone (around the text line),
    // the area a new text changes (SetEditText) is filled with it.
    const QBrush& base = edit_->palette().base();
    const bool onBase = primed_ && baseArea_.contains(area) && base.style() == Qt::SolidPattern;
    QStyle* style = edit_->style();
    QStyleOptionFrame panel;
    QRect contents = primedContents_;
    if (!onBase) {
      panel = PanelOption(style);
      contents =
          style->subElementRect(QStyle::SE_LineEditContents, &panel, edit_).marginsRemoved(edit_->textMargins());
      FindBaseArea(style, panel, contents);
    }
    const bool fits = glyphs_->unshaped && run_.Usable() && Fits(run_.Width(), contents);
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
    if (onBase) {
      p.fillRect(area, base.color());
    } else {
      style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, edit_);
      p.setClipRect(contents);
    }
    const int top = LineTop(*glyphs_, contents);
    const int left = contents.x() + kHorizontalMargin;
    p.setPen(edit_->palette().text().color());
    if (!run_.Text().isEmpty()) {
      // Glyphs that end before the area are left out.
      run_.Select(run_.FirstReaching(area.left() - left, glyphs_->rightReach));
      p.drawGlyphRun(QPointF(left, top + glyphs_->ascent), run_.Run());
      run_.Select(0);
    }
    return true;
  }

  // The part of the text's rectangle where the panel of this state shows
  // its base colour and nothing else (the style's frame and shadows lie
  // around it): looked at in a picture of the panel once for each state,
  // palette and size.
  void FindBaseArea(QStyle* style, const QStyleOptionFrame& panel, const QRect& contents) {
    const std::tuple<int, qint64, QSize, QRect> key{static_cast<int>(panel.state), panel.palette.cacheKey(),
                                                    panel.rect.size(), contents};
    if (baseKey_ && *baseKey_ == key) return;
    baseKey_ = key;
    baseArea_ = QRect();
    const QBrush& base = panel.palette.base();
    if (base.style() != Qt::SolidPattern || !panel.rect.contains(contents)) return;
    QImage picture(panel.rect.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
      QPainter p(&picture);
      QStyleOptionFrame at = panel;
      at.rect.moveTo(0, 0);
      style->drawPrimitive(QStyle::PE_PanelLineEdit, &at, &p, edit_);
    }
    // The rows of contents that are of the base colour from end to end.
    const QRgb colour = base.color().rgba();
    const QRect inside = contents.translated(-panel.rect.topLeft());
    const auto rowIsBase = [&](int y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      return std::all_of(line + inside.left(), line + inside.right() + 1, [&](QRgb c) { return c == colour; });
    };
    int first = inside.top(), last = inside.bottom();
    while (first <= last && !rowIsBase(first)) ++first;
    while (last >= first && !rowIsBase(last)) --last;
    for (int y = first; y <= last; ++y)
      if (!rowIsBase(y)) return;
    if (first <= last)
      baseArea_ = QRect(inside.left(), first, inside.width(), last - first + 1).translated(panel.rect.topLeft());
  }

  QLineEdit* edit_;
  std::shared_ptr<const AsciiGlyphs> glyphs_;
  TextRun run_;
  // The edit painted itself last with a text that fits in this rectangle
  // (drawn from the glyph tables, which are then of an unshaped font).
  bool primed_ = false;
  QRect primedContents_;
  std::optional<bool> plainWidget_;
  std::optional<std::tuple<int, qint64, QSize, QRect>> baseKey_;
  QRect baseArea_;
};

DirectTextPainter* PainterOf(const QLineEdit* edit) { return Painters().value(edit, nullptr); }

}  // namespace

void PaintPlainTextDirectly(QLineEdit* edit) {
  if (edit && !PainterOf(edit)) new DirectTextPainter(edit);
}

bool PaintedTextDirectly(const QLineEdit* edit) {
  const DirectTextPainter* painter = PainterOf(edit);
  return painter && painter->painted;
}

void SetEditText(QLineEdit* edit, const QString& text) {
  DirectTextPainter* painter = PainterOf(edit);
  const std::optional<QRect> area = painter && edit->text() != text ? painter->ChangedArea(text) : std::nullopt;
  if (!area) {
    edit->setText(text);
    return;
  }
  // The edit would repaint all of itself; only the area that changed is.
  // Its updates are held for the call alone: the edit has no children
  // that they would hold too.
  edit->setAttribute(Qt::WA_UpdatesDisabled, true);
  edit->setText(text);
  edit->setAttribute(Qt::WA_UpdatesDisabled, false);
  edit->update(*area);
}

}  // namespace vqd::gui
