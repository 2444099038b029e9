// A configuration file as the monitor reads it: any bytes must give either
// a refusal that changes nothing or a configuration whose rows, divisors and
// group codes fit together, on a fresh configuration and on one that an
// earlier file left; the poll cycle then plans and decodes over its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "quenor/core/config_loading.h"
#include "quenor/core/poll_plan.h"
#include "quenor/core/readings.h"

namespace {

using namespace quenor;

void Check(const MonitorConfig& c) {
  // One shown row more than the file's at most (the month and day row).
  if (c.rows.size() > mirtal::kMaxFileRows + 1) std::abort();
  if (c.divisors.size() + 1 < c.rows.size()) std::abort();
  if (c.protocol && *c.protocol > 4) std::abort();
  RequestPlan plan;
  std::vector<uint32_t> starts = PlanReadBlockStarts(c.rows);
  std::vector<uint32_t> none;
  for (int i = 0; i < 4; ++i) PlanNextRequest(c.rows, false, LastRegister(c.rows), i % 2 ? starts : none, plan);
  Readings r;
  DecodeAnswer(c.rows, c.divisors, std::vector<uint8_t>(BlockDataBytes(c.rows, plan), 0xA5), true, false, c.scale, r);
  PresentFlags present = c.present;
  PreparePresentFlags(c.rows, c.wiring, present);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::string error;
  MonitorConfig fresh;
  if (ReadMonitorConfig(bytes, "fuzz.dat", fresh, error)) {
    Check(fresh);
    // The same file on top of itself.
    MonitorConfig again = fresh;
    if (!ReadMonitorConfig(bytes, "fuzz.dat", again, error)) std::abort();
    Check(again);
  } else if (error.empty() || fresh.Loaded()) {
    std::abort();
  }
  return 0;
}
