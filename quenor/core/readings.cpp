/*
 * Turns the bytes of a poll answer into numbers and the numbers into display text. DecodeAnswer
 * walks the configured rows in order, fills a Readings that the caller keeps between answers, and
 * derives the sequence currents last, from the phase codes just stored. FormatReadings only reads
 * that struct, so it comes after decoding and needs the same physical flag, which the struct does
 * not record. A code without a row keeps its earlier value until ResetReadings clears it.
 */
#include "quenor/core/readings.h"

#include <cmath>

#include "common/core/format.h"

namespace quenor {

namespace {

// The scale factor of a voltage, current or power reading; -1 for the power
// factors (code / 1000) and the frequency.
int FactorIndex(int q) {
  switch (q) {
    case kQUa: case kQUb: case kQUc: case kQUphAvg: case kQUo: return 0;
    case kQUab: case kQUbc: case kQUca: case kQUcp: return 1;
    case kQIa: case kQIb: case kQIc: case kQIcp: case kQIo: return 2;
    case kQPa: case kQPb: case kQPc: case kQQa: case kQQb: case kQQc:
    case kQSa: case kQSb: case kQSc: case kQQfa: case kQQfb: case kQQfc: return 3;
    case kQP: case kQQ: case kQS: return 4;
    default: return -1;
  }
}

// Rounding to whole thousandths first sends halves away from zero; the formatter then prints a
// value already at three decimals.
std::string Thousandths(double value) { return vqd::FormatFixed(static_cast<double>(RoundHalfUp(value * 1000)) / 1000, 3); }

}  // namespace

int32_t ExtractValue(uint8_t size, size_t offset, const std::vector<uint8_t>& answer) {
  uint32_t value = 0;
  // A row cut off by the end of the answer keeps just the bytes present, unpadded: with two wanted
  // and 0x12 left, the result is 0x12, not 0x1200.
  for (size_t i = 0; i < size && offset + i < answer.size(); ++i) value = value << 8 | answer[offset + i];
  return static_cast<int32_t>(value);
}

int64_t RoundHalfUp(double x) { return vqd::RoundToInt64(x); }

bool RowDivisor(const DivisorList& divisors, size_t k, double& divisor) {
  if (k >= divisors.size()) return false;
  const double d = vqd::ParseLeadingDouble(divisors[k]);
  if (!std::isfinite(d) || d == 0) return false;
  // Written on success only, so the caller's default survives a refused entry.
  divisor = d;
  return true;
}

void DecodeAnswer(const RowTable& rows, const DivisorList& divisors, const std::vector<uint8_t>& answer,
                  bool physical, bool iecProtocol, const ScaleFactors& scale, Readings& readings) {
  size_t offset = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    const MonitorRow& row = rows[k];
    const int q = QuantityOfName(row.name);
    const uint8_t size = RowSize(row);
    const int32_t raw = ExtractValue(size, offset, answer);
    double divisor = 1;
    const bool divide = physical && RowDivisor(divisors, k, divisor);
    auto divided = [&](double v) { return divide ? RoundHalfUp(v / divisor) : static_cast<int64_t>(v); };

    // Tested before the general branch so that the time words stay unsigned: 45000 ms would turn
    // negative as a signed 16-bit code.
    if (q == kQtms || q == kQthm || q == kQty) {
      if (iecProtocol) continue;
      if (q == kQtms) readings.deviceMs = static_cast<uint16_t>(divided(raw));
      if (q == kQthm) readings.deviceHourMinute = static_cast<uint16_t>(divided(raw));
    } else if (q == kQf) {
      readings.frequency = static_cast<double>(divided(raw));
    } else if (q >= 0) {
      // A 16-bit code is signed: 0xEC78 is -5000 before any divisor.
      const int16_t code = static_cast<int16_t>(static_cast<uint16_t>(raw & 0xFFFF));
      // With divisor 10, 0xEC78 is stored as -500; with 0.1 it becomes -50000, which needs the
      // wider slot.
      readings.codes[static_cast<size_t>(q)] = static_cast<int32_t>(divided(code));
    }
    offset += size;
  }
  ComputeSequenceCurrents(readings, scale);
}

void ComputeSequenceCurrents(Readings& readings, const ScaleFactors& scale) {
  const double f = scale[2];
  const double a = readings.codes[kQIa] * f;
  const double b = readings.codes[kQIb] * f;
  const double c = readings.codes[kQIc] * f;
  // Both v and w below divide by a.
  if (a == 0) {
    readings.i1 = 0;
    readings.i2 = 0;
    return;
  }
  // Heron's product, 16 times the squared area of a triangle with the three currents as sides.
  // Magnitudes that form no triangle make it negative (10, 1, 1 gives -9600), and the clamp keeps
  // the square root real.
  double h = (a + b - c) * (a + b + c) * (a + c - b) * (b + c - a);
  if (h < 0) h = 0;
  const double r = std::sqrt(3.0);
  const double v = std::sqrt(h) * r / (6 * a);
  const double w = r * (b * b - c * c) / (6 * a);
  // Balanced currents of 10 A give h = 30000, v = 5 and w = 0, hence I1 = 10 and I2 = 0.
  readings.i1 = std::sqrt((a / 2 + v) * (a / 2 + v) + w * w);
  readings.i2 = std::sqrt((a / 2 - v) * (a / 2 - v) + w * w);
}

// The device time words and the last ASDU type are left as they are.
void ResetReadings(Readings& readings) {
  readings.codes.fill(0);
  readings.frequency = 0;
  readings.i1 = 0;
  readings.i2 = 0;
}

double FoldFrequency(double value) {
  // Later tests override earlier ones. For 5000 this gives 5, then the first test (50 > 10 and 5 <
  // 10) replaces it with 50, and the other two do not apply.
  double r = value / 1000;
  if (value / 100 > 10 && value / 1000 < 10) r = value / 100;
  if (value / 10 > 10 && value / 100 < 10) r = value / 10;
  if (value < 100) r = value;
  return r;
}

ReadingTexts FormatReadings(const Readings& readings, const ScaleFactors& scale, bool physical, bool showDeviceTime) {
  ReadingTexts t;
  for (int q = 0; q < kReadingCount; ++q) {
    const double code = readings.codes[static_cast<size_t>(q)];
    std::string& text = t.values[static_cast<size_t>(q)];
    if (q == kQf) {
      text = physical ? vqd::FormatFixed(FoldFrequency(readings.frequency), 3) : vqd::FormatFixed(readings.frequency, 0);
    } else if (!physical) {
      text = vqd::FormatFixed(code, 0);
    } else if (const int factor = FactorIndex(q); factor >= 0) {
      text = Thousandths(code * scale[static_cast<size_t>(factor)]);
    } else {
      // code is already a double, so the fraction survives: 950 gives 0.950.
      text = vqd::FormatFixed(code / 1000, 3);  // PF, DPF
    }
  }
  if (physical) {
    t.i1 = Thousandths(readings.i1);
    t.i2 = Thousandths(readings.i2);
  } else {
    t.i1 = vqd::FormatFixed(readings.i1, 0);
    t.i2 = vqd::FormatFixed(readings.i2, 0);
  }
  t.hidden.fill(physical ? Thousandths(0) : vqd::FormatFixed(0, 0));
  if (showDeviceTime) {
    t.deviceTime = DeviceTimeText(readings.deviceHourMinute >> 8, readings.deviceHourMinute & 0xFF,
                                  readings.deviceMs, " : ");
  }
  t.asdu = vqd::Format("%d", readings.lastAsduType);
  return t;
}

// From 60000 ms on, the seconds are written as they come: 65000 gives 65.00.
std::string SecondsText(unsigned ms) {
  std::string text = vqd::FormatFixed(ms / 1000.0, 2);
  // Rounding must not carry a time within the minute into the next one.
  if (ms < 60000 && text == "60.00") text = "59.99";
  return text;
}

std::string DeviceTimeText(int hour, int minute, unsigned ms, const char* separator) {
  return vqd::Format("%.2d%s%.2d%s", hour, separator, minute, separator) + SecondsText(ms);
}

}  // namespace quenor
