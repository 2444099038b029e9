// The configuration file reader on any bytes: decoding, taking the file
// into a configuration with the defaults of whatever it lacks, and writing
// that configuration again must hold for every input; a file that was
// accepted has a row for the list, at most 50 rows and its hidden rows
// last, and is written back into one that is accepted again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mirtal/core/config_file.h"
#include "mirtal/core/config_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const mirtal::ConfigFileDecoding decoded = mirtal::DecodeConfigFile(std::span<const uint8_t>(data, size));
  if (decoded.error != mirtal::ConfigFileError::kNone) {
    mirtal::ConfigFileErrorText(decoded.error);
    return 0;
  }
  const std::vector<mirtal::ConfigFileRow>& rows = decoded.fields.rows;
  if (mirtal::ShownRowCount(rows) == 0 || rows.size() > vqd::kMaxConfigFileRows) __builtin_trap();
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i - 1].hidden != 0 && rows[i].hidden == 0) __builtin_trap();
  }
  mirtal::Configuration config;
  mirtal::LoadConfiguration(decoded.fields, config);
  const std::vector<uint8_t> again = mirtal::EncodeConfigFile(mirtal::StoreConfiguration(config));
  if (mirtal::DecodeConfigFile(again).error != mirtal::ConfigFileError::kNone) __builtin_trap();
  return 0;
}
