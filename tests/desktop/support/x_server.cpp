#include "tests/desktop/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vqd::test {

namespace {

constexpr int kStartTimeoutMs = 10000;

// Starts a program whose output is dropped and that is ended when this
// process ends. keepFd stays open in it (the display pipe).
pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keepFd) close(fd);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Why a child did not come up: still starting after the time-out, not
// installed, or ended. A child that closed its end of the pipe has ended
// or is about to: it is given a moment to, and reaped.
std::string Failed(pid_t& pid, const std::string& name) {
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 100 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended != pid) return name + " did not come up within 10 s";
  pid = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return name + " is not installed";
  return name + " ended at start-up";
}

}  // namespace

XServer::~XServer() {
  Stop(windowManager_);
  Stop(server_);
}

bool XServer::Start() {
  int fds[2];
  if (pipe(fds) != 0) {
    failure_ = "no pipe for Xvfb";
    return false;
  }
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  fds[1]);
  close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    failure_ = Failed(server_, "Xvfb");
    Stop(server_);
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

bool XServer::StartWindowManager() {
  ::Display* dpy = XOpenDisplay(display_.c_str());
  if (!dpy) {
    failure_ = "cannot connect to " + display_;
    return false;
  }
  setenv("DISPLAY", display_.c_str(), 1);
  windowManager_ = Spawn({"openbox", "--sm-disable"});
  // A window manager that has taken over announces itself on the root
  // window.
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  bool running = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (!running && std::chrono::steady_clock::now() < deadline) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success &&
        items == 1)
      running = true;
    if (data) XFree(data);
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(dpy);
  if (!running) {
    failure_ = Failed(windowManager_, "openbox");
    Stop(windowManager_);
  }
  return running;
}

}  // namespace vqd::test
