/*
 * Drives the application's windows over an X connection separate from Qt's: mouse and key actions
 * are faked through XTEST, while a close request is sent as a client message. Each public action
 * does nothing without a connection; otherwise it ends in Settle, which syncs with the server and,
 * while settling is on, runs the Qt event loop. MoveTo, Button and KeyCode use the connection
 * unchecked, so their callers must test it first.
 */
#include "tests/desktop/support/x_input.h"

// Qt first: the X headers define names (Bool, Status) that Qt's use.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace vqd::test {

namespace {

// Long enough for the event loop to take in what the server sent, short
// enough for tables of many steps.
constexpr int kSettleMs = 40;

}  // namespace

XInput::XInput() : dpy_(XOpenDisplay(nullptr)) {}

XInput::~XInput() {
  if (dpy_) XCloseDisplay(dpy_);
}

void XInput::Settle() {
  if (dpy_) XSync(dpy_, False);
  if (settling_) QTest::qWait(kSettleMs);
}

void XInput::MoveTo(const QWidget* w, QPoint at) {
  // A negative x alone selects the centre; y is not looked at.
  if (at.x() < 0) at = w->rect().center();
  const QPoint global = w->mapToGlobal(at);
  XTestFakeMotionEvent(dpy_, -1, global.x(), global.y(), CurrentTime);
  Settle();
}

void XInput::Button(bool press) { XTestFakeButtonEvent(dpy_, 1, press ? True : False, CurrentTime); }

void XInput::Click(const QWidget* w, QPoint at) {
  if (!dpy_) return;
  MoveTo(w, at);
  Button(true);
  Button(false);
  Settle();
}

void XInput::DoubleClick(const QWidget* w, QPoint at) {
  if (!dpy_) return;
  MoveTo(w, at);
  for (int i = 0; i < 2; ++i) {
    Button(true);
    Button(false);
  }
  Settle();
}

void XInput::KeyCode(unsigned long keysym, bool press) {
  // The member function hides Xlib's type of the same name, hence the ::. A keysym that no key
  // produces gives 0 and is silently dropped.
  const ::KeyCode code = XKeysymToKeycode(dpy_, keysym);
  if (code != 0) XTestFakeKeyEvent(dpy_, code, press ? True : False, CurrentTime);
}

void XInput::Key(unsigned long keysym, std::initializer_list<unsigned long> modifiers) {
  if (!dpy_) return;
  for (unsigned long m : modifiers) KeyCode(m, true);
  KeyCode(keysym, true);
  KeyCode(keysym, false);
  for (auto m = modifiers.end(); m != modifiers.begin();) KeyCode(*--m, false);
  Settle();
}

void XInput::RequestClose(const QWidget* window) {
  if (!dpy_) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(window->window()->winId());
  e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With no event mask the message goes to the client that created the window.
  XSendEvent(dpy_, e.xclient.window, False, NoEventMask, &e);
  Settle();
}

void XInput::Type(const QString& text) {
  if (!dpy_) return;
  for (const QChar c : text) {
    // Latin-1 characters are their own keysyms; those on the shifted
    // level of their key need Shift.
    const unsigned long keysym = c.unicode();
    const ::KeyCode code = XKeysymToKeycode(dpy_, keysym);
    // On a US layout 'A' (0x41) sits on a key whose unshifted keysym is 'a' (0x61), so Shift is
    // held; '7' matches its key and needs none.
    const bool shifted = code != 0 && XkbKeycodeToKeysym(dpy_, code, 0, 0) != keysym;
    if (shifted) KeyCode(XK_Shift_L, true);
    KeyCode(keysym, true);
    KeyCode(keysym, false);
    if (shifted) KeyCode(XK_Shift_L, false);
    XSync(dpy_, False);
  }
  Settle();
}

}  // namespace vqd::test
