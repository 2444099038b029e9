// The register rows of a configuration file, as the poll cycle plans its
// requests over them: any rows (addresses, sizes, names with and without
// quantity keys and time keys) must give requests inside the table, passes
// that end, block lists that end, and answers that decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/core/format.h"
#include "quenor/core/poll_plan.h"
#include "quenor/core/readings.h"

namespace {

using namespace quenor;

const char* const kNames[] = {"(Ua)", "(Ia)", "(f)", "(PFa)", "(Qf)", "Время (tms)", "Время (thm)", "Время (tmd)",
                              "Время (ty)", "", "(Uab)", "no key"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Three bytes a row: the name, the address's low byte (the high byte
  // from the name byte's top bits), the size.
  RowTable rows;
  for (size_t i = 2; i + 2 < size && rows.size() < 300; i += 3) {
    const std::string name = kNames[data[i] % (sizeof kNames / sizeof kNames[0])];
    const unsigned address = (data[i] >> 4) << 8 | data[i + 1];
    rows.push_back({name, vqd::Format("0x%.4X ", address), std::to_string(data[i + 2] % 8)});
  }
  const bool iec = data[0] & 1;
  const uint8_t deviceProtocol = (data[0] & 2) ? 1 : 0;
  std::vector<uint32_t> starts;
  if (data[0] & 4) starts = PlanReadBlockStarts(rows);
  if (data[0] & 8) starts = {1, 2};

  RequestPlan plan;
  plan.cursor = data[1];
  const uint32_t last = LastRegister(rows);
  std::vector<uint8_t> answer;
  // The planner's state is the plan and the block list's cursor, so its
  // requests run into a cycle. Each step is taken until the state comes
  // round for the third time: by then every state of the cycle has been
  // planned and every pass of it decoded from an answer gathered within the
  // cycle; further steps would repeat them. At most 64 steps all the same.
  std::map<std::tuple<uint32_t, uint16_t, size_t, uint32_t>, int> visits;
  // The answer's bytes are all alike: its decoding depends on its length
  // alone, and each length is decoded once.
  std::set<size_t> decoded;
  for (int i = 0; i < 64; ++i) {
    RequestPlan next = plan;
    PlanNextRequest(rows, iec, last, starts, next);
    if (!rows.empty() && next.cursor > rows.size()) std::abort();
    if (!starts.empty() && (starts[0] < 1 || starts[0] >= std::max<size_t>(starts.size(), 2))) std::abort();
    answer.resize(answer.size() + BlockDataBytes(rows, next), 0x5A);
    if (PassComplete(rows, deviceProtocol, next, next)) {
      if (decoded.insert(answer.size()).second) {
        Readings r;
        DecodeAnswer(rows, {}, answer, true, iec, DefaultScaleFactors(), r);
      }
      answer.clear();
    }
    plan = next;
    if (++visits[{plan.start, plan.count, plan.cursor, starts.empty() ? 0 : starts[0]}] == 3) break;
  }
  PresentFlags present = AllPresent();
  MarkContiguousRows(rows, present);
  PreparePresentFlags(rows, data[0] & 16 ? kWiringThreeWire : kWiringFourWire, present);
  uint32_t minimum = 150;
  MinimumPollPeriod(rows.size(), std::to_string(data[1] * 300), data[0] & 32, minimum);
  return 0;
}
