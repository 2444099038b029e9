// Polling benchmark of the measurement monitor: the main dialog polls the
// simulated transducer (vqd-sim, a process of its own) for a fixed number
// of passes at the minimum poll period, over a pseudo-terminal at 19200
// baud and over MODBUS TCP on loopback, with the program's own timers on
// the Qt event loop. For each run it prints the passes completed, the mean
// period achieved against the one set (and the drift over the run), the
// worst pass, and the CPU seconds this process used per wall second.
//
//   quenor_poll_bench [passes]     (default 150 per run)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/core/port_map.h"
#include "common/gui/application.h"
#include "common/gui/scripted_ui.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/loopback_connector.h"
#include "tests/support/monitor_config.h"
#include "tests/support/net_time.h"

extern char** environ;

namespace {

constexpr double kCpuTarget = 0.02;  // of one core

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// vqd-sim transducer on a pseudo-terminal linked as COM9, with MODBUS TCP
// on a loopback port; its log goes nowhere.
class Simulator {
 public:
  bool Start(uint16_t tcpPort) {
    const std::string port = std::to_string(tcpPort);
    const char* argv[] = {VQD_SIM_PATH, "transducer", "--port", "COM9", "--tcp", port.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int r = posix_spawn(&pid_, VQD_SIM_PATH, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) return false;
    // Ready when its link is there and its TCP port answers.
    for (int i = 0; i < 100; ++i) {
      struct stat st;
      if (lstat((vqd::PortFolder() + "COM9").c_str(), &st) == 0 && vqd::ConnectTcpStream({0x7F000001, tcpPort}, 100))
        return true;
      usleep(50000);
    }
    return false;
  }
  ~Simulator() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

struct RunResult {
  uint64_t passes = 0;
  double setMs = 0;
  double meanMs = 0;
  double driftMs = 0;
  double worstMs = 0;
  double cpuPerWall = 0;
  std::vector<QString> messages;
};

// One run: Start, the given number of passes (or a time-out), Stop.
RunResult Run(int protocol, uint64_t passes) {
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi useUi(&ui);
  CQuenorDlg dlg;
  dlg.Create();
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.baud = "19200";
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

  std::vector<double> times;
  QEventLoop loop;
  dlg.passObserver = [&] {
    times.push_back(WallSeconds());
    if (times.size() > passes) loop.quit();
  };
  QTimer::singleShot(static_cast<int>((passes + 20) * dlg.m_nPollPeriod + 10000), &loop, &QEventLoop::quit);
  dlg.SendCommand(IDC_START, vqd::gui::BN_CLICKED);
  const double cpu0 = CpuSeconds();
  const double wall0 = WallSeconds();
  if (dlg.m_bPolling) loop.exec();
  const double cpu = CpuSeconds() - cpu0;
  const double wall = WallSeconds() - wall0;
  dlg.SendCommand(IDC_STOP, vqd::gui::BN_CLICKED);

  RunResult r;
  r.setMs = dlg.m_nPollPeriod;
  r.cpuPerWall = wall > 0 ? cpu / wall : 0;
  r.messages = ui.Texts();
  // The first pass starts the clock: the periods are those between passes.
  if (times.size() >= 2) {
    r.passes = times.size() - 1;
    const double span = (times.back() - times.front()) * 1000;
    r.meanMs = span / static_cast<double>(r.passes);
    r.driftMs = span - static_cast<double>(r.passes) * r.setMs;
    for (size_t i = 1; i < times.size(); ++i) r.worstMs = std::max(r.worstMs, (times[i] - times[i - 1]) * 1000);
  }
  return r;
}

bool Report(const char* name, const RunResult& r, uint64_t passes) {
  std::printf("%s\n", name);
  std::printf("  passes completed   %llu of %llu\n", static_cast<unsigned long long>(r.passes),
              static_cast<unsigned long long>(passes));
  std::printf("  mean period        %.2f ms (set %.0f ms), drift over the run %+.1f ms\n", r.meanMs, r.setMs, r.driftMs);
  std::printf("  worst pass         %.1f ms\n", r.worstMs);
  std::printf("  CPU                %.4f s per wall second (%.2f%% of one core)\n", r.cpuPerWall, r.cpuPerWall * 100);
  for (const QString& m : r.messages) std::printf("  message: %s\n", m.toUtf8().constData());
  // No drift: the mean period within 1% of the one set.
  const bool ok = r.passes == passes && r.cpuPerWall < kCpuTarget && r.meanMs < r.setMs * 1.01;
  std::printf("  %s\n", ok ? "targets met" : "TARGETS MISSED");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const uint64_t passes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 150;
  vqd::test::TempDir folder;
  setenv("VQD_PORTS", (folder.Path() + "/ports").c_str(), 1);
  setenv("VQD_RECORDS", (folder.Path() + "/records").c_str(), 1);
  mkdir((folder.Path() + "/ports").c_str(), 0755);

  QApplication app(argc, argv);
  vqd::gui::InitApplication(QStringLiteral("Quenor"));

  uint16_t tcpPort = 0;
  const int probe = vqd::test::ListenOnLoopback(tcpPort);
  close(probe);
  Simulator sim;
  if (!sim.Start(tcpPort)) {
    std::fprintf(stderr, "quenor_poll_bench: the simulator did not start (%s)\n", VQD_SIM_PATH);
    return 1;
  }
  vqd::test::LoopbackConnector connector(kModbusTcpPort, tcpPort);
  vqd::ScopedStreamConnector useConnector(&connector);

  const bool rtu = Report("MODBUS RTU, pseudo-terminal, 19200 baud", Run(kPollModbusRtu, passes), passes);
  const bool tcp = Report("MODBUS TCP, loopback", Run(kPollModbusTcp, passes), passes);
  return rtu && tcp ? 0 : 1;
}
