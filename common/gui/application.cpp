#include "common/gui/application.h"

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
  for (auto& [key, timer] : timers_) timer->stop();
  if (g_backend == this) vqd::GetRealClock().SetTimerBackend(nullptr);
}

void QtTimerBackend::CheckThread(const char* operation) const {
  if (QThread::currentThread() != thread()) vqd::ReportTimerOffGuiThread(operation);
}

void QtTimerBackend::SetTimer(vqd::TimerTarget* target, int id, int64_t periodMs) {
  CheckThread("SetTimer");
  QTimer*& timer = timers_[{target, id}];
  if (!timer) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, target, id] { Tick(target, id); });
  }
  timer->start(static_cast<int>(std::clamp<int64_t>(periodMs, kMinimumPeriodMs, 0x7FFFFFFF)));
}

void QtTimerBackend::Tick(vqd::TimerTarget* target, int id) {
  // A tick queued before a kill does not reach the target.
  if (!timers_.count({target, id})) return;
  if (sleeping_ > 0) {
    held_.insert({target, id});
    return;
  }
  target->OnTimerTick(id);
}

bool QtTimerBackend::Sleep(int64_t ms) {
  if (QThread::currentThread() != thread()) return false;
  WaitInEventLoop([ms](QEventLoop& loop) {
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  });
  return true;
}

std::optional<vqd::WaitOutcome> QtTimerBackend::WaitDescriptor(int fd, vqd::DescriptorEvent event,
                                                               int64_t timeoutMs) {
  if (QThread::currentThread() != thread()) return std::nullopt;
  bool ready = false;
  WaitInEventLoop([&](QEventLoop& loop) {
    auto* notifier = new QSocketNotifier(
        fd, event == vqd::DescriptorEvent::Readable ? QSocketNotifier::Read : QSocketNotifier::Write, &loop);
    connect(notifier, &QSocketNotifier::activated, &loop, [&ready, &loop] {
      ready = true;
      loop.quit();
    });
    QTimer::singleShot(std::chrono::milliseconds(timeoutMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  });
  return ready ? vqd::WaitOutcome::Ready : vqd::WaitOutcome::TimedOut;
}

void QtTimerBackend::HandlePendingEvents() {
  if (QThread::currentThread() == thread()) WaitInEventLoop(nullptr);
}

void QtTimerBackend::WaitInEventLoop(const std::function<void(QEventLoop&)>& end) {
  ++sleeping_;
  {
    QEventLoop loop;
    if (end) {
      end(loop);
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
      loop.processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  }
  if (--sleeping_ == 0 && !held_.empty()) {
    // Missed periods count once, as the platform's timers do.
    for (const auto& [target, id] : held_) {
      QMetaObject::invokeMethod(this, [this, target = target, id = id] { Tick(target, id); }, Qt::QueuedConnection);
    }
    held_.clear();
  }
}

void QtTimerBackend::KillTimer(vqd::TimerTarget* target, int id) {
  CheckThread("KillTimer");
  held_.erase({target, id});
  const auto it = timers_.find({target, id});
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

void QtTimerBackend::KillAllTimers(vqd::TimerTarget* target) {
  CheckThread("KillAllTimers");
  std::vector<int> ids;
  for (const auto& [key, timer] : timers_)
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
