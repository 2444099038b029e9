/*
 * Runs a simulated device in the foreground: starts the terminal server and any companion, makes
 * the COMn link, prints the banner, then alternates serving with printing new log lines until a
 * signal sets the stop flag. A failure in the set-up ends it with exit code 1 before anything is
 * served.
 */
#include "tools/sim/pty_command.h"

#include <csignal>
#include <cstdio>

#include "common/core/port_map.h"
#include "tools/sim/port_link.h"
#include "tools/sim/pty_server.h"

namespace vqd::sim {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

bool ValidComName(const std::string& name) { return ComNumber(name) != 0; }

int ServeOnPty(SimDevice& device, const std::string& portName, const std::string& title,
               PtyCompanion* companion) {
  PtyServer server(device);
  std::string error;
  if (!server.Start(error) || (companion && !companion->Start(server, error))) {
    std::fprintf(stderr, "vqd-sim: %s\n", error.c_str());
    return 1;
  }

  // Declared after server, so it is destroyed first: the link is removed before the terminal it
  // points to closes.
  PortLink link;
  if (!portName.empty() && !link.Create(portName, server.SlavePath(), error)) {
    std::fprintf(stderr, "vqd-sim: %s\n", error.c_str());
    return 1;
  }

  std::printf("%s on %s\n", title.c_str(), server.SlavePath().c_str());
  if (!link.Path().empty()) std::printf("Linked as %s (%s)\n", portName.c_str(), link.Path().c_str());
  if (companion && !companion->Banner().empty()) std::printf("%s\n", companion->Banner().c_str());
  std::printf("Press Ctrl+C to stop.\n");
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  size_t logged = 0;
  size_t companionLogged = 0;
  while (!g_stop) {
    // The 100 ms limit bounds how long a stop signal or a new log line waits.
    server.Serve(100, companion ? companion->PolledParts() : std::vector<PolledPart*>{});
    for (const std::string& entry : device.LogSince(logged)) std::printf("%s\n", entry.c_str());
    if (companion) {
      for (const std::string& entry : companion->LogSince(companionLogged)) std::printf("%s\n", entry.c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace vqd::sim
