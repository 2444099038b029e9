// Quenor's reply statuses and what the monitor tells the user about its
// exchanges: the status byte of every receive (MODBUS, IEC 60870-5-101, the
// poll cycle's own), the text shown when polling stops on one, and the
// messages of Start, the IEC exchanges, the IEC-104 worker, the clock and
// the delay. The configuration file's and the record file's messages stay
// with their readers and writers.
#pragma once

#include <cstdint>
#include <string>

namespace quenor {

// ---- the statuses ------------------------------------------------------------

// The status byte of the monitor's receive operations: kReplyOk accepts the
// reply, any other stops polling, with PollStatusText's text where it has
// one. It is a byte because some statuses are computed: an exception
// reply's is kReplyExceptionBase + its code (modulo 256), and a refused IEC
// command's is the cause of transmission it came back with.
using ReplyStatus = uint8_t;
inline constexpr ReplyStatus kReplyOk = 0;
// The frame checks of MODBUS ASCII and RTU and of IEC-101.
inline constexpr ReplyStatus kReplyBadStart = 1;      // ASCII: first character not ':'; IEC-101: no start byte
inline constexpr ReplyStatus kReplyBadEnd = 2;        // ASCII: last character not LF; IEC-101: no end byte
inline constexpr ReplyStatus kReplyBadChecksum = 3;   // CRC-16, LRC or the FT1.2 sum
inline constexpr ReplyStatus kReplyNothing = 4;       // nothing usable received
// IEC-101 answers: a negative acknowledgement, an unexpected answer, a
// short answer.
inline constexpr ReplyStatus kReplyNegativeAck = 5;
inline constexpr ReplyStatus kReplyUnexpected = 6;
inline constexpr ReplyStatus kReplyShort = 7;
// IEC-101: an interrogation the station refused (a negative confirmation,
// or a cause without a text of its own).
inline constexpr ReplyStatus kReplyNotConfirmed = 8;
// The poll cycle's own: no configuration loaded; a MODBUS reply whose byte
// count is not that of the rows asked for (it answers another request).
inline constexpr ReplyStatus kReplyNoConfiguration = 10;
inline constexpr ReplyStatus kReplyNotThisRequest = 11;
// A refused IEC command: its cause of transmission (unknown type, cause,
// common address, information object address) is the status, so these
// equal the causes kCauseUnknownType.. of quenor/core/iec_asdu.h.
inline constexpr ReplyStatus kReplyUnknownType = 44;
inline constexpr ReplyStatus kReplyUnknownCause = 45;
inline constexpr ReplyStatus kReplyUnknownCommonAddress = 46;
inline constexpr ReplyStatus kReplyUnknownIoa = 47;
// A MODBUS exception reply: the base + the exception code.
inline constexpr ReplyStatus kReplyExceptionBase = 100;
inline constexpr uint8_t kExceptionIllegalFunction = 1;
inline constexpr uint8_t kExceptionIllegalDataAddress = 2;
inline constexpr uint8_t kExceptionIllegalDataValue = 3;
inline constexpr uint8_t kExceptionDeviceFailure = 4;
// IEC-101: the single character 0xE5 (an acknowledgement without data).
inline constexpr ReplyStatus kReplySingleE5 = 229;
// No port or connection to receive from, no protocol chosen, or an IEC-101
// answer with a function code the monitor does not handle.
inline constexpr ReplyStatus kReplyNoLink = 255;

// ---- their texts ------------------------------------------------------------

// The text shown (caption kErrorCaption) when polling stops on status;
// empty for the statuses that stop it silently (kReplyUnexpected,
// kReplyShort, kReplySingleE5, kReplyNoLink, ...).
std::string PollStatusText(ReplyStatus status);

// The text of a refused IEC command: kReplyUnknownType, kReplyUnknownCause
// and kReplyUnknownIoa have their own; every other status gives otherText.
std::string IecRefusalText(ReplyStatus status, const char* otherText);

// ---- the messages --------------------------------------------------------------

inline constexpr char kErrorCaption[] = "Ошибка";
inline constexpr char kNoConfigCaption[] = "Ой";
inline constexpr char kNoConfigText[] = "Для правильной работы программы необходим файл конфигурации";
inline constexpr char kCannotOpenPortText[] = "Не могу открыть ";
inline constexpr char kNoPortChosenText[] = "Не выбран COM порт";
inline constexpr char kNoPortName[] = "НЕТ";
inline constexpr char kNoAnswerText[] = "Преобразователь не отвечает";
inline constexpr char kLinkInitFailedText[] = "Ошибка при инициализации канала";
// An IEC command that the device did not confirm.
inline constexpr char kNoConfirmationText[] = "Нет подтверждения активации/деактивации опроса";
// Start without a protocol the monitor can poll: none chosen, or the
// configuration's port 1 speaks ExtDev (which leaves the protocol unchosen).
inline constexpr char kNoProtocolText[] = "Не выбран протокол опроса";
inline constexpr char kExtDevText[] =
    "Порт 1 преобразователя настроен на протокол ExtDev, который программа не опрашивает. Выберите протокол опроса";
// The clock button.
inline constexpr char kNoDeviceTimeText[] = "Выбранная конфигурация не поддерживает время";
inline constexpr char kLinkErrorText[] = "Ошибка связи";
inline constexpr char kClockSyncFailedText[] = "Ошибка при синхронизации часов";
// The delay button.
inline constexpr char kDelayLinkInitText[] = "Ошибка инициализации канала";
inline constexpr char kDelayFailedText[] = "Сбой при определении задержки передачи";

}  // namespace quenor
