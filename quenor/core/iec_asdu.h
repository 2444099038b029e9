// IEC 60870-5-101/104 application layer of the monitor: the ASDU parser
// that stores measured values by information object address into one
// 2-byte value per row, which rows a poll still awaits, and the time fields
// of the clock and delay commands. Shared by the IEC-101 link
// (quenor/core/iec101_link.h) and the IEC-104 client (iec104_client.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/core/clock.h"
#include "quenor/core/monitor_config.h"

namespace quenor {

// The IEC poll mode (radio group "Опрос группы", "Чтение (102)",
// "Чтение на канальном уровне" / "Циклический прием данных").
enum IecPollMode : int {
  kIecPollGroup = 0,      // (group) interrogation
  kIecPollRead = 1,       // read command per block
  kIecPollLinkLevel = 2,  // class-2 requests (101) or cyclic reception (104)
};

// 2 bytes per RowTable row, high byte first.
using IecValues = std::vector<uint8_t>;
// One byte per awaited row: 0 still awaited, 0xFF received or not awaited.
using IecRowFlags = std::vector<uint8_t>;
inline constexpr uint8_t kRowAwaited = 0;
inline constexpr uint8_t kRowDone = 0xFF;

// Type identifications.
inline constexpr uint8_t kTypeMeasuredNormalized = 9;      // M_ME_NA_1
inline constexpr uint8_t kTypeMeasuredNormalizedCp24 = 10; // M_ME_TA_1
inline constexpr uint8_t kTypeMeasuredNoQuality = 21;      // M_ME_ND_1
inline constexpr uint8_t kTypeMeasuredNormalizedCp56 = 34; // M_ME_TD_1
inline constexpr uint8_t kTypeMeasuredScaledCp56 = 35;     // M_ME_TE_1
inline constexpr uint8_t kTypePrivateSequence = 143;       // the transducer's own
inline constexpr uint8_t kTypeInterrogation = 100;         // C_IC_NA_1
inline constexpr uint8_t kTypeRead = 102;                  // C_RD_NA_1
inline constexpr uint8_t kTypeClockSync = 103;             // C_CS_NA_1
inline constexpr uint8_t kTypeDelayAcquisition = 106;      // C_CD_NA_1

// Causes of transmission (the low six bits of the cause octet).
inline constexpr uint8_t kCauseSpontaneous = 3;
inline constexpr uint8_t kCauseRequest = 5;
inline constexpr uint8_t kCauseActivation = 6;
inline constexpr uint8_t kCauseActivationCon = 7;
inline constexpr uint8_t kCauseDeactivation = 8;
inline constexpr uint8_t kCauseDeactivationCon = 9;
inline constexpr uint8_t kCauseActivationTerm = 10;
inline constexpr uint8_t kCauseUnknownType = 44;
inline constexpr uint8_t kCauseUnknownCause = 45;
inline constexpr uint8_t kCauseUnknownCommonAddress = 46;
inline constexpr uint8_t kCauseUnknownIoa = 47;
// The cause octet's flags: negative confirmation (P/N) and test (T).
inline constexpr uint8_t kCauseMask = 0x3F;
inline constexpr uint8_t kCauseNegativeBit = 0x40;
inline constexpr uint8_t kCauseTestBit = 0x80;
// Causes by which a station refuses a command it does not know.
inline constexpr bool IsUnknownCause(uint8_t cause) { return cause >= kCauseUnknownType && cause <= kCauseUnknownIoa; }

// Field sizes of the ASDU header. Sizes outside the standard's ranges (a
// damaged configuration) are taken as the nearest allowed one.
struct IecAsduSizes {
  uint8_t causeSize = 1;          // 1 or 2
  uint8_t commonAddressSize = 1;  // 1 or 2; also the IEC-101 link address size
  uint8_t ioaSize = 2;            // 1 to 3
  IecAsduSizes Clamped() const;
  bool operator==(const IecAsduSizes&) const = default;
};
// IEC 60870-5-104: cause 2, common address 2, IOA 3.
inline constexpr IecAsduSizes kIec104Sizes{2, 2, 3};

// What the parser is told when polling starts.
struct IecParseSetup {
  IecAsduSizes sizes;
  IecPollMode mode = kIecPollLinkLevel;
  uint8_t group = 0;            // 0 station, 1 to 16
  uint16_t cyclicRowCount = 0;  // kIecPollLinkLevel: rows from here on are not awaited
  RowTable rows;
  GroupCodes groupCodes;        // a row without a code counts as kGroupNone
};

// What the parser writes: the values and arrival flags of the batch being
// collected, and what the last ASDU said.
struct IecReception {
  IecValues values;
  IecRowFlags rowFlags;
  bool newData = false;       // every awaited row has arrived
  uint16_t timeWordA = 0;     // device time: milliseconds within the minute
  uint16_t timeWordB = 0;     // hour octet (where the tag has one) * 256 + minute octet
  uint8_t lastDataType = 4;   // type of the last ASDU below kTypeInterrogation or kTypePrivateSequence
  uint8_t type = 0;           // type of the last ASDU
  uint8_t cause = 0;          // cause of the last ASDU, flags masked off
  bool negative = false;      // ... with the negative-confirmation bit
  uint32_t lastIoa = 0;       // IOA of the last object of the last ASDU
  uint8_t asduCounter = 0;    // ASDUs of a handled type parsed
};

// Unsigned, low byte first.
uint32_t ReadIoa(const uint8_t* p, size_t size);
// Appends the low size bytes of value, low byte first (addresses and IOAs).
void AppendLowFirst(std::vector<uint8_t>& frame, uint32_t value, size_t size);
// The first row whose address text equals the IOA; 0xFFFF when none.
uint16_t FindRowByIoa(uint32_t ioa, const RowTable& rows);

// The number of row flags: rows less those of size 0, less 4 time rows when
// a "(ty)" row of size 2 exists (3 when it has another size).
size_t IecRowFlagCount(const RowTable& rows);
// For each of the rows before the device-time rows: whether it belongs to
// the run of consecutive addresses that starts at row 0.
std::vector<bool> AddressRun(const RowTable& rows);
// Marks the rows the poll does not await: rows of size 0; in kIecPollGroup
// with a group, rows of other groups; in kIecPollLinkLevel, rows from
// cyclicRowCount on.
void PremarkRowFlags(const IecParseSetup& setup, IecRowFlags& flags);
// Starts a collection: values 2 bytes of 0 per row, flags sized and
// premarked, no new data.
void BeginReception(const IecParseSetup& setup, IecReception& reception);
// After a batch was handed over: values and flags zeroed, flags premarked.
void RestartReception(const IecParseSetup& setup, IecReception& reception);

// Parses one ASDU of len bytes: types 9, 10, 21, 34, 35 and 143 store their
// values; every ASDU updates type, cause and last IOA. Never reads beyond len.
void ParseAsdu(const uint8_t* asdu, size_t len, const IecParseSetup& setup, IecReception& reception);

// CP56Time2a: milliseconds within the minute (low byte first), minute,
// hour, weekday (1 Monday .. 7 Sunday) * 32 + day, month, year - 2000.
std::array<uint8_t, 7> Cp56Time(const vqd::UtcTime& t);
// CP16Time2a: second * 1000 + millisecond.
uint16_t Cp16Time(const vqd::UtcTime& t);

}  // namespace quenor
