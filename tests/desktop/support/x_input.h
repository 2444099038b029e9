// Input as a user gives it: mouse and keyboard events that the X server
// itself takes in (the XTEST extension) and sends to whichever window it
// routes them to, with the grabs, focus changes and pop-up windows of a
// real desktop. Positions are given on widgets and turned into screen
// coordinates.
#pragma once

#include <QPoint>
#include <QString>

#include <initializer_list>

class QWidget;
typedef struct _XDisplay Display;

namespace vqd::test {

class XInput {
 public:
  // Connects to the display the application runs on.
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // A left click at a point of the widget (its centre by default).
  void Click(const QWidget* w, QPoint at = QPoint(-1, -1));
  void DoubleClick(const QWidget* w, QPoint at = QPoint(-1, -1));
  // Presses and releases a key (an X keysym: XK_Return, XK_period, ...)
  // with the modifier keys held.
  void Key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});
  // Asks for a window to be closed as a window manager does for its close
  // box: the WM_DELETE_WINDOW message of the window manager protocols.
  void RequestClose(const QWidget* window);
  // Types text, one key per character (digits, Latin letters and
  // punctuation of the US keyboard).
  void Type(const QString& text);

  // Lets the application take in what was sent: the server has handled
  // the events and the application's event loop has run for a moment.
  // Every action above ends with it, unless turned off: input given while
  // the program itself runs a nested event loop must not run one more.
  void Settle();
  void SetSettling(bool on) { settling_ = on; }

 private:
  void Button(bool press);
  void MoveTo(const QWidget* w, QPoint at);
  void KeyCode(unsigned long keysym, bool press);

  Display* dpy_ = nullptr;
  bool settling_ = true;
};

}  // namespace vqd::test
