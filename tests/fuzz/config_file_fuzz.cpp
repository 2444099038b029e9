// The configuration file reader on any bytes: decoding, taking the file
// into a configuration with the defaults of whatever it lacks, and writing
// that configuration again must hold for every input; a file that was
// accepted is written back into one that is accepted again.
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
  mirtal::Configuration config;
  mirtal::LoadConfiguration(decoded.fields, config);
  const std::vector<uint8_t> again = mirtal::EncodeConfigFile(mirtal::StoreConfiguration(config));
  if (mirtal::DecodeConfigFile(again).error != mirtal::ConfigFileError::kNone) __builtin_trap();
  return 0;
}
