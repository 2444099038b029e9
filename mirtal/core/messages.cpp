/*
 * Maps each outcome of an exchange with the transducer to its message text and to the caption and
 * icon of its box. The two switches are independent, so a new status needs a look at both: one
 * supplies the words, the other decides whether it counts as success.
 */
#include "mirtal/core/messages.h"

namespace mirtal {

std::string_view ServiceStatusText(ServiceStatus status) {
  // Without a default label a compiler can warn about a status that has no text here.
  switch (status) {
    // The trailing blank separates the text from the port name that follows it.
    case ServiceStatus::kCannotOpen: return "Не могу открыть ";
    case ServiceStatus::kWriteRunning: return "Идет процесс записи";
    case ServiceStatus::kNothingToWrite: return "Нет данных для записи";
    case ServiceStatus::kNoAnswer: return "Преобразователь не отвечает";
    case ServiceStatus::kNoServiceMode: return "Преобразователь не вошел в служебный режим";
    case ServiceStatus::kNoClockRegister: return "Выбранная конфигурация не поддерживает время";
    case ServiceStatus::kReceiveError: return "Ошибка при приеме данных";
    case ServiceStatus::kCheckError: return "Ошибка при проверке данных";
    case ServiceStatus::kWriteDone: return "Запись данных прошла успешно";
    case ServiceStatus::kVerifyDone: return "Проверка данных прошла успешно";
    case ServiceStatus::kClockDone: return "Синхронизация часов прошла успешно";
    case ServiceStatus::kClockError: return "Ошибка при синхронизации часов";
    case ServiceStatus::kDeviceIdError: return "Ошибка ID устройства";
    case ServiceStatus::kWrongPassword: return "Неверный пароль";
    case ServiceStatus::kNotConfirmed: return "Ввод нового пароля не подтвержден";
    // Said without the new password: a password is never shown in clear.
    case ServiceStatus::kPasswordChanged: return "Пароль изменен";
  }
  // Reached only with a value outside the enumerators; the result is then an empty view.
  return {};
}

StatusBox ServiceStatusBox(ServiceStatus status) {
  switch (status) {
    case ServiceStatus::kWriteDone:
    case ServiceStatus::kVerifyDone:
    case ServiceStatus::kClockDone:
    case ServiceStatus::kPasswordChanged:
      return {kSuccessCaption, MessageIcon::kInformation};
    case ServiceStatus::kCannotOpen:
    case ServiceStatus::kWriteRunning:
    case ServiceStatus::kNoClockRegister:
      return {kErrorCaption, MessageIcon::kNone};
    // A status not listed above falls in here and is shown as an error, so a new success status
    // must be added to the first group.
    default:
      return {kErrorCaption, MessageIcon::kExclamation};
  }
}

}  // namespace mirtal
