// Mirtal's message boxes: their captions, the outcomes of the exchanges with
// the transducer as one status type with its text and box, and the texts of
// the file, address, scaling and register checks. The reasons a
// configuration file is refused are ConfigFileError's (config_file.h), shown
// under kCannotReadFile; the ranges of the coefficient warning come with its
// rule (register_edit.h).
#pragma once

#include <string_view>

namespace mirtal {

inline constexpr std::string_view kErrorCaption = "Ошибка";
// Cyrillic О, Latin K.
inline constexpr std::string_view kSuccessCaption = "ОK";
inline constexpr std::string_view kWarningCaption = "Предупреждение";

// How an exchange with the transducer ends, as the user is told: the read,
// verify, write and clock transactions and the password dialog.
enum class ServiceStatus {
  kCannotOpen,        // the PC port cannot be opened; the text is followed by its name
  kWriteRunning,      // read or verify while a write awaits its reply
  kNothingToWrite,    // write without a register table, or without its whole image layout
  kNoAnswer,          // a reply of four bytes or fewer
  kNoServiceMode,     // no service mode after the password dialog
  kNoClockRegister,   // clock synchronisation without a "Время (tms)" register
  kReceiveError,      // bad start twice, no line feed, bad checksum, refused clock frame
  kCheckError,        // the returned image differs from the built one
  kWriteDone,
  kVerifyDone,
  kClockDone,
  kClockError,        // the clock echo differs from the request
  kDeviceIdError,     // refused with the ID of no known model, or a write refused
  kWrongPassword,     // a write or a password change refused with exception code 4
  kNotConfirmed,      // the new password's confirmation does not match
  kPasswordChanged,
};

std::string_view ServiceStatusText(ServiceStatus status);

enum class MessageIcon { kNone, kExclamation, kInformation };

// The box a status is shown in: "ОK" with the information icon for what
// succeeded, otherwise "Ошибка" with the exclamation icon, except the
// transaction refusals that stop before the transducer is asked (port,
// running write, clock register), which have none.
struct StatusBox {
  std::string_view caption;
  MessageIcon icon = MessageIcon::kNone;
};
StatusBox ServiceStatusBox(ServiceStatus status);

// The configuration file; each text is followed by a blank and the path.
inline constexpr std::string_view kCannotCreateFile = "Не могу создать файл ";
inline constexpr std::string_view kCannotWriteFile = "Не могу записать файл ";
inline constexpr std::string_view kCannotReadFile = "Не могу прочитать файл ";

// A device address above its protocol's limit; followed by the limit.
inline constexpr std::string_view kAddressLimitText = "Адрес устройства не должен превышать ";

// A full-scale value without a scale record, once per recomputation.
inline constexpr std::string_view kScaleRangeText = "Значение переменной вышло за разрешенный диапазон";

// The register properties dialog: a coefficient outside its range (with the
// warning caption), and a new address that meets another register's cells.
inline constexpr std::string_view kRangeWarningText = "Вы выходите за разрешенный диапазон";
inline constexpr std::string_view kOverlapQuestion = "Данный адрес используется другим регистром. Сдвинуть регистры?";

}  // namespace mirtal
