// Polling benchmark of the measurement monitor, as users run it: the main
// dialog is shown and painted (on an X server of its own, Xvfb, where one is
// installed; otherwise on the offscreen platform) and polls the simulated
// transducer (vqd-sim, a process of its own) at the minimum poll period,
// over a pseudo-terminal at 19200 baud (MODBUS RTU) and over MODBUS TCP on
// loopback, with the program's own timers on the Qt event loop. In the same
// run an independent client, libmodbus in a process of its own
// (modbus_peer), sends the same requests at the same period: to the same
// simulator over TCP, to a second simulator of the same kind over RTU (a
// program holds its terminal alone).
//
// For each run it prints the passes completed, the mean period achieved
// against the one set and the drift over the run, the worst pass, the CPU
// of this process (the monitor) and of the independent client per wall
// second and their ratio, the pixels painted per pass (the paint events'
// areas, summed over the widgets), and the X server's CPU. The CPU of all
// three is taken over the same window: from the end of the first passes
// (the warm-up: first paints, caches filled) to the end of the last, read
// from the scheduler's accounts in nanoseconds. The independent client's
// figure is small (a tenth of a millisecond per request) and moves with
// the load of the machine, so every transport runs several times and the
// targets are judged on the medians.
//
//   quenor_poll_bench [passes] [rtu|tcp] [runs]
//   (default 2000 passes, both transports, 3 runs each)
//
// VQD_BENCH_PLATFORM=offscreen keeps it off the X server.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/core/format.h"
#include "common/core/port_map.h"
#include "common/gui/application.h"
#include "common/gui/scripted_ui.h"
#include "quenor/core/poll_plan.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/desktop/support/x_server.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/loopback_connector.h"
#include "tests/support/monitor_config.h"
#include "tests/support/net_time.h"

extern char** environ;

namespace {

using enum quenor::PollProtocolIndex;
using quenor::kModbusTcpPort;

constexpr double kTcpCpuTarget = 0.01;  // of one core
constexpr double kPeerRatioTarget = 10;
constexpr char kRtuBaud[] = "19200";
// Passes before the CPU window opens.
constexpr uint64_t kWarmUpPasses = 20;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// This process's CPU seconds so far, and the part of them in the kernel.
double CpuSeconds(double* system = nullptr) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  if (system) *system = Seconds(u.ru_stime);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// CPU seconds a process has used so far, all its threads, from the
// scheduler's accounts (nanoseconds); -1 when it cannot be told.
double ProcessCpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  unsigned long long ns = 0;
  bool any = false;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
    unsigned long long onCpu = 0;
    if (f >> onCpu) {
      ns += onCpu;
      any = true;
    }
  }
  closedir(dir);
  return any ? static_cast<double>(ns) / 1e9 : -1;
}

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

void Terminate(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// vqd-sim transducer on a pseudo-terminal linked under the given name,
// with MODBUS TCP on a loopback port when one is given; its log goes
// nowhere.
class Simulator {
 public:
  bool Start(const std::string& portName, uint16_t tcpPort) {
    std::vector<std::string> args = {VQD_SIM_PATH, "transducer", "--port", portName};
    if (tcpPort) args.insert(args.end(), {"--tcp", std::to_string(tcpPort)});
    pid_ = Spawn(args, -1);
    if (pid_ <= 0) return false;
    // Ready when its link is there and its TCP port answers.
    for (int i = 0; i < 100; ++i) {
      struct stat st;
      if (lstat((vqd::PortFolder() + portName).c_str(), &st) == 0 &&
          (!tcpPort || vqd::ConnectTcpStream({0x7F000001, tcpPort}, 100)))
        return true;
      usleep(50000);
    }
    return false;
  }
  ~Simulator() { Terminate(pid_); }

 private:
  pid_t pid_ = -1;
};

// The independent client for one run.
class Peer {
 public:
  bool Start(const std::vector<std::string>& transport, uint32_t periodMs,
             const std::vector<quenor::RequestPlan>& requests) {
    std::vector<std::string> args = {MODBUS_PEER_PATH};
    args.insert(args.end(), transport.begin(), transport.end());
    args.push_back(std::to_string(periodMs));
    for (const quenor::RequestPlan& r : requests) args.push_back(vqd::Format("%u:%u", r.start & 0xFFFF, r.count & 0xFF));
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = Spawn(args, fds[1]);
    close(fds[1]);
    out_ = fds[0];
    return pid_ > 0;
  }
  // Stops it and reads its figures.
  bool Finish(long& replies, long& missed) {
    if (pid_ <= 0) return false;
    kill(pid_, SIGTERM);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return std::sscanf(text.c_str(), "replies %ld missed %ld", &replies, &missed) == 2;
  }
  pid_t Pid() const { return pid_; }
  ~Peer() {
    if (pid_ > 0) {
      close(out_);
      Terminate(pid_);
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Sums the areas that paint events ask the widgets to paint.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (counting && e->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += static_cast<double>(r.width()) * r.height();
    }
    return QObject::eventFilter(o, e);
  }
  bool counting = false;
  double pixels = 0;
};

// With VQD_BENCH_BREAKDOWN=1, where the monitor's main thread spends its
// CPU: the events it handles at the top level of the event loop (the poll
// timer's tick, the window's repaint, ...), by kind, and what it does
// besides them (the event loop's own work, the X connection's events);
// then the process's other threads.
class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    const bool timed = timing && depth_ == 0;
    // The kind is told before the event is handled, which may delete the
    // receiver.
    std::string kind;
    if (timed) {
      kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type()) ?: "event";
      if (event->type() == QEvent::Timer) kind += std::string(" of ") + receiver->metaObject()->className();
      // The layer's own events say what they are for by their receiver's
      // name.
      if (event->type() >= QEvent::User && !receiver->objectName().isEmpty()) kind = receiver->objectName().toStdString();
    }
    const double t0 = timed ? ThreadCpuSeconds() : 0;
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    if (timed) seconds[kind] += ThreadCpuSeconds() - t0;
    return handled;
  }
  static double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

  bool timing = false;
  std::map<std::string, double> seconds;

 private:
  int depth_ = 0;
};

struct Breakdown {
  std::map<std::string, double> events;  // seconds by kind of event
  double mainThread = 0;
  double process = 0;
};

struct Platform {
  std::string description;
  pid_t xServer = -1;
};

struct RunResult {
  uint64_t passes = 0;
  double setMs = 0;
  double meanMs = 0;
  double driftMs = 0;
  double worstMs = 0;
  double cpuPerWall = 0;
  double systemPerWall = 0;
  bool peerOk = false;
  double peerCpuPerWall = 0;
  long peerReplies = 0;
  long peerMissed = 0;
  double pixelsPerPass = 0;
  double xCpuPerWall = -1;
  std::vector<QString> messages;
  Breakdown breakdown;
};

// The requests of one pass, in the order the dialog sends them.
std::vector<quenor::RequestPlan> PassRequests(const quenor::MonitorConfig& config) {
  std::vector<uint32_t> starts;
  const uint32_t last = quenor::LastRegister(config.rows);
  quenor::RequestPlan plan{config.startRegister, 0, 0};
  quenor::PlanNextRequest(config.rows, false, last, starts, plan);
  std::vector<quenor::RequestPlan> out;
  for (;;) {
    out.push_back(plan);
    quenor::RequestPlan next = plan;
    quenor::PlanNextRequest(config.rows, false, last, starts, next);
    if (quenor::PassComplete(config.rows, config.deviceProtocol, plan, next) || out.size() > config.rows.size()) break;
    plan = next;
  }
  return out;
}

// One run: Start, the given number of passes (or a time-out), Stop; the
// independent client polls meanwhile.
RunResult Run(int protocol, uint64_t passes, const std::vector<std::string>& peerTransport, const Platform& platform,
              PaintCounter& painted) {
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi useUi(&ui);
  CQuenorDlg dlg;
  dlg.Create();
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.baud = kRtuBaud;
  config.parity = "НЕТ";
  config.stopBits = "1";
  dlg.m_config = config;
  dlg.ShowLoadedConfig();
  dlg.FinishConfigLoading();
  vqd::test::UserSelect(dlg.m_cbProtocol, protocol);
  if (protocol == kPollModbusTcp) {
    dlg.m_ipAddress->SetAddress(0x7F000001);
  } else {
    dlg.m_port.portName = "COM9";
    dlg.UpdateMinimumPollPeriod();
  }
  // The shortest period the line allows (for TCP the dialog's minimum).
  dlg.m_nPollPeriod = dlg.m_nMinPollPeriod;
  dlg.UpdateData(false);
  dlg.show();
  if (!QTest::qWaitForWindowExposed(&dlg, 5000)) std::fprintf(stderr, "quenor_poll_bench: the window was not exposed\n");
  QTest::qWait(300);

  // What each process has used, at the start and the end of the window.
  struct Accounts {
    bool taken = false;
    double wall = 0, cpu = 0, system = 0, peer = -1, x = -1, mainThread = 0;
  };
  auto* timed = dynamic_cast<TimedApplication*>(QCoreApplication::instance());
  Peer peer;
  const auto take = [&] {
    Accounts a;
    a.taken = true;
    a.wall = WallSeconds();
    a.cpu = CpuSeconds(&a.system);
    a.peer = ProcessCpuSeconds(peer.Pid());
    if (platform.xServer > 0) a.x = ProcessCpuSeconds(platform.xServer);
    a.mainThread = TimedApplication::ThreadCpuSeconds();
    return a;
  };
  Accounts start, end;
  std::vector<double> times;
  QEventLoop loop;
  dlg.passObserver = [&] {
    times.push_back(WallSeconds());
    if (times.size() == kWarmUpPasses) {
      start = take();
      painted.pixels = 0;
      painted.counting = true;
      if (timed) {
        timed->seconds.clear();
        timed->timing = true;
      }
    } else if (times.size() == kWarmUpPasses + passes) {
      end = take();
      painted.counting = false;
      if (timed) timed->timing = false;
      loop.quit();
    }
  };
  const std::vector<quenor::RequestPlan> requests = PassRequests(config);
  QTimer::singleShot(static_cast<int>((passes + kWarmUpPasses + 20) * requests.size() * dlg.m_nPollPeriod + 10000),
                     &loop, &QEventLoop::quit);
  peer.Start(peerTransport, dlg.m_nPollPeriod, requests);
  dlg.SendCommand(IDC_START, vqd::gui::BN_CLICKED);
  if (dlg.m_bPolling) loop.exec();
  if (start.taken && !end.taken) end = take();
  painted.counting = false;
  if (timed) timed->timing = false;
  dlg.SendCommand(IDC_STOP, vqd::gui::BN_CLICKED);

  RunResult r;
  r.peerOk = peer.Finish(r.peerReplies, r.peerMissed);
  r.setMs = static_cast<double>(dlg.m_nPollPeriod * requests.size());
  r.messages = ui.Texts();
  const double wall = end.wall - start.wall;
  if (start.taken && wall > 0) {
    r.cpuPerWall = (end.cpu - start.cpu) / wall;
    r.systemPerWall = (end.system - start.system) / wall;
    if (start.peer >= 0 && end.peer >= 0) r.peerCpuPerWall = (end.peer - start.peer) / wall;
    else r.peerOk = false;
    if (start.x >= 0 && end.x >= 0) r.xCpuPerWall = (end.x - start.x) / wall;
    if (timed) r.breakdown = {timed->seconds, end.mainThread - start.mainThread, end.cpu - start.cpu};
  } else {
    r.peerOk = false;
  }
  // The periods are those between the passes of the window.
  if (times.size() > kWarmUpPasses) {
    const size_t first = kWarmUpPasses - 1;
    r.passes = times.size() - 1 - first;
    const double span = (times.back() - times[first]) * 1000;
    r.meanMs = span / static_cast<double>(r.passes);
    r.driftMs = span - static_cast<double>(r.passes) * r.setMs;
    for (size_t i = first + 1; i < times.size(); ++i) r.worstMs = std::max(r.worstMs, (times[i] - times[i - 1]) * 1000);
    r.pixelsPerPass = painted.pixels / static_cast<double>(r.passes);
  }
  dlg.hide();
  return r;
}

double Ratio(const RunResult& r) { return r.peerOk && r.peerCpuPerWall > 0 ? r.cpuPerWall / r.peerCpuPerWall : 0; }

// One run's figures; false when it lost passes or drifted.
bool Report(const std::string& name, const RunResult& r, uint64_t passes) {
  std::printf("%s\n", name.c_str());
  std::printf("  passes completed   %llu of %llu\n", static_cast<unsigned long long>(r.passes),
              static_cast<unsigned long long>(passes));
  std::printf("  mean period        %.2f ms (set %.0f ms), drift over the run %+.1f ms\n", r.meanMs, r.setMs, r.driftMs);
  std::printf("  worst pass         %.1f ms\n", r.worstMs);
  std::printf("  Quenor CPU         %.5f s per wall second (%.3f%% of one core, %.3f%% in the kernel)\n", r.cpuPerWall,
              r.cpuPerWall * 100, r.systemPerWall * 100);
  if (r.peerOk) {
    std::printf("  libmodbus client   %.5f s per wall second (%.3f%% of one core), %ld replies, %ld missed\n",
                r.peerCpuPerWall, r.peerCpuPerWall * 100, r.peerReplies, r.peerMissed);
    std::printf("  ratio              %.1f x the independent client\n", Ratio(r));
  } else {
    std::printf("  libmodbus client   did not report\n");
  }
  std::printf("  painted            %.0f px per pass\n", r.pixelsPerPass);
  if (r.xCpuPerWall >= 0) std::printf("  X server CPU       %.3f%% of one core\n", r.xCpuPerWall * 100);
  if (!r.breakdown.events.empty() && r.passes > 0) {
    const double perPass = 1e6 / static_cast<double>(r.passes);
    std::printf("  CPU per pass, us:\n");
    double events = 0;
    for (const auto& [kind, seconds] : r.breakdown.events) {
      events += seconds;
      if (seconds * perPass >= 0.5) std::printf("    %-40s %8.1f\n", kind.c_str(), seconds * perPass);
    }
    std::printf("    %-40s %8.1f\n", "main thread besides these events", (r.breakdown.mainThread - events) * perPass);
    std::printf("    %-40s %8.1f\n", "other threads", (r.breakdown.process - r.breakdown.mainThread) * perPass);
  }
  for (const QString& m : r.messages) std::printf("  message: %s\n", m.toUtf8().constData());
  // No drift: not one period lost or gained over the run.
  const bool kept = r.passes == passes && std::fabs(r.driftMs) < r.setMs;
  if (!kept) std::printf("  TARGET MISSED: %s\n", r.passes != passes ? "passes" : "drift");
  std::fflush(stdout);
  return kept;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians over a transport's runs, and its targets: every run without
// drift and, where the CPU counts, the medians under the targets.
bool Summary(const char* name, const std::vector<RunResult>& runs, bool allKept, bool cpuTargets) {
  std::vector<double> cpu, peer, ratio;
  bool peerOk = true;
  for (const RunResult& r : runs) {
    cpu.push_back(r.cpuPerWall);
    peer.push_back(r.peerCpuPerWall);
    ratio.push_back(Ratio(r));
    peerOk = peerOk && r.peerOk;
  }
  std::printf("%s: medians of %zu runs\n", name, runs.size());
  std::printf("  Quenor CPU         %.3f%% of one core\n", Median(cpu) * 100);
  std::printf("  libmodbus client   %.3f%% of one core\n", Median(peer) * 100);
  std::printf("  ratio              %.1f x the independent client\n", Median(ratio));
  std::vector<std::string> missed;
  if (!allKept) missed.push_back("every run's passes without drift");
  if (cpuTargets && Median(cpu) >= kTcpCpuTarget) missed.push_back("CPU under 1% of one core");
  if (cpuTargets && (!peerOk || Median(ratio) >= kPeerRatioTarget)) missed.push_back("under 10 x the independent client");
  if (missed.empty()) {
    std::printf("  targets met\n");
  } else {
    std::printf("  TARGETS MISSED:");
    for (const std::string& m : missed) std::printf(" %s;", m.c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
  return missed.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t passes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000;
  vqd::test::TempDir folder;
  setenv("VQD_PORTS", (folder.Path() + "/ports").c_str(), 1);
  setenv("VQD_RECORDS", (folder.Path() + "/records").c_str(), 1);
  mkdir((folder.Path() + "/ports").c_str(), 0755);

  Platform platform;
  vqd::test::XServer xServer;
  const char* wanted = std::getenv("VQD_BENCH_PLATFORM");
  const bool offscreen = wanted && std::string(wanted) == "offscreen";
  if (!offscreen && xServer.Start()) {
    setenv("DISPLAY", xServer.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    platform.description = "shown on xcb, Xvfb " + xServer.Display();
    platform.xServer = xServer.Pid();
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform.description = "shown on the offscreen platform" + (offscreen ? std::string() : " (" + xServer.Failure() + ")");
  }

  const char* breakdown = std::getenv("VQD_BENCH_BREAKDOWN");
  std::unique_ptr<QApplication> application(breakdown && std::string(breakdown) == "1" ? new TimedApplication(argc, argv)
                                                                                        : new QApplication(argc, argv));
  QApplication& app = *application;
  vqd::gui::InitApplication(QStringLiteral("Quenor"));
  PaintCounter painted;
  app.installEventFilter(&painted);

  uint16_t tcpPort = 0;
  const int probe = vqd::test::ListenOnLoopback(tcpPort);
  close(probe);
  Simulator sim, peerSim;
  if (!sim.Start("COM9", tcpPort) || !peerSim.Start("COM10", 0)) {
    std::fprintf(stderr, "quenor_poll_bench: the simulator did not start (%s)\n", VQD_SIM_PATH);
    return 1;
  }
  vqd::test::LoopbackConnector connector(kModbusTcpPort, tcpPort);
  vqd::ScopedStreamConnector useConnector(&connector);

  const std::string only = argc > 2 ? argv[2] : "";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  std::printf("Window: %s; %llu passes per run after %llu to warm up, %d runs of each transport\n",
              platform.description.c_str(), static_cast<unsigned long long>(passes),
              static_cast<unsigned long long>(kWarmUpPasses), runs);
  const auto transport = [&](const char* name, int protocol, const std::vector<std::string>& peerTransport,
                             bool cpuTargets) {
    std::vector<RunResult> results;
    bool allKept = true;
    for (int i = 1; i <= runs; ++i) {
      results.push_back(Run(protocol, passes, peerTransport, platform, painted));
      allKept = Report(vqd::Format("%s, run %d of %d", name, i, runs), results.back(), passes) && allKept;
    }
    return Summary(name, results, allKept, cpuTargets);
  };
  const bool rtu = only == "tcp" || transport("MODBUS RTU, pseudo-terminal, 19200 baud", kPollModbusRtu,
                                              {"rtu", vqd::ResolvePortPath("COM10"), kRtuBaud}, false);
  const bool tcp =
      only == "rtu" || transport("MODBUS TCP, loopback", kPollModbusTcp, {"tcp", std::to_string(tcpPort)}, true);
  return rtu && tcp ? 0 : 1;
}
