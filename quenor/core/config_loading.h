// A configuration file taken over into the monitor's configuration: the
// shown rows with their divisors and interrogation groups, the device
// address, the line, the IEC field sizes, the protocol to poll, the
// nominal values and the IP address. The file is decoded by the format's
// one decoder (mirtal/core/config_file.h); the monitor reads only what it
// needs of it and, where the file ends early, keeps what it had for the
// fields the file does not reach.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "mirtal/core/config_file.h"
#include "quenor/core/monitor_config.h"

namespace quenor {

// The line texts from a line-mode byte: baud rate (empty for an unknown
// code), parity word, data bits, stop bits.
void SetLineTexts(uint8_t lineMode, MonitorConfig& config);

// The nominal voltage and current of a preset index 0..7; false for any
// other index.
bool NominalPair(uint8_t index, double& voltage, double& current);

// Before the year row ("Время (ty)", 2 bytes) of a table without a month
// and day row, the row "Время (tmd)" at the year row's address, which moves
// one address on, with group code 20.
void AddMonthDayRow(RowTable& rows, GroupCodes& groupCodes);

// Takes the fields over, as far as the file goes (fields.lastField).
void ApplyConfigFile(const mirtal::ConfigFileFields& fields, const std::string& fileName, MonitorConfig& config);

// Decodes a file's bytes and takes them over; a file that cannot be right
// (it ends inside its basic part, its rows cannot be) changes nothing and
// gives false with the reason.
bool ReadMonitorConfig(std::span<const uint8_t> bytes, const std::string& fileName, MonitorConfig& config,
                       std::string& error);

}  // namespace quenor
