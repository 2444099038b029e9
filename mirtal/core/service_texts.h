// The texts with which the configurator reports its transactions with the
// transducer, and their captions.
#pragma once

#include <string_view>

namespace mirtal::texts {

inline constexpr std::string_view kErrorCaption = "Ошибка";
// Cyrillic О, Latin K.
inline constexpr std::string_view kSuccessCaption = "ОK";

inline constexpr std::string_view kCannotOpen = "Не могу открыть ";  // followed by the port name
inline constexpr std::string_view kWriteRunning = "Идет процесс записи";
inline constexpr std::string_view kNothingToWrite = "Нет данных для записи";
inline constexpr std::string_view kNoAnswer = "Преобразователь не отвечает";
inline constexpr std::string_view kNoServiceMode = "Преобразователь не вошел в служебный режим";
inline constexpr std::string_view kNoClockRegister = "Выбранная конфигурация не поддерживает время";
inline constexpr std::string_view kReceiveError = "Ошибка при приеме данных";
inline constexpr std::string_view kCheckError = "Ошибка при проверке данных";
inline constexpr std::string_view kWriteDone = "Запись данных прошла успешно";
inline constexpr std::string_view kVerifyDone = "Проверка данных прошла успешно";
inline constexpr std::string_view kClockDone = "Синхронизация часов прошла успешно";
inline constexpr std::string_view kClockError = "Ошибка при синхронизации часов";
inline constexpr std::string_view kDeviceIdError = "Ошибка ID устройства";
inline constexpr std::string_view kWrongPassword = "Неверный пароль";

// The password dialog.
inline constexpr std::string_view kNotConfirmed = "Ввод нового пароля не подтвержден";
// Said without the new password: a password is never shown in clear.
inline constexpr std::string_view kPasswordChanged = "Пароль изменен";

}  // namespace mirtal::texts
