#include "common/gui/edit_painter.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <array>
#include <functional>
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
  // Adds the glyphs from first on, the run starting at origin.
  void AppendFrom(size_t first, QPointF origin, std::vector<quint32>& indexes, std::vector<QPointF>& positions) const {
    for (size_t k = first; k < indexes_.size(); ++k) {
      indexes.push_back(indexes_[k]);
      positions.push_back(positions_[k] + origin);
    }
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

// Schedules the edit's changed area for the next direct paint of its
// window.
void ScheduleDirectPaint(QLineEdit* edit);

std::function<void(const QLineEdit*, const QRect&)>& DirectPaintObserver() {
  static std::function<void(const QLineEdit*, const QRect&)> observer;
  return observer;
}

QHash<const QObject*, DirectTextPainter*>& Painters() {
  static QHash<const QObject*, DirectTextPainter*> painters;
  return painters;
}

// Holds an edit's updates while it takes a text: its picture is repainted
// where the text changed, not whole. The edit has no children whose updates
// this would hold too.
class HeldUpdates {
 public:
  explicit HeldUpdates(QWidget* w) : w_(w) { w_->setAttribute(Qt::WA_UpdatesDisabled, true); }
  ~HeldUpdates() { w_->setAttribute(Qt::WA_UpdatesDisabled, false); }

 private:
  QWidget* w_;
};

class DirectTextPainter : public QObject {
 public:
  explicit DirectTextPainter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    Painters().insert(edit, this);
    edit->installEventFilter(this);
    // A text set on the edit itself, past SetEditText, replaces one held.
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!announcing_) pending_.reset();
    });
  }
  ~DirectTextPainter() override { Painters().remove(edit_); }

  bool painted = false;

  // The text the edit shows: the one given last, which the edit itself
  // takes only when something other than this painter looks at it.
  QString Shown() const { return pending_ ? *pending_ : edit_->text(); }

  // Gives the edit a new text. Where only part of its line changes and the
  // edit's picture is drawn here, that part is repainted straight on its
  // window (with the other edits changed since, in one go) and the edit
  // takes the text itself only when it is next asked for it (an event to
  // the edit: a click, a key, the focus, a paint of its own, a change of
  // state); meanwhile the edit reports the change as it would, and the
  // layer reads the text from here. Laying out a new text is most of what
  // the edit spends on it, and a reading's text changes at every poll.
  void SetText(const QString& text) {
    if (Shown() == text) return;
    // A hidden edit shows nothing of it until shown, and then paints itself.
    const bool hidden = !edit_->isVisible() && edit_->inputMask().isEmpty();
    const std::optional<QRect> area = hidden ? std::optional<QRect>(QRect()) : ChangedArea(text);
    if (!area || text.size() > edit_->maxLength()) {
      pending_.reset();
      edit_->setText(text);
      return;
    }
    if (QAccessible::isActive()) {
      // An assistive tool reads the edit's own text.
      HeldUpdates held(edit_);
      edit_->setText(text);
    } else {
      pending_ = text;
      announcing_ = true;
      emit edit_->textChanged(text);
      announcing_ = false;
    }
    if (area->isEmpty()) return;
    // An edit with a change to paint is on the list already.
    if (dirty_.isEmpty()) ScheduleDirectPaint(edit_);
    dirty_ |= *area;
  }

  // Hands a text held here to the edit; its picture shows it already.
  void Commit() {
    if (!pending_) return;
    const QString text = *pending_;
    pending_.reset();
    const QSignalBlocker quiet(edit_);
    HeldUpdates held(edit_);
    edit_->setText(text);
  }

  // What a direct paint of the area changed since the last one takes:
  // the area on the window, its base colour, and the glyphs that reach
  // into it, added to glyphs at their places on the window, the edit being
  // at at. Nothing when the area does not lie within the edit's base
  // colour or its text is not drawn here; the edit then repaints it (it is
  // updated). The edit is one that nothing on its window covers.
  struct Change {
    int editLeft;  // on the window
    QRect area;
    QColor base;
    QColor text;
    const QRawFont* font;
    size_t firstGlyph;  // in the glyphs of all changes
    size_t glyphCount;
  };
  std::optional<Change> TakeChange(QPoint at, std::vector<quint32>& indexes, std::vector<QPointF>& positions) {
    const QRect area = dirty_;
    dirty_ = QRect();
    if (area.isEmpty()) return std::nullopt;
    const QPalette& palette = edit_->palette();
    const QBrush& base = palette.base();
    if (glyphs_ && primed_ && baseArea_.contains(area) && base.style() == Qt::SolidPattern && PlainEdit()) {
      const QString text = Shown();
      if (run_.Text() != text) run_.Make(*glyphs_, text);
      if (run_.Usable() && Fits(run_.Width(), primedContents_)) {
        const QPointF origin = at + TextOrigin();
        const size_t first = indexes.size();
        run_.AppendFrom(run_.FirstReaching(area.left() + at.x() - origin.x(), glyphs_->rightReach), origin, indexes,
                        positions);
        painted = true;
        if (DirectPaintObserver()) DirectPaintObserver()(edit_, area);
        return Change{at.x(), area.translated(at), base.color(), palette.text().color(), &glyphs_->raw, first,
                      indexes.size() - first};
      }
    }
    edit_->update(area);
    return std::nullopt;
  }

  // Leaves the changed area to the window's repaint.
  void PaintChangedLater() {
    if (!dirty_.isEmpty()) edit_->update(dirty_);
    dirty_ = QRect();
  }

  // The part of the edit that a change of its text to text changes, when
  // the edit shows its present text and will show text directly: from the
  // first character that differs to the end of the longer text's glyphs,
  // as high as the glyphs of both texts reach. Nothing when all of it is to be
  // repainted.
  std::optional<QRect> ChangedArea(const QString& text) {
    if (!primed_ || !edit_->isVisible() || !edit_->updatesEnabled() || !PlainEdit())
      return std::nullopt;
    const QString shown = Shown();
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
        if (!painted) Commit();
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
    // Whatever else reaches the edit may look at its text. While it is
    // being destroyed it is no longer a line edit.
    if (pending_ && qobject_cast<QLineEdit*>(watched)) Commit();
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
    const QString text = Shown();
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
    DrawGlyphs(p, area);
    return true;
  }

  // Where the text's first glyph stands on the baseline, in the edit.
  QPointF TextOrigin() const {
    return QPointF(primedContents_.x() + kHorizontalMargin, LineTop(*glyphs_, primedContents_) + glyphs_->ascent);
  }

  // Draws the text's glyphs that reach into area.
  void DrawGlyphs(QPainter& p, const QRect& area) {
    if (run_.Text().isEmpty()) return;
    const QPointF origin = TextOrigin();
    p.setPen(edit_->palette().text().color());
    // Glyphs that end before the area are left out.
    run_.Select(run_.FirstReaching(area.left() - origin.x(), glyphs_->rightReach));
    p.drawGlyphRun(origin, run_.Run());
    run_.Select(0);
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
  // A text given and not yet handed to the edit, and whether the edit's
  // change of text is being reported for it.
  std::optional<QString> pending_;
  bool announcing_ = false;
  // What changed since the last direct paint, in the edit.
  QRect dirty_;
};

DirectTextPainter* PainterOf(const QLineEdit* edit) { return Painters().value(edit, nullptr); }

// Whether edits are painted straight into their windows on this platform:
// on X (xcb) and offscreen, where the window's backing store is one image
// kept from paint to paint and the tests compare the result with the
// window's own repaint pixel for pixel. Elsewhere (Wayland, whose buffers
// take turns) the window's repaint paints them.
bool PlatformKeepsPaints() {
  static const bool keeps = QGuiApplication::platformName() == QLatin1String("xcb") ||
                            QGuiApplication::platformName() == QLatin1String("offscreen");
  return keeps;
}

// Paints the changed parts of the edits given new texts since the last
// time, after the events at hand, straight into their windows' backing
// stores, and shows them with one flush per window: the window's repaint
// would send each edit a paint event of its own, which costs more than the
// glyphs it draws. Edits that cannot be painted so are updated as usual.
class DirectFlush : public QObject {
 public:
  static DirectFlush& Instance() {
    static QPointer<DirectFlush> instance;
    if (!instance) instance = new DirectFlush(QCoreApplication::instance());
    return *instance;
  }

  void Schedule(QLineEdit* edit) {
    edits_.emplace_back(edit);
    if (!posted_) {
      posted_ = true;
      // After the events at hand, as the window's own repaint.
      QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }
  }

 protected:
  void customEvent(QEvent*) override {
    posted_ = false;
    std::vector<std::pair<QWidget*, QLineEdit*>> edits;
    for (const QPointer<QLineEdit>& edit : edits_)
      if (edit) edits.emplace_back(edit->window(), edit);
    edits_.clear();
    // The edits of each window in turn, in the order given.
    std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto first = edits.begin(); first != edits.end();) {
      const auto last = std::find_if(first, edits.end(), [&](const auto& e) { return e.first != first->first; });
      std::vector<QLineEdit*> mine;
      for (auto it = first; it != last; ++it) mine.push_back(it->second);
      PaintWindow(first->first, mine);
      first = last;
    }
  }

 private:
  explicit DirectFlush(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("direct paint of edits")); }

  static void PaintWindow(QWidget* window, const std::vector<QLineEdit*>& edits) {
    QWindow* handle = window->windowHandle();
    QBackingStore* store = window->backingStore();
    const bool direct = PlatformKeepsPaints() && handle && store && handle->isExposed() &&
                        handle->devicePixelRatio() == 1 && window->updatesEnabled() && store->size() == window->size();
    if (!direct) {
      for (QLineEdit* edit : edits)
        if (DirectTextPainter* painter = PainterOf(edit)) painter->PaintChangedLater();
      return;
    }
    // The window's children that show, bottom to top.
    std::vector<std::pair<const QObject*, QRect>> stack;
    for (const QObject* o : window->children()) {
      if (!o->isWidgetType()) continue;
      const auto* w = static_cast<const QWidget*>(o);
      if (!w->isWindow() && w->isVisible()) stack.emplace_back(w, w->geometry());
    }
    // Whether the edit, a child of the window, shows all of itself: no
    // child stacked above it covers any of it.
    const auto uncovered = [&](const QLineEdit* edit) {
      const QRect place = edit->geometry();
      if (edit->parentWidget() != window || !window->rect().contains(place)) return false;
      auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& s) { return s.first == edit; });
      if (it == stack.end()) return false;
      return std::none_of(it + 1, stack.end(), [&](const auto& s) { return s.second.intersects(place); });
    };
    // The changes, and the glyphs that reach into each.
    std::vector<DirectTextPainter::Change> changes;
    std::vector<quint32> indexes;
    std::vector<QPointF> positions;
    for (QLineEdit* edit : edits) {
      DirectTextPainter* painter = PainterOf(edit);
      if (!painter) continue;
      if (!uncovered(edit)) {
        painter->PaintChangedLater();
        continue;
      }
      if (auto change = painter->TakeChange(edit->pos(), indexes, positions)) changes.push_back(*change);
    }
    if (changes.empty()) return;
    // What is shown anew: the areas of edits one under the other (the
    // edits of a group, in a column) as one rectangle, which costs the
    // window system and the region less than each of them.
    std::vector<std::pair<int, QRect>> areas;  // by the edit's left
    for (const auto& c : changes) areas.emplace_back(c.editLeft, c.area);
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) {
      return std::pair(a.first, a.second.top()) < std::pair(b.first, b.second.top());
    });
    QRegion shown;
    QRect column;
    int columnLeft = 0;
    for (const auto& [left, area] : areas) {
      if (!column.isNull() && left == columnLeft && area.top() - column.bottom() <= area.height() * 2) {
        column |= area;
        continue;
      }
      if (!column.isNull()) shown += column;
      column = area;
      columnLeft = left;
    }
    shown += column;
    store->beginPaint(shown);
    {
      QPainter p(store->paintDevice());
      for (const auto& c : changes) p.fillRect(c.area, c.base);
      QGlyphRun run;
      for (const auto& c : changes) {
        if (c.glyphCount == 0) continue;
        // The glyphs are drawn within the area alone: the part of a glyph
        // before it is there already.
        p.setClipRect(c.area);
        p.setPen(c.text);
        run.setRawFont(*c.font);
        run.setRawData(indexes.data() + c.firstGlyph, positions.data() + c.firstGlyph, static_cast<int>(c.glyphCount));
        p.drawGlyphRun(QPointF(), run);
      }
    }
    store->endPaint();
    store->flush(shown, handle);
  }

  std::vector<QPointer<QLineEdit>> edits_;
  bool posted_ = false;
};

void ScheduleDirectPaint(QLineEdit* edit) { DirectFlush::Instance().Schedule(edit); }

}  // namespace

void PaintPlainTextDirectly(QLineEdit* edit) {
  if (edit && !PainterOf(edit)) new DirectTextPainter(edit);
}

bool PaintedTextDirectly(const QLineEdit* edit) {
  const DirectTextPainter* painter = PainterOf(edit);
  return painter && painter->painted;
}

void SetEditText(QLineEdit* edit, const QString& text) {
  if (DirectTextPainter* painter = PainterOf(edit)) painter->SetText(text);
  else edit->setText(text);
}

QString EditText(const QLineEdit* edit) {
  const DirectTextPainter* painter = PainterOf(edit);
  return painter ? painter->Shown() : edit->text();
}

std::optional<QString> DirectEditText(const QWidget* control) {
  const DirectTextPainter* painter = Painters().value(control, nullptr);
  return painter ? std::optional<QString>(painter->Shown()) : std::nullopt;
}

DirectPaintWatch::DirectPaintWatch(std::function<void(const QLineEdit*, const QRect&)> observer) {
  DirectPaintObserver() = std::move(observer);
}

DirectPaintWatch::~DirectPaintWatch() { DirectPaintObserver() = nullptr; }

}  // namespace vqd::gui
