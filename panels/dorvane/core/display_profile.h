// What one series of display units asks of the configurator, as data: the
// device series the dialog offers with the quantities each may show, the
// layout's size and its start values, the frame arrangement, the line
// settings, how the port is used and the test frame. The dialog and the
// protocol code take everything series-bound from here, so another display
// series is another profile: the VQD series here (Dorvane), the older QMX40
// series in panels/dorvane40 (Dorvane40).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/core/serial_port.h"
#include "panels/common/core/quantity_codes.h"

namespace dorvane {

// The quantities offered by a group of line combos: the texts of the list
// and, parallel to them, the code each list index stands for.
struct QuantityList {
  std::vector<std::string> names;
  std::vector<panels::DisplayQuantityCode> codes;

  int Size() const { return static_cast<int>(codes.size()); }
  // The first list index whose code is code; 0 ("пусто") when none is.
  int IndexOfCode(panels::DisplayQuantityCode code) const;
  // The code of a list index; the empty line's code for an index outside
  // the list.
  panels::DisplayQuantityCode CodeAt(int index) const;
};

// One device series of the dialog's series radios, with the lists its line
// combos hold. A series may offer only the first items of its lists: a
// stored code beyond them is still looked up in the whole list, and its
// line then shows no selection.
struct DisplaySeries {
  const char* label;       // the radio's text
  int radioId;
  QuantityList lines1to4;  // the list of lines 1 to 4
  int items1to4;           // how much of it the series offers
  QuantityList lines5to8;  // the list of lines 5 to 8
  int items5to8;           // how much of it the series offers
  int testValues;          // four-byte values in a test frame of the function-4 form
};

// Builds the test frame (checksum included) for the series chosen when a
// test starts.
using TestFrameBuilder = std::vector<uint8_t> (*)(const DisplaySeries& series);

// How the dialog uses the PC's port.
enum class PortUse {
  // Every transaction and every test tick opens the port and closes it
  // again; nothing is open in between.
  PerTransaction,
  // The port opens when it is chosen and stays open until another choice or
  // the end of the dialog; the transactions and the test stream use it as
  // it is.
  KeptOpen,
};

// Where things sit in the frames. The write frame: byte 0 the screen count
// (bit 7 set, count - 1 in the bits masked by countMask << 4), byte 1 the
// write function, byte 2 a fixed tag, bytes 3..5 zero, byte 6 the
// indication time, byte 7 the record count byte, then one record per line
// (screen by screen, lines 1 to 8) with the code in its second byte, then
// the checksum. A read reply carries the layout in the same arrangement.
struct DisplayFrameLayout {
  int screens = 5;
  int linesPerScreen = 8;
  int recordSize = 3;
  uint8_t writeFunction = 0x6D;
  uint8_t writeTag = 0x7D;
  uint8_t recordCountByte = 0x28;
  uint8_t countMask = 7;
  // The read request before its checksum.
  std::vector<uint8_t> readRequest;

  int Lines() const { return screens * linesPerScreen; }
  // The offset of the code of line record k.
  size_t CodeOffset(int k) const { return 9 + static_cast<size_t>(recordSize) * static_cast<size_t>(k); }
  // Length of the write frame, checksum included.
  size_t WriteFrameLength() const { return 8 + static_cast<size_t>(recordSize * Lines()) + 2; }
  // The shortest read reply the parse can use: up to the last code.
  size_t ReplyLengthNeeded() const { return CodeOffset(Lines() - 1) + 1; }
};

struct DisplayProfile {
  const char* caption;        // the dialog's caption
  const char* programName;    // caption of the framework's own messages
  const char* iconResource;   // the program's icon files, "%1" for the size
  const char* seriesGroup;    // the series group box
  std::vector<DisplaySeries> series;
  int startSeries;            // series index at start
  // Whether each series radio has a handler of its own; otherwise the third
  // and the fourth share one, which fills the fourth series' lists.
  bool handlerPerSeries;
  // The layout is held as list indices of the series' lists: choosing a
  // series empties every line of every screen, and a layout read back takes
  // each code through the series' list (a code the list lacks is an empty
  // line). Otherwise the codes are held: they outlive a series change and
  // a read back takes them as they come.
  bool layoutAsListIndices;
  // The codes of lines 1 to 8 that every screen starts with.
  std::vector<panels::DisplayQuantityCode> startScreen;
  int maxTimeS;               // the indication time's range is 1..maxTimeS
  // The screen radios of the dialog (at most 5); those beyond the screens
  // in use (frame.screens) are created hidden.
  int screenRadios;
  int screenRadioHeight;      // dialog units; 18 takes two lines of text
  bool readButtonHidden;      // "Чтение" is created hidden
  // A layout read back shows the first screen (otherwise the current one),
  // and its screen count is held to frame.screens (otherwise counts beyond
  // it are taken as they come).
  bool readShowsFirstScreen;
  bool readCountClamped;
  PortUse portUse;
  TestFrameBuilder testFrame;
  DisplayFrameLayout frame;
  vqd::LineMode lineMode;     // set on every open

  // The name of a code as the lists show it ("пусто" for the empty line);
  // "?" and the number for a code no list has.
  std::string CodeName(panels::DisplayQuantityCode code) const;
};

// The VQD display series (Dorvane).
const DisplayProfile& VqdDisplayProfile();

// The two quantity lists of the VQD series, built from the code table:
// lines 1 to 4 offer "пусто" and every quantity in code order, lines 5 to 8
// the same without Qfa, Qfb and Qfc.
QuantityList QuantityListLines1to4();
QuantityList QuantityListLines5to8();

}  // namespace dorvane
