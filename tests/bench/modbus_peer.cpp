// The polling benchmark's independent MODBUS master: libmodbus sends the
// given read-input-registers requests in turn, one at every period, each as
// the raw PDU the monitor sends (function 4, start, count), and takes its
// reply; over RTU on a terminal or over MODBUS TCP on loopback. It runs
// until SIGTERM, then prints the replies received and the requests left
// without a reply (the benchmark takes its CPU from the scheduler).
//
//   modbus_peer rtu PATH BAUD PERIOD_MS START:COUNT...
//   modbus_peer tcp PORT PERIOD_MS START:COUNT...
#include <modbus/modbus.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: modbus_peer rtu PATH BAUD PERIOD_MS START:COUNT...\n"
               "       modbus_peer tcp PORT PERIOD_MS START:COUNT...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string kind = argv[1];
  modbus_t* ctx = nullptr;
  int at = 2;
  if (kind == "rtu" && argc >= 6) {
    ctx = modbus_new_rtu(argv[2], std::atoi(argv[3]), 'N', 8, 1);
    at = 4;
  } else if (kind == "tcp") {
    ctx = modbus_new_tcp("127.0.0.1", std::atoi(argv[2]));
    at = 3;
  } else {
    return Usage();
  }
  const long periodMs = std::atol(argv[at++]);
  std::vector<std::pair<unsigned, unsigned>> requests;
  for (; at < argc; ++at) {
    unsigned start = 0, count = 0;
    if (std::sscanf(argv[at], "%u:%u", &start, &count) != 2) return Usage();
    requests.emplace_back(start, count);
  }
  if (!ctx || requests.empty() || periodMs <= 0) return Usage();
  modbus_set_slave(ctx, 1);
  if (modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "modbus_peer: cannot connect: %s\n", modbus_strerror(errno));
    return 1;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  long replies = 0, missed = 0;
  uint8_t reply[MODBUS_MAX_ADU_LENGTH];
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (size_t i = 0; !g_stop; i = (i + 1) % requests.size()) {
    const auto [reg, count] = requests[i];
    const uint8_t pdu[] = {1, 4, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), static_cast<uint8_t>(count >> 8),
                           static_cast<uint8_t>(count)};
    if (modbus_send_raw_request(ctx, pdu, sizeof pdu) > 0 && modbus_receive_confirmation(ctx, reply) > 0) ++replies;
    else ++missed;
    next.tv_nsec += periodMs * 1000000L;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    while (!g_stop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
    }
  }
  std::printf("replies %ld missed %ld\n", replies, missed);
  modbus_close(ctx);
  modbus_free(ctx);
  return 0;
}
