// What Talvik and an indicator unit exchange: the line lists of the dialog,
// the indicator record (three line codes, the output and the name), the
// frames that carry it and the parse of a read reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/common/core/quantity_codes.h"

namespace talvik {

// ---- the line lists -----------------------------------------------------------
//
// The item index of a line combo is the code sent for the line. The full
// list is the quantities in DisplayQuantityCode order and the blank item
// "----" after them (panels::kBlankIndicatorLine); the reduced list, for the
// models VQD110 and VQD120, is Ua, Ub, Uc, Uф.ср, Uo, Uab, Ubc, Uca, Ucp, f
// and "----", its positions being the codes on those models.

inline constexpr char kBlankItem[] = "----";
// The mean phase voltage with a Cyrillic с and р, as the program writes it
// whenever it fills the lists itself (the dialog's initial data has the
// Latin "Uф.cp").
inline constexpr char kMeanPhaseVoltageCyrillic[] = "Uф.ср";

// The full list; cyrillicMean chooses how the fourth item is written.
std::vector<std::string> FullLineList(bool cyrillicMean);
std::vector<std::string> ReducedLineList();

// ---- the record ---------------------------------------------------------------

// The output a record addresses: the indicator itself or one of its
// outputs A, B, C.
enum OutputSelect : int { kIndicator = 0, kOutputA = 1, kOutputB = 2, kOutputC = 3 };

// The unit address byte of a request: 0x00 for the indicator, 0x40 for an
// output.
uint8_t UnitAddress(int outputSelect);

// The most characters a name may have: the record's first byte is its
// length minus one, 33 + the name's length, and must fit a byte.
inline constexpr size_t kMaxNameLength = 222;

struct IndicatorSettings {
  uint8_t address = 0;                 // the indicator address in the record
  int codes[3] = {0, 1, 2};            // item index of lines 1 to 3 (-1: none)
  int outputSelect = kIndicator;
  int blankCode = panels::kBlankIndicatorLine;  // the blank item's index: item count of line 1 minus one
  std::u16string name;                 // one byte per UTF-16 code unit: its low byte
};

// IndicatorRecord for the settings, 34 + n bytes for a name of n code
// units; nothing for a name longer than kMaxNameLength.
std::optional<std::vector<uint8_t>> BuildIndicatorRecord(const IndicatorSettings& settings);

// ---- frames -------------------------------------------------------------------

inline constexpr uint8_t kFunctionWrite = 0x6D;
inline constexpr uint8_t kFunctionRead = 0x6E;

// address, function, payload, CRC-16/MODBUS low and high byte.
std::vector<uint8_t> BuildIndicatorFrame(uint8_t address, uint8_t function, const std::vector<uint8_t>& payload);

// The status of a received frame.
enum FrameStatus : uint8_t {
  kFrameAccepted = 0,
  kFrameBadChecksum = 3,
  kFrameNothing = 4,
  // A frame too short for its own layout (one byte, fewer than three before
  // its checksum, a count beyond its end): what the platform reported as
  // an invalid argument.
  kFrameMalformed = 0xFF,
};

// Judges a received frame and appends its content to out: address and
// function, then for functions 0x6D and 0x6E every byte up to the
// checksum, for function 6 the bytes at positions 4 and 5, for any other
// function the count at position 2 and the bytes it counts. Nothing is
// appended unless the frame is accepted.
FrameStatus DecodeIndicatorFrame(const std::vector<uint8_t>& received, std::vector<uint8_t>& out);

// ---- the read reply -------------------------------------------------------------

// One line record of a reply: its code, and the line (0..2) it belongs to
// by the number of records still to come (3, 2, 1), or -1 for none.
struct LineRecord {
  uint16_t code = 0;
  int line = -1;
};

struct IndicatorReading {
  std::vector<LineRecord> records;  // in the reply's order
  // The output the line records name, the last one deciding; none for a
  // reply without line records (the output then stays as it was).
  std::optional<int> outputSelect;
  std::u16string name;              // each byte as the character of that code point
};

// The reading of a read reply as the receive appended it (address,
// function, the unit's record): its line records, the output they name
// (an output only in a reply from 0x40), and the name after the fixed bytes
// that follow the records, up to its terminating zero. Nothing when the
// reply is too short for the count, a record or the fixed bytes.
std::optional<IndicatorReading> ParseIndicatorReply(const std::vector<uint8_t>& reply);

}  // namespace talvik
