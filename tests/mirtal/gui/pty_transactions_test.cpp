// In real time: Mirtal reads and writes a transducer served by the vqd-sim
// command on a pseudo-terminal, reached by a COMn name in the port folder,
// and leaves the port free afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/core/serial_link.h"
#include "common/gui/application.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/support/gui_test_util.h"

namespace {

using namespace vqd::gui;

// The vqd-sim command, started with its arguments, its output collected.
// Stopped (SIGTERM to its own process id) at the end.
class SimCommand {
 public:
  ~SimCommand() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }

  bool Start(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      static char command[] = VQD_SIM_COMMAND;
      argv.push_back(command);
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(command, argv.data());
      _exit(127);
    }
    close(out[1]);
    fd_ = out[0];
    reader_ = std::thread([this] {
      char buf[512];
      ssize_t n;
      while ((n = read(fd_, buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
      }
    });
    // Ready once it has told where it serves.
    return QTest::qWaitFor([this] { return Output().find("Press Ctrl+C") != std::string::npos; }, 10000);
  }

  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

class PtyTransactions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start({"transducer", "--port", "COM9", "--password", "pass1"})) << sim.Output();
    dlg = std::make_unique<CMirtalDlg>();
    dlg->Create();
    dlg->m_strPort = "COM9";
  }
  void TearDown() override { dlg.reset(); }

  // Clicks a button and lets the event loop run until the transaction
  // has ended.
  bool Run(int id) {
    dlg->SendCommand(id, BN_CLICKED);
    QtTimerBackend* timers = ApplicationTimers();
    return QTest::qWaitFor(
        [&] { return !timers->Running(dlg.get(), 1) && !timers->Running(dlg.get(), 2) && !dlg->m_port.IsOpen(); },
        20000);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const MessageRecord& m : ui.messages) texts.push_back(m.text.toStdString());
    return texts;
  }

  vqd::test::TempDir home;
  vqd::test::ScopedEnv env{"XDG_CONFIG_HOME", home.Path()};
  vqd::test::TempDir ports;
  vqd::test::ScopedEnv portFolder{"VQD_PORTS", ports.Path()};
  ScriptedUi ui;
  ScopedUi scope{&ui};
  SimCommand sim;
  std::unique_ptr<CMirtalDlg> dlg;
};

TEST_F(PtyTransactions, ReadAndWriteWithPasswordThenThePortIsFree) {
  dlg->m_nModel = 4991;  // as after an earlier read: straight to the image
  ASSERT_TRUE(Run(IDC_READ));
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(dlg->Registers.list.size(), 33u);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_MODEL_LABEL).toStdString(), "VQD499-11");

  dlg->Button(IDC_THREE_WIRE)->click();
  ui.onModal = [](Dialog& d) {
    d.SetDlgItemText(1004, "pass1");
    d.SendCommand(IDOK, BN_CLICKED);
    return d.result();
  };
  ASSERT_TRUE(Run(IDC_WRITE));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Запись данных прошла успешно"});
  EXPECT_EQ(ui.modals.size(), 1u);

  // Nothing holds the port any more.
  vqd::SerialLink other;
  EXPECT_EQ(other.Open("COM9"), 1);
  // The simulator logged the write, and no password; nor an error where
  // there was none: the wake-up pulses and the service frames are not
  // taken for MODBUS requests.
  const std::string log = sim.Output();
  EXPECT_NE(log.find("write: configuration"), std::string::npos) << log;
  EXPECT_EQ(log.find("pass1"), std::string::npos);
  EXPECT_EQ(log.find("bad CRC"), std::string::npos) << log;
  EXPECT_EQ(log.find("not simulated"), std::string::npos) << log;
}

}  // namespace
