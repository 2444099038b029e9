// The monitor's configuration-file reader on any bytes: a file is either
// refused and the configuration before it stays as it was, or taken with a
// group code for every row and a divisor for every row of the file; the
// window caption is built from any text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "quenor/core/config_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quenor::MonitorConfig before;
  before.configFileName = "before.dat";
  before.rows = {{"Напряжение фазы A (Ua)", "0x0000", "2"}};
  before.divisors = {"1.0000"};
  before.groupCodes = {21};
  quenor::MonitorConfig config = before;
  const quenor::ConfigReadResult r = quenor::ReadMonitorConfig(std::span<const uint8_t>(data, size), "fuzz.dat", config);
  if (r.error != quenor::ConfigReadError::kNone) {
    if (!(config == before) || r.lastField != 0 || quenor::ConfigReadErrorText(r.error).empty()) __builtin_trap();
  } else {
    // The month-and-day row is the only row without a divisor of its own.
    if (config.groupCodes.size() != config.rows.size() || config.rows.size() > config.divisors.size() + 1 ||
        r.lastField < 7 || r.lastField > 25 || config.configFileName != "fuzz.dat") {
      __builtin_trap();
    }
  }
  quenor::CaptionWithConfigFile(std::string_view(reinterpret_cast<const char*>(data), size), config.configFileName);
  return 0;
}
