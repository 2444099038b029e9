// Readings: a complete answer of the poll cycle cut into one value per
// configured row, optionally divided by the row's divisor, the positive- and
// negative-sequence currents, and the texts the main dialog shows for every
// quantity as a raw code or in physical units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quenor/core/iec_asdu.h"
#include "quenor/core/monitor_config.h"

namespace quenor {

struct Readings {
  // CodeSlots: one code per quantity 0 to 37 (the frequency has its own
  // value). Codes are 16-bit on the wire; a divisor below 1 can make the
  // physical-mode code larger, so the slot is wider.
  std::array<int32_t, kReadingCount> codes{};
  // The whole integer read for f (not cut to 16 bits).
  double frequency = 0;
  // Device time words: milliseconds within the minute; hour (high byte)
  // and minute (low byte).
  uint16_t deviceMs = 0;
  uint16_t deviceHourMinute = 0;
  // Sequence currents, amperes.
  double i1 = 0;
  double i2 = 0;
  // Type identifier of the last IEC ASDU; kTypePrivateSequence before any.
  uint8_t lastAsduType = kTypePrivateSequence;
};

// The value of one row: up to size bytes from offset, most significant
// first, each unsigned, shifted into a 32-bit signed integer; reading stops
// at the end of the answer; size 0 gives 0. Offsets are not limited to the
// first 256 bytes of the answer.
int32_t ExtractValue(uint8_t size, size_t offset, const std::vector<uint8_t>& answer);

// Rounds to the nearest whole number, halves away from zero, negative values
// alike (-1234.5 gives -1235).
int64_t RoundHalfUp(double x);

// The divisor of row k: the number in DivisorList[k]; none (the value stays
// as it is) when the entry is missing, empty, not a number or 0.
bool RowDivisor(const DivisorList& divisors, size_t k, double& divisor);

// Cuts answer (without its two leading bytes) into the rows' values.
// physical: divide by the rows' divisors (16-bit codes are taken as signed
// before they are divided). iecProtocol: the device-time rows neither store
// nor move the offset. Every other row moves the offset by its size, also
// one whose name carries no quantity. Then computes I1 and I2.
void DecodeAnswer(const RowTable& rows, const DivisorList& divisors, const std::vector<uint8_t>& answer,
                  bool physical, bool iecProtocol, const ScaleFactors& scale, Readings& readings);

// I1 and I2 from the three phase current codes scaled to amperes.
void ComputeSequenceCurrents(Readings& readings, const ScaleFactors& scale);

// Clears the codes, the frequency value, I1 and I2.
void ResetReadings(Readings& readings);

// What the main dialog shows.
struct ReadingTexts {
  std::array<std::string, kReadingCount> values;  // per quantity 0..37; [kQf] the frequency
  std::string i1;
  std::string i2;
  // The hidden Qf, "Фаза А", "Фаза B", "Фаза C" and Sl edits: always zero.
  std::array<std::string, 5> hidden;
  std::string deviceTime;  // "hh : mm : ss.ss"; empty when not shown
  std::string asdu;
};

// The frequency value folded into a two-digit number of hertz (50, 500,
// 5000 and 50000 all give 50).
double FoldFrequency(double value);

// Formats the readings: codes as "%.0f"; physical units as "%.3f" of the
// code times its scale factor, the power factors as code / 1000.
// showDeviceTime: the MODBUS protocols show the device time words.
ReadingTexts FormatReadings(const Readings& readings, const ScaleFactors& scale, bool physical,
                            bool showDeviceTime);

// "%.2f" of ms / 1000, never reaching "60.00" within a minute (59 995 ms
// and later are written 59.99).
std::string SecondsText(unsigned ms);
// "%.2d" hour + separator + "%.2d" minute + separator + SecondsText(ms).
std::string DeviceTimeText(int hour, int minute, unsigned ms, const char* separator);

}  // namespace quenor
