// An independent MODBUS slave for real-time tests: libmodbus serving a
// register map as slave 1 on a descriptor (a pseudo-terminal's master side,
// or the first connection accepted on a listening socket), on a thread of
// the test, until stopped.
#pragma once

#include <modbus/modbus.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace vqd::test {

class LibmodbusSlave {
 public:
  // Takes both: the context (RTU or TCP) and the register map.
  LibmodbusSlave(modbus_t* ctx, modbus_mapping_t* map) : ctx_(ctx), map_(map) { modbus_set_slave(ctx_, 1); }
  ~LibmodbusSlave() {
    Stop();
    modbus_mapping_free(map_);
    modbus_free(ctx_);
  }
  LibmodbusSlave(const LibmodbusSlave&) = delete;
  LibmodbusSlave& operator=(const LibmodbusSlave&) = delete;

  void Serve(int fd, bool listening = false) {
    thread_ = std::thread([this, fd, listening] {
      int s = fd;
      if (listening) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return;
        s = accept(fd, nullptr, nullptr);
        if (s < 0) return;
        accepted_ = s;
      }
      modbus_set_socket(ctx_, s);
      uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
      while (!stop_) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int n = modbus_receive(ctx_, query);
        if (n > 0) {
          ++requests_;
          modbus_reply(ctx_, query, n, map_);
        } else if (n < 0 && errno != EMBBADCRC) {
          break;
        }
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (accepted_ >= 0) close(accepted_);
    accepted_ = -1;
  }
  modbus_mapping_t* Map() { return map_; }
  int Requests() const { return requests_; }

 private:
  modbus_t* ctx_;
  modbus_mapping_t* map_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  int accepted_ = -1;
  std::thread thread_;
};

}  // namespace vqd::test
