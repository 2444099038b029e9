#include "tools/sim/pty_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/core/port_map.h"
#include "tools/sim/pty_server.h"

namespace vqd::sim {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

bool ValidComName(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

int ServeOnPty(SimDevice& device, const std::string& portName, const std::string& title) {
  PtyServer server(device);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "vqd-sim: %s\n", error.c_str());
    return 1;
  }

  std::string link;
  if (!portName.empty()) {
    std::string folder = PortFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Make the folder (and its parents) if missing.
    for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos)
      mkdir(folder.substr(0, pos).c_str(), 0755);
    link = folder + portName;
    struct stat st;
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "vqd-sim: %s exists and is no link; not replaced\n", link.c_str());
      return 1;
    }
    unlink(link.c_str());
    if (symlink(server.SlavePath().c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "vqd-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
      return 1;
    }
  }

  std::printf("%s on %s\n", title.c_str(), server.SlavePath().c_str());
  if (!link.empty()) std::printf("Linked as %s (%s)\n", portName.c_str(), link.c_str());
  std::printf("Press Ctrl+C to stop.\n");
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  size_t logged = 0;
  while (!g_stop) {
    server.Serve(100);
    const auto& log = device.Log();
    if (logged > log.size()) logged = 0;
    for (; logged < log.size(); ++logged) std::printf("%s\n", log[logged].c_str());
    std::fflush(stdout);
  }
  if (!link.empty()) unlink(link.c_str());
  return 0;
}

}  // namespace vqd::sim
