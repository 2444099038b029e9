// Test main of the interaction tests: an X server of this test program's
// own (Xvfb), with a window manager when asked (--window-manager=openbox),
// and one QApplication on Qt's X11 platform set up as the programs set
// theirs up. Where no X server can start, every test is skipped with a
// message that says why.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/gui/application.h"
#include "tests/desktop/support/x_server.h"

// Qt's X11 platform talks to the session bus through libdbus, which keeps
// a buffer for the whole run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

class NoXServer : public testing::Environment {
 public:
  explicit NoXServer(std::string why) : why_(std::move(why)) {}
  void SetUp() override { GTEST_SKIP() << "No X server could start (" << why_ << "): the desktop tests are skipped"; }

 private:
  std::string why_;
};

bool HasArgument(int argc, char** argv, const char* argument) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], argument) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (HasArgument(argc, argv, "--gtest_list_tests")) return RUN_ALL_TESTS();

  vqd::test::XServer server;
  std::string failure;
  if (!server.Start()) {
    failure = server.Failure();
  } else {
    if (HasArgument(argc, argv, "--window-manager=openbox") && !server.StartWindowManager())
      failure = server.Failure();
  }
  if (!failure.empty()) {
    testing::AddGlobalTestEnvironment(new NoXServer(failure));
    return RUN_ALL_TESTS();
  }
  setenv("DISPLAY", server.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  vqd::gui::InitApplication();
  return RUN_ALL_TESTS();
}
