/*
 * Builds the one profile that the dialog reads for the VQD series, and translates between list
 * indices, codes and names. BuildList turns the shared quantity table into the two lists;
 * BuildVqdProfile copies them into each series and adds the frame and line settings. The profile
 * is built on the first request and stays constant afterwards.
 */
#include "panels/dorvane/core/display_profile.h"

#include "panels/dorvane/core/display_frames.h"

namespace dorvane {

using panels::DisplayQuantityCode;

// A missing code and the empty line both give 0, so the result cannot tell them apart.
int QuantityList::IndexOfCode(DisplayQuantityCode code) const {
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return static_cast<int>(i);
  return 0;
}

DisplayQuantityCode QuantityList::CodeAt(int index) const {
  if (index < 0 || index >= Size()) return panels::kEmptyDisplayLine;
  return codes[static_cast<size_t>(index)];
}

// Searches the whole lists, not just the share a series offers; the first match wins.
std::string DisplayProfile::CodeName(DisplayQuantityCode code) const {
  for (const DisplaySeries& s : series) {
    for (const QuantityList* list : {&s.lines1to4, &s.lines5to8}) {
      for (size_t i = 0; i < list->codes.size(); ++i)
        if (list->codes[i] == code) return list->names[i];
    }
  }
  return "?" + std::to_string(code);
}

namespace {

std::vector<uint8_t> VqdTestFrame(const DisplaySeries& series) { return BuildDisplayTestFrame(series.testValues); }

QuantityList BuildList(bool withQf) {
  QuantityList list;
  list.names.emplace_back(panels::kEmptyLineName);
  list.codes.push_back(panels::kEmptyDisplayLine);
  for (int code = 0; code < panels::kDisplayQuantityCount; ++code) {
    const std::string_view name = panels::kDisplayQuantityNames[static_cast<size_t>(code)];
    // Skipping name and code together keeps them parallel; past a skip the index is no longer code
    // + 1.
    if (!withQf && name.substr(0, 2) == "Qf") continue;
    list.names.emplace_back(name);
    list.codes.push_back(static_cast<DisplayQuantityCode>(code));
  }
  return list;
}

DisplayProfile BuildVqdProfile() {
  DisplayProfile p;
  p.caption = "Dorvane 4";
  p.programName = "Dorvane";
  p.iconResource = ":/dorvane/dorvane_%1.png";
  p.seriesGroup = "Серия VQD";
  // Every series offers a prefix of both lists: VQD100 the voltages and
  // currents (up to Ucp), VQD200 also the active powers (up to P), VQD300
  // and VQD400 everything.
  const QuantityList a = QuantityListLines1to4();
  const QuantityList b = QuantityListLines5to8();
  // The item counts include the leading "пусто": 15 offers it and codes 0 to 14. 36 is 39 less the
  // three Qf quantities.
  p.series = {
      {"VQD100", 1006, a, 15, b, 15, 16},
      {"VQD200", 1007, a, 19, b, 19, 20},
      {"VQD300", 1008, a, 39, b, 36, 40},
      {"VQD400", 1009, a, 39, b, 36, 40},
  };
  p.startSeries = 3;
  p.handlerPerSeries = false;
  p.layoutAsListIndices = false;
  // Ua, Ub, Uc, Uф.cp on lines 1 to 4; Ia, Ib, Ic, Icp on lines 5 to 8.
  p.startScreen = {0, 1, 2, 3, 5, 6, 7, 8};
  p.maxTimeS = 60;
  p.screenRadios = 5;
  p.screenRadioHeight = 18;
  p.readButtonHidden = false;
  p.readShowsFirstScreen = false;
  p.readCountClamped = false;
  p.portUse = PortUse::PerTransaction;
  p.testFrame = VqdTestFrame;
  p.frame.screens = 5;
  p.frame.linesPerScreen = 8;
  p.frame.recordSize = 3;
  p.frame.writeFunction = 0x6D;
  p.frame.writeTag = 0x7D;
  // 0x28 is 40, 5 screens of 8 lines, and must change with them; the write frame takes 8 + 3 * 40
  // + 2 = 130 bytes.
  p.frame.recordCountByte = 0x28;
  p.frame.countMask = 7;
  p.frame.readRequest = {0x80, 0x6E, 0x00};
  p.lineMode.baud = 19200;
  p.lineMode.dataBits = 8;
  p.lineMode.parity = vqd::Parity::Even;
  p.lineMode.stopBits = vqd::StopBits::One;
  p.lineMode.dtr = true;
  p.lineMode.rts = true;
  return p;
}

}  // namespace

QuantityList QuantityListLines1to4() { return BuildList(true); }
QuantityList QuantityListLines5to8() { return BuildList(false); }

const DisplayProfile& VqdDisplayProfile() {
  // Static, because the application object and the dialog keep references to it.
  static const DisplayProfile profile = BuildVqdProfile();
  return profile;
}

}  // namespace dorvane
