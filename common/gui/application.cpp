#include "common/gui/application.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <clocale>
#include <vector>

#include "common/gui/style.h"
#include "common/gui/ui_seam.h"

namespace vqd::gui {

namespace {

QPointer<QtTimerBackend> g_backend;

std::map<int, QIcon>& Icons() {
  static std::map<int, QIcon> icons;
  return icons;
}

// The platform's shortest timer period.
constexpr int64_t kMinimumPeriodMs = 10;

// A held item's turn to be delivered, and a nudge that makes the event loop
// look at the window system's queue again.
const QEvent::Type kDeliverHeld = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// The top-level widget that receives what is sent to w: w's window, or the
// widget of a window of the window system.
QWidget* WindowOf(QObject* o) {
  if (auto* w = qobject_cast<QWidget*>(o)) return w->window();
  if (o && o->isWindowType()) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (static_cast<QObject*>(top->windowHandle()) == o) return top;
  }
  return nullptr;
}

// Whether a modal box or dialog other than w's own window blocks it.
bool BlockedByModal(QObject* o) {
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* window = WindowOf(o);
  return modal && window && modal != window;
}

}  // namespace

// A held item on its way to the receiver, in the order it was held.
class HeldDelivery : public QEvent {
 public:
  explicit HeldDelivery(QtTimerBackend::Held held) : QEvent(kDeliverHeld), held(std::move(held)) {}
  QtTimerBackend::Held held;
};

QtTimerBackend::~QtTimerBackend() {
  for (auto& [key, t] : timers_) t.timer->stop();
  if (waiting_ > 0 || takingInAt_ >= 0) qApp->removeEventFilter(this);
  if (g_backend == this) vqd::GetRealClock().SetTimerBackend(nullptr);
}

void QtTimerBackend::CheckThread(const char* operation) const {
  if (QThread::currentThread() != thread()) vqd::ReportTimerOffGuiThread(operation);
}

void QtTimerBackend::SetTimer(vqd::TimerTarget* target, int id, int64_t periodMs) {
  CheckThread("SetTimer");
  const Key key{target, id};
  Timer& t = timers_[key];
  if (!t.timer) {
    t.timer = new QTimer(this);
    t.timer->setTimerType(Qt::PreciseTimer);
    connect(t.timer, &QTimer::timeout, this, [this, key] {
      if (const auto it = timers_.find(key); it != timers_.end()) Tick(key, it->second.generation);
    });
  }
  t.generation = ++generation_;
  heldTicks_.erase(key);
  t.timer->start(static_cast<int>(std::clamp<int64_t>(periodMs, kMinimumPeriodMs, 0x7FFFFFFF)));
}

void QtTimerBackend::Tick(Key key, uint64_t generation) {
  // A tick of a run that was killed or restarted since does not reach the
  // target.
  const auto it = timers_.find(key);
  if (it == timers_.end() || it->second.generation != generation) return;
  if (Holding()) {
    heldTicks_[key] = generation;
    return;
  }
  key.first->OnTimerTick(key.second);
}

bool QtTimerBackend::Sleep(int64_t ms) {
  if (QThread::currentThread() != thread()) return false;
  Wait(ms);
  return true;
}

std::optional<vqd::WaitOutcome> QtTimerBackend::WaitDescriptor(int fd, vqd::DescriptorEvent event,
                                                               int64_t timeoutMs) {
  if (QThread::currentThread() != thread()) return std::nullopt;
  const bool ready = Wait(timeoutMs, [fd, event](QEventLoop& loop) {
    auto* notifier = new QSocketNotifier(
        fd, event == vqd::DescriptorEvent::Readable ? QSocketNotifier::Read : QSocketNotifier::Write, &loop);
    connect(notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  });
  return ready ? vqd::WaitOutcome::Ready : vqd::WaitOutcome::TimedOut;
}

void QtTimerBackend::HandlePendingEvents() {
  if (QThread::currentThread() != thread()) return;
  BeginWait(LoopLevel());
  QEventLoop().processEvents(QEventLoop::ExcludeUserInputEvents);
  EndWait();
}

bool QtTimerBackend::Wait(int64_t ms, const std::function<void(QEventLoop&)>& arm) {
  BeginWait(LoopLevel() + 1);
  bool timeUp = false;
  {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
      timeUp = true;
      loop.quit();
    });
    deadline.start(std::chrono::milliseconds(std::max<int64_t>(ms, 0)));
    if (arm) arm(loop);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  EndWait();
  return !timeUp;
}

bool QtTimerBackend::Holding() const {
  if (holdLevels_.empty() && takingInAt_ < 0) return false;
  if (QThread::currentThread() != thread()) return false;
  const int level = LoopLevel();
  return (!holdLevels_.empty() && level == holdLevels_.back()) || level == takingInAt_;
}

void QtTimerBackend::BeginWait(int holdLevel) {
  if (waiting_++ == 0) {
    qApp->installEventFilter(this);
    // What this wait holds goes once the handler that runs it has returned
    // to the loop that called it.
    const int handlerLevel = LoopLevel();
    releaseLevel_ = waited_ || !held_.empty() ? std::min(releaseLevel_, handlerLevel) : handlerLevel;
    if (!watchingLoop_) {
      if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread())) {
        connect(loop, &QAbstractEventDispatcher::awake, this, &QtTimerBackend::ReleaseWhenDue, Qt::DirectConnection);
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &QtTimerBackend::ReleaseWhenDue,
                Qt::DirectConnection);
        watchingLoop_ = true;
      }
    }
  }
  holdLevels_.push_back(holdLevel);
}

void QtTimerBackend::EndWait() {
  holdLevels_.pop_back();
  if (--waiting_ == 0) {
    qApp->removeEventFilter(this);
    waited_ = true;
  }
}

bool QtTimerBackend::HoldCall(QObject* receiver, std::function<void()> call) {
  if (!Holding()) return false;
  Hold({receiver, nullptr, std::move(call), false});
  return true;
}

void QtTimerBackend::Hold(Held held) {
  held_.push_back(std::move(held));
  waited_ = true;
}

bool QtTimerBackend::eventFilter(QObject* watched, QEvent* event) {
  if (!Holding()) return QObject::eventFilter(watched, event);
  const bool takingIn = takingInAt_ >= 0;
  switch (event->type()) {
    case QEvent::Timer:
      // A button's delayed click (pressed through the accessibility bus or
      // by its mnemonic) and its auto-repeat run on the button's timer,
      // which fires again once the wait is over.
      if (qobject_cast<QAbstractButton*>(watched)) return true;
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::FocusAboutToChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::InputMethod:
      Hold({watched, std::unique_ptr<QEvent>(event->clone()), nullptr, false});
      return true;
    case QEvent::Close:
      // The window system's request (the close box, a window menu): what
      // the program closes itself goes to the widget, not to its window.
      if (!watched->isWindowType()) break;
      Hold({watched, std::unique_ptr<QEvent>(event->clone()), nullptr, true});
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (!takingIn || !watched->isWindowType()) break;
      Hold({watched, std::unique_ptr<QEvent>(event->clone()), nullptr, true});
      return true;
    case QEvent::Shortcut:
      if (!takingIn) break;
      Hold({watched, std::unique_ptr<QEvent>(event->clone()), nullptr, true});
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // The box about to open would refuse them for the windows it blocks.
      if (takingIn && watched->isWindowType()) return true;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void QtTimerBackend::TakeInputLeftByWaits() {
  if (!waited_ || waiting_ > 0 || takingInAt_ >= 0 || QThread::currentThread() != thread()) return;
  takingInAt_ = LoopLevel();
  qApp->installEventFilter(this);
  // The window system's queue is looked at when something wakes the loop.
  for (int pass = 0; pass < 2; ++pass) {
    QCoreApplication::postEvent(this, new QEvent(kWake));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  qApp->removeEventFilter(this);
  takingInAt_ = -1;
}

void QtTimerBackend::ReleaseWhenDue() {
  if (ticksDue_) {
    ticksDue_ = false;
    for (const auto& [key, generation] : heldTicks_) {
      QMetaObject::invokeMethod(this, [this, key = key, generation = generation] { Tick(key, generation); },
                                Qt::QueuedConnection);
    }
    heldTicks_.clear();
  }
  if (!waited_ || waiting_ > 0 || takingInAt_ >= 0 || LoopLevel() > releaseLevel_) return;
  Release();
}

void QtTimerBackend::Release() {
  waited_ = false;
  // Ahead of what was posted since, as it came before.
  for (Held& held : held_) QCoreApplication::postEvent(this, new HeldDelivery(std::move(held)), Qt::HighEventPriority);
  held_.clear();
  // The input that the waits left in the window system's queue is taken
  // in at the pass that handles this nudge; the held ticks go after it, so
  // that a timer whose handler waits most of its period does not keep the
  // user's input (a close) out for good.
  ticksAfterWake_ = !heldTicks_.empty();
  QCoreApplication::postEvent(this, new QEvent(kWake));
}

bool QtTimerBackend::event(QEvent* event) {
  if (event->type() == kDeliverHeld) {
    Deliver(static_cast<HeldDelivery*>(event)->held);
    return true;
  }
  if (event->type() == kWake) {
    if (ticksAfterWake_) ticksDue_ = true;
    ticksAfterWake_ = false;
    return true;
  }
  return QObject::event(event);
}

void QtTimerBackend::Deliver(Held& held) {
  if (!held.receiver) return;
  if (Holding()) {
    Hold(std::move(held));
    return;
  }
  if (held.input && BlockedByModal(held.receiver)) {
    // Once the box's loop has ended.
    releaseLevel_ = waited_ ? std::min(releaseLevel_, LoopLevel() - 1) : LoopLevel() - 1;
    Hold(std::move(held));
    return;
  }
  if (held.call) held.call();
  else QCoreApplication::sendEvent(held.receiver, held.event.get());
}

void QtTimerBackend::KillTimer(vqd::TimerTarget* target, int id) {
  CheckThread("KillTimer");
  const Key key{target, id};
  heldTicks_.erase(key);
  const auto it = timers_.find(key);
  if (it == timers_.end()) return;
  it->second.timer->stop();
  it->second.timer->deleteLater();
  timers_.erase(it);
}

void QtTimerBackend::KillAllTimers(vqd::TimerTarget* target) {
  CheckThread("KillAllTimers");
  std::vector<int> ids;
  for (const auto& [key, t] : timers_)
    if (key.first == target) ids.push_back(key.second);
  for (int id : ids) KillTimer(target, id);
}

void InitApplication(const QString& programName) {
  if (!g_backend) {
    g_backend = new QtTimerBackend(qApp);
    vqd::GetRealClock().SetTimerBackend(g_backend);
  }
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  QApplication::setQuitOnLastWindowClosed(false);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(new ProgramStyle(fusion));
  if (!programName.isEmpty()) SetProgramName(programName);
}

QtTimerBackend* ApplicationTimers() { return g_backend; }

void RegisterIcon(int id, const QIcon& icon) { Icons()[id] = icon; }

QIcon LoadIcon(int id) {
  const auto it = Icons().find(id);
  return it == Icons().end() ? QIcon() : it->second;
}

}  // namespace vqd::gui
