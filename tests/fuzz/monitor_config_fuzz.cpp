// A configuration file as the monitor reads it: any bytes must give either
// a refusal that leaves the configuration as it was, or a configuration whose
// rows, divisors and group codes fit together and that takes nothing from
// an earlier file but the settings the user can also choose; the poll cycle then plans and decodes over its
// rows, and the window caption is built from any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "quenor/core/config_reader.h"
#include "quenor/core/poll_plan.h"
#include "quenor/core/readings.h"

namespace {

using namespace quenor;

// A configuration that an earlier file left.
MonitorConfig Earlier() {
  MonitorConfig c;
  c.configFileName = "before.dat";
  c.rows = {{"Напряжение фазы A (Ua)", "0x0000", "2"}};
  c.divisors = {"1.0000"};
  c.groupCodes = {21};
  c.protocol = 4;
  c.ipAddress = 0x0A000001;
  c.nominalVoltage = 380;
  return c;
}

void Check(const MonitorConfig& c, const ConfigReadResult& r) {
  // A group code for every row; a divisor for every row of the file, the
  // month-and-day row the only one without its own.
  if (c.groupCodes.size() != c.rows.size() || c.divisors.size() + 1 < c.rows.size()) std::abort();
  // A row to poll, and no more than a register table has (with the
  // month-and-day row put back).
  if (c.rows.empty() || c.rows.size() > 51) std::abort();
  if (r.lastField < 7 || r.lastField > 25 || c.configFileName != "fuzz.dat") std::abort();
  if (c.protocol && *c.protocol > 4) std::abort();
  RequestPlan plan;
  std::vector<uint32_t> starts = PlanReadBlockStarts(c.rows);
  std::vector<uint32_t> none;
  for (int i = 0; i < 4; ++i) PlanNextRequest(c.rows, false, LastRegister(c.rows), i % 2 ? starts : none, plan);
  Readings readings;
  DecodeAnswer(c.rows, c.divisors, std::vector<uint8_t>(BlockDataBytes(c.rows, plan), 0xA5), true, false, c.scale,
               readings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  MonitorConfig fresh;
  const ConfigReadResult r = ReadMonitorConfig(bytes, "fuzz.dat", fresh);
  MonitorConfig onEarlier = Earlier();
  const ConfigReadResult again = ReadMonitorConfig(bytes, "fuzz.dat", onEarlier);
  if (r.error != again.error || r.lastField != again.lastField) std::abort();
  if (r.error != ConfigReadError::kNone) {
    if (!(fresh == MonitorConfig{}) || !(onEarlier == Earlier()) || r.lastField != 0 ||
        ConfigReadErrorText(r.error).empty()) {
      std::abort();
    }
  } else {
    // Apart from the user's settings, the earlier file leaves nothing.
    MonitorConfig a = onEarlier;
    MonitorConfig b = fresh;
    CarryUserSettings(MonitorConfig{}, a);
    CarryUserSettings(MonitorConfig{}, b);
    if (!(a == b)) std::abort();
    Check(fresh, r);
  }
  CaptionWithConfigFile(std::string_view(reinterpret_cast<const char*>(data), size), fresh.configFileName);
  return 0;
}
