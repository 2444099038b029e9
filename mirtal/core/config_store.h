// The configuration file of a configuration and back: what "Сохранить"
// writes from the dialog's configuration and what "Открыть" makes of a
// file, with the defaults a file of an older device lacks.
//
// Writing leaves the extra "Время (tmd)" row out, and for the mapped models
// the 20 template rows, scale records and setpoint pairs that the file does
// not carry. Reading puts those back from DefaultRegisterTable and fills in
// what the file lacks by where it ends:
//
//   file ends                        legacy  extended  ethernet
//   after field 7 (or in 8..16)        1        0      unchanged
//   after field 16 (or in 17..23)      0        0      unchanged
//   after 23, the marker, in 25..29    0        1         0
//   after 29 (TCP port 80), after 30   0        1         1
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "mirtal/core/config_file.h"
#include "mirtal/core/configuration.h"

namespace mirtal {

// Coefficient text that the file carries for a register row: the template
// coefficient per unit of its nominal 5000 (50000 for "Частота") as "%.4f";
// the number itself for registers without scaling; "1.0000" for the time
// rows and, except for the mapped models, the power-factor rows.
std::string FileCoefficientText(std::string_view name, std::string_view templateText, bool mappedModel);
// The inverse, for the name as the file stores it: "%.0f" of the value
// times 5000 (50000 for "Частота"), "%.3f" of the number for registers
// without scaling, empty for the time and power-factor rows.
std::string ShownCoefficientText(std::string_view storedName, std::string_view fileText);

// The setpoint pair of a register that has none of its own: 500 and 5500,
// 49500 and 50500 for a frequency register.
std::pair<uint16_t, uint16_t> DefaultSetpointPair(std::string_view name);

// The file fields of a configuration, with the parts its flags select: a
// legacy device's file ends after field 7, one without the extended
// protocol after field 16, one without Ethernet after field 23.
// One scale record and setpoint pair is written per shown row that is no
// time row, as the reader takes them; records the arrays lack are written
// as zero records and the default setpoints, surplus ones are left out. A
// ratio block shorter than 18 bytes is written with ratio 1 for the ratios
// it lacks.
ConfigFileFields StoreConfiguration(const Configuration& config);

// What reading a file did beyond the values, for the controls.
struct ConfigurationLoad {
  bool iecRead = false;          // fields 8..16: the IEC size combos select their values
  bool asduTypeRead = false;     // field 11: the ASDU-type combo selects it
  bool extendedRead = false;     // fields 17..23
  int ipFieldsRead = 0;          // IP address, mask, gateway read (0..3), for their controls
  bool ethernetRead = false;     // the Ethernet block taken: IP controls enabled
  bool ipControlsOff = false;    // Ethernet block missing or cut: IP controls disabled
};

// Reads the fields of a decoded file into the configuration, which holds
// the dialog's configuration before the file: what the file does not reach
// and no default replaces keeps its value.
ConfigurationLoad LoadConfiguration(const ConfigFileFields& fields, Configuration& config);

}  // namespace mirtal
