// The IEC 60870-5-101 side: the FT1.2 frame collector over a byte stream,
// the answer checks, the delay acquisition's answers, and the ASDU parser on
// what a user-data answer holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quenor/core/iec101_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t addressSize = (data[0] & 1) ? 2 : 1;
  quenor::Ft12Collector collector(addressSize);
  for (size_t i = 1; i < size; ++i) {
    if (collector.Push(data[i]) != quenor::Ft12Collector::Result::Pending) collector.Reset();
  }
  const std::vector<uint8_t> answer(data + 1, data + size);
  const quenor::Iec101Answer a = quenor::JudgeIec101Answer(answer, addressSize);
  if (a.userData && a.noData) __builtin_trap();
  quenor::IecParseSetup setup;
  setup.sizes = {static_cast<uint8_t>(data[0] >> 1 & 3), addressSize, static_cast<uint8_t>(data[0] >> 3 & 7)};
  bool acd = false;
  (void)quenor::IsDelayAcknowledgement(answer, addressSize, acd);
  (void)quenor::DelayConfirmationTime(answer, setup.sizes);
  setup.mode = static_cast<quenor::IecPollMode>(data[0] >> 6 & 3);
  setup.group = 2;
  setup.cyclicRowCount = 3;
  setup.rows = {{"Ua (Ua)", "0x0001", "2"}, {"Ub (Ub)", "0x0002", "2"}, {"x", "0x0010", "0"},
                {"Время (tms)", "0x0100", "2"}, {"Время (ty)", "0x0103", "3"}};
  setup.groupCodes = {22, 21};
  quenor::IecReception r;
  quenor::BeginReception(setup, r);
  if (a.userData && a.asduOffset <= answer.size() && a.asduOffset + a.asduLength <= answer.size()) {
    quenor::ParseAsdu(answer.data() + a.asduOffset, a.asduLength, setup, r);
  }
  // The whole input as an ASDU too.
  quenor::ParseAsdu(data + 1, size - 1, setup, r);
  return 0;
}
