/*
 * Supplies the data that turns the shared display dialog into Dorvane40. Quantity names are
 * resolved to codes by their place in the name table, the codes form one list per series, and the
 * lists go into a single profile together with the frame layout, the line mode and the dialog's
 * switches.
 */
#include "panels/dorvane40/core/qmx40_profile.h"

#include <bit>

#include "panels/dorvane/core/display_frames.h"

namespace dorvane40 {

// The position in the table is the code itself ("Uab" gives 3, "f" gives 21), so reordering the
// table changes the bytes sent.
int Qmx40CodeOf(std::string_view name) {
  for (int i = 0; i < kQmx40CodeCount; ++i)
    if (kQmx40CodeNames[static_cast<size_t>(i)] == name) return i;
  return -1;
}

// Names and codes stay parallel, with the empty line at index 0. A name without a code is left out
// of both: {"Uab", "Ubc", "f"} gives four entries, the last three with codes 3, 4 and 21.
dorvane::QuantityList Qmx40List(const std::vector<std::string_view>& names) {
  dorvane::QuantityList list;
  list.names.emplace_back(panels::kEmptyLineName);
  list.codes.push_back(panels::kEmptyDisplayLine);
  for (std::string_view name : names) {
    const int code = Qmx40CodeOf(name);
    if (code < 0) continue;
    list.names.emplace_back(name);
    list.codes.push_back(static_cast<panels::DisplayQuantityCode>(code));
  }
  return list;
}

std::vector<uint8_t> BuildQmx40TestFrame() {
  constexpr int kValues = 22;
  constexpr float kTestValue = 1.01f;
  // Two registers hold the four zero bytes in front, two more each value.
  constexpr uint16_t kRegisters = 2 + 2 * kValues;
  // 46 registers make 92 data bytes: 4 zeros and 22 values of 4 bytes.
  std::vector<uint8_t> frame = {0x00, 0x10, 0x00, 0x00, 0x00, static_cast<uint8_t>(kRegisters),
                                static_cast<uint8_t>(2 * kRegisters)};
  frame.insert(frame.end(), 4, 0x00);
  const uint32_t bits = std::bit_cast<uint32_t>(kTestValue);
  for (int i = 0; i < kValues; ++i) {
    // Shifting keeps the byte order independent of the host: 1.01f is 0x3F8147AE and goes out as
    // AE 47 81 3F.
    for (int b = 0; b < 4; ++b) frame.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  dorvane::AppendCrc16ModbusFrame(frame);
  return frame;
}

namespace {

std::vector<uint8_t> TestFrame(const dorvane::DisplaySeries&) { return BuildQmx40TestFrame(); }

dorvane::DisplaySeries Series(const char* label, int radioId, const std::vector<std::string_view>& names) {
  const dorvane::QuantityList list = Qmx40List(names);
  return {label, radioId, list, list.Size(), list, list.Size(), 0};
}

dorvane::DisplayProfile BuildQmx40Profile() {
  dorvane::DisplayProfile p;
  p.caption = "Dorvane40";
  p.programName = "Dorvane40";
  p.iconResource = ":/dorvane40/dorvane40_%1.png";
  p.seriesGroup = "Серия QMX40";
  // One list per series, offered on every line.
  p.series = {
      Series("QMX40/1-4", 1006, {"Uab", "Ubc", "f"}),
      Series("QMX40/1-3", 1007, {"Ua", "Ub", "Uc", "Uab", "Ubc", "Uca", "f"}),
      Series("QMX40/2-4", 1008, {"Ia", "Ic", "Uab", "Ubc", "P", "Q", "S", "f"}),
      Series("QMX40/2-3", 1009, {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Uab", "Ubc", "Uca", "Pa", "Pb",
                                 "Pc", "P", "Qa", "Qb", "Qc", "Q", "Sa", "Sb", "Sc", "S", "f"}),
  };
  p.startSeries = 3;
  p.handlerPerSeries = true;
  p.layoutAsListIndices = true;
  p.startScreen = std::vector<panels::DisplayQuantityCode>(8, panels::kEmptyDisplayLine);
  p.maxTimeS = 60;
  // One screen radio more than the screens in use, created hidden.
  p.screenRadios = 4;
  p.screenRadioHeight = 12;
  p.readButtonHidden = true;
  p.readShowsFirstScreen = true;
  p.readCountClamped = true;
  p.portUse = dorvane::PortUse::KeptOpen;
  p.testFrame = TestFrame;
  p.frame.screens = 3;
  p.frame.linesPerScreen = 8;
  p.frame.recordSize = 7;
  p.frame.writeFunction = 0x6D;
  p.frame.writeTag = 0xAD;
  p.frame.recordCountByte = 0x10;
  p.frame.countMask = 3;
  p.frame.readRequest = {0x00, 0x6E};
  p.lineMode.baud = 57600;
  p.lineMode.dataBits = 8;
  p.lineMode.parity = vqd::Parity::None;
  p.lineMode.stopBits = vqd::StopBits::Two;
  p.lineMode.dtr = true;
  p.lineMode.rts = true;
  return p;
}

}  // namespace

// theApp is constructed from this profile before main, when the initialisation order between
// source files is not fixed; a local static is built on the first call and so is ready by then.
const dorvane::DisplayProfile& Qmx40DisplayProfile() {
  static const dorvane::DisplayProfile profile = BuildQmx40Profile();
  return profile;
}

}  // namespace dorvane40
