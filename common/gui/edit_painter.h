// A lighter way for a read-only line edit to paint a plain text that
// changes often (a reading, a time), with the same pixels as the edit.
//
// A line edit that gets a new text lays it out and, when it paints, sets
// up its style option, measures the text again, positions its cursor and
// draws the text through its layout, all of it once for every new reading.
// For a read-only edit that shows printable ASCII in a font that is not
// shaped (QFont::PreferNoShaping, no letter or word spacing), nothing of
// that changes the picture: the glyphs of such a text are those of its
// characters, one after the other, each advanced by its width. The edit
// then paints its panel through the style as it does itself and draws the
// glyphs straight at the places its own layout would give them.
//
// Anything else is left to the edit: a selection, a text that does not fit
// (the edit scrolls it), other characters, a placeholder, another
// alignment or direction, actions (the clear button among them), a style
// sheet, a scaled screen. The first paint, and the first after a change
// of size, font or style, is the edit's own, so that the positions it
// keeps for the mouse and the cursor are those of the text it shows.
//
// A new text repaints only what changes: SetEditText gives such an edit its
// text and repaints it from the first character that differs to the end
// of the longer text's glyphs, old or new (the glyphs before it stay where
// they were, the same pixels). The edit itself would repaint all of it,
// panel and every glyph, for every new reading. The changed parts of all
// edits given texts in one go (a poll's readings) are painted straight
// into their window after the events at hand and shown together, where a
// repaint of the window would send each edit a paint event of its own.
//
// Laying a new text out is most of what the edit spends on it, and such an
// edit, showing its new text so, takes it itself only when something next
// reaches it (a click, a key, the focus, a paint of its own); until then
// the layer reads it here (EditText) and the edit's change is reported as
// it would be (textChanged).
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QRect;
class QWidget;

namespace vqd::gui {

void PaintPlainTextDirectly(QLineEdit* edit);

// QLineEdit::setText, repainting the part that changes of an edit that
// paints its plain text directly; SetDlgItemText (and with it the data
// exchange) sets the texts of edits with it.
void SetEditText(QLineEdit* edit, const QString& text);

// The edit's text: the one it was given last. The layer reads edits' texts
// with it.
QString EditText(const QLineEdit* edit);

// The text of a control that is an edit painting its text directly, read
// without asking what kind of control it is; nothing for other controls.
std::optional<QString> DirectEditText(const QWidget* control);

// Whether the edit's last paint drew its text directly (tests).
bool PaintedTextDirectly(const QLineEdit* edit);

// Tells observer the area of each edit painted straight into its window,
// in the edit, while it lives (tests and the benchmark; one at a time).
class DirectPaintWatch {
 public:
  explicit DirectPaintWatch(std::function<void(const QLineEdit*, const QRect&)> observer);
  ~DirectPaintWatch();
  DirectPaintWatch(const DirectPaintWatch&) = delete;
  DirectPaintWatch& operator=(const DirectPaintWatch&) = delete;
};

}  // namespace vqd::gui
