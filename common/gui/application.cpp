#include "common/gui/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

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

}  // namespace

QtTimerBackend::~QtTimerBackend() {
  for (auto& [key, t] : timers_) t.timer->stop();
  if (waiting_ > 0) qApp->removeEventFilter(this);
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
  if (waiting_ > 0) {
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
  BeginWait();
  QEventLoop().processEvents(QEventLoop::ExcludeUserInputEvents);
  EndWait();
}

bool QtTimerBackend::Wait(int64_t ms, const std::function<void(QEventLoop&)>& arm) {
  BeginWait();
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

void QtTimerBackend::BeginWait() {
  if (waiting_++ == 0) qApp->installEventFilter(this);
}

void QtTimerBackend::EndWait() {
  if (--waiting_ == 0) {
    qApp->removeEventFilter(this);
    ReleaseHeld();
  }
}

bool QtTimerBackend::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Timer:
      // A button's delayed click (pressed through the accessibility bus or
      // by its mnemonic) and its auto-repeat run on the button's timer,
      // which fires again once the wait is over.
      if (qobject_cast<QAbstractButton*>(watched)) return true;
      break;
    case QEvent::InputMethod:
      heldInput_.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
      return true;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void QtTimerBackend::ReleaseHeld() {
  for (const auto& [key, generation] : heldTicks_) {
    QMetaObject::invokeMethod(this, [this, key = key, generation = generation] { Tick(key, generation); },
                              Qt::QueuedConnection);
  }
  heldTicks_.clear();
  for (auto& [receiver, event] : heldInput_)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  heldInput_.clear();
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
