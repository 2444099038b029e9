// The shared codecs on bytes of a configuration image or file: the
// line-mode byte, the IEC option bits, the ratio block, the scale records
// with their value coding and texts, and the quantity key of a register
// name must hold for any bytes, of any length.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/core/iec_options.h"
#include "common/core/line_mode_byte.h"
#include "common/core/nominal_preset.h"
#include "common/core/quantity_keys.h"
#include "common/core/ratio_block.h"
#include "common/core/scale_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (size > 0) {
    vqd::EncodeLineMode(vqd::DecodeLineMode(data[0]));
    vqd::ChecksToIecOptions(vqd::IecOptionsToChecks(data[0]));
    vqd::PresetEntry(static_cast<int8_t>(data[0]), size > 1 ? static_cast<int8_t>(data[1]) : 0);
  }
  vqd::ParseRatioBlock(bytes);
  const int records = static_cast<int>(size / vqd::kScaleRecordSize);
  for (int i = -1; i <= records; ++i) {
    const auto record = vqd::ReadScaleRecord(bytes, i);
    if (!record) continue;
    const double value = vqd::CodeToValue(record->scale & 0xFFFF, *record);
    vqd::CodeToText(record->scale & 0xFFFF, *record);
    vqd::ValueToCode(value, bytes, i);
  }
  vqd::QuantityIndex(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
