// The IEC 60870-5-104 side: APDU reassembly from reads of any length, and
// the ASDU parser on every I-format APDU, as the worker runs them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quenor/core/iec104_apdu.h"
#include "quenor/core/iec_asdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  quenor::IecParseSetup setup;
  setup.sizes = quenor::kIec104Sizes;
  setup.mode = static_cast<quenor::IecPollMode>(data[0] % 3);
  setup.rows = {{"Ua (Ua)", "0x000001", "2"}, {"Ub (Ub)", "0x000002", "2"}, {"f (f)", "0x000180", "2"}};
  quenor::IecReception r;
  quenor::BeginReception(setup, r);
  quenor::ApduReassembler reassembler;
  const size_t chunk = 1 + data[0] / 8;  // reads split the stream anywhere
  std::vector<uint8_t> apdu;
  for (size_t at = 1; at < size; at += chunk) {
    reassembler.Feed(data + at, std::min(chunk, size - at));
    for (;;) {
      const auto result = reassembler.Next(apdu);
      if (result != quenor::ApduReassembler::Result::Apdu) break;
      if (apdu.size() < 6 || apdu.size() > 255) __builtin_trap();
      if (quenor::FormatOf(apdu[2]) == quenor::ApduFormat::I) {
        quenor::ParseAsdu(apdu.data() + 6, apdu.size() - 6, setup, r);
        (void)quenor::SendCountOf(apdu);
      }
    }
  }
  if (reassembler.Buffered() > 5000) __builtin_trap();
  return 0;
}
