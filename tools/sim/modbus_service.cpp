/*
 * Turns command-line options into a MODBUS slave and serves it on a pseudo-terminal and, if a port
 * was given, over TCP. ParseModbusOption() fills ModbusOptions one option per call, and the
 * constructor takes its settings from there. Start() must come before Serve(), as it creates the
 * TCP server that Serve() drives. Both transports use the same slave, so they share its registers,
 * fault settings and log.
 */
#include "tools/sim/modbus_service.h"

#include <string_view>

#include "common/core/format.h"
#include "common/core/serial_link.h"

namespace vqd::sim {

namespace {

// Accepts digits only, so an empty text, a sign or a blank is refused. The value is written even
// when it is out of range; use it only after a true result.
bool ReadNumber(const char* text, long long low, long long high, long long& value) {
  std::string_view t(text);
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  value = ParseLeadingInt(t);
  return value >= low && value <= high;
}

}  // namespace

const char* ModbusUsage() {
  return "  MODBUS slave (RTU or ASCII on the terminal, as the request comes):\n"
         "  --address N       slave address (default 1)\n"
         "  --model N         register map of this model's table (default 4991)\n"
         "  --line MODE       listen only at this line mode, e.g. 9600,N,8,1\n"
         "  --tcp PORT        also serve MODBUS TCP on 127.0.0.1:PORT\n"
         "  --delay MS        answer this late (default 5)\n"
         "  --exception CODE  answer every read with this exception\n"
         "  --silent-every N  leave every N-th request unanswered\n"
         "  --split N         send every reply in N pieces, --gap MS apart (default 40)\n"
         "  --bad-checksum    send replies with a wrong CRC or LRC\n"
         "  --refuse-clock    refuse clock writes (exception 4)\n";
}

// Handles the option at argv[i] and leaves i on the last argument used, so the caller's loop still
// has to step past it. False covers an unknown option as well as a missing or bad value.
bool ParseModbusOption(int argc, char** argv, int& i, ModbusOptions& options) {
  const std::string_view a = argv[i];
  ModbusSlaveConfig& c = options.slave;
  if (a == "--bad-checksum") {
    c.badChecksum = true;
    return true;
  }
  if (a == "--refuse-clock") {
    c.refuseClock = true;
    return true;
  }
  static constexpr std::string_view kWithValue[] = {"--address", "--model", "--line",         "--tcp",
                                                    "--delay",   "--exception", "--silent-every", "--split",
                                                    "--gap"};
  bool known = false;
  for (std::string_view k : kWithValue) known = known || a == k;
  // Checked before i moves, so that an option unknown here leaves i in place.
  if (!known || i + 1 >= argc) return false;
  const char* value = argv[++i];
  long long n = 0;
  if (a == "--line") {
    LineMode mode;
    if (!ParseModeText(value, mode)) return false;
    c.line = mode;
    return true;
  }
  if (a == "--address") {
    if (!ReadNumber(value, 1, 247, n)) return false;
    c.address = static_cast<uint8_t>(n);
  } else if (a == "--model") {
    if (!ReadNumber(value, 0, 9999, n)) return false;
    c.map = BuiltInRegisterMap(static_cast<unsigned>(n));
    // An empty map means there is no table for this model number, which makes the option invalid.
    if (c.map.empty()) return false;
  } else if (a == "--tcp") {
    // Zero is not accepted, because a tcpPort of 0 stands for no TCP at all.
    if (!ReadNumber(value, 1, 65535, n)) return false;
    options.tcpPort = static_cast<uint16_t>(n);
  } else if (a == "--delay") {
    if (!ReadNumber(value, 0, 60000, n)) return false;
    c.answerDelayMs = static_cast<int>(n);
  } else if (a == "--exception") {
    if (!ReadNumber(value, 1, 255, n)) return false;
    c.exceptionCode = static_cast<uint8_t>(n);
  } else if (a == "--silent-every") {
    if (!ReadNumber(value, 1, 1000000, n)) return false;
    c.silentEvery = static_cast<int>(n);
  } else if (a == "--split") {
    if (!ReadNumber(value, 1, 64, n)) return false;
    c.splitParts = static_cast<int>(n);
  } else {  // --gap
    if (!ReadNumber(value, 0, 60000, n)) return false;
    c.splitGapMs = static_cast<int>(n);
  }
  return true;
}

ModbusService::ModbusService(const ModbusOptions& options) : options_(options), slave_(options.slave) {}

// The terminal side is attached first and needs no port; without one this succeeds and tcp_ stays
// null. Otherwise the result and the error text are those of the TCP server.
bool ModbusService::Start(PtyServer& pty, std::string& error) {
  pty.AddDevice(slave_);
  if (options_.tcpPort == 0) return true;
  tcp_ = std::make_unique<ModbusTcpServer>(slave_);
  return tcp_->Start(options_.tcpPort, error);
}

// Without TCP this returns at once instead of waiting for timeoutMs, so a caller's loop can't rely
// on it for pacing.
void ModbusService::Serve(int timeoutMs) {
  if (tcp_) tcp_->Serve(timeoutMs);
}

std::string ModbusService::Banner() const {
  if (!ServesTcp()) return {};
  return "MODBUS TCP on 127.0.0.1:" + std::to_string(TcpPort());
}

std::vector<std::string> ModbusService::LogSince(size_t& next) const {
  std::vector<std::string> lines = slave_.LogSince(next);
  // The prefix goes on the returned copies only, telling these lines apart from those of other
  // simulated devices.
  for (std::string& line : lines) line = "MODBUS: " + line;
  return lines;
}

}  // namespace vqd::sim
