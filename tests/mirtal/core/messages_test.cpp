// The message boxes of the exchanges with the transducer: every status with
// its text, caption and icon as the user sees them.
#include <gtest/gtest.h>

#include <string>

#include "mirtal/core/messages.h"

namespace mirtal {
namespace {

// Each row is checked through two calls, one for the text and one for the box with caption and
// icon. The table is kept by hand, so a new status is covered once it gets a row here.
TEST(ServiceStatus, TextCaptionAndIconOfEveryStatus) {
  using enum ServiceStatus;
  using enum MessageIcon;
  struct Case {
    ServiceStatus status;
    const char* text;
    const char* caption;
    MessageIcon icon;
  };
  // The four success rows pair the information icon with the "ОK" caption; the others share the
  // error caption, with or without an exclamation icon. Texts must match exactly, including the
  // trailing space of kCannotOpen.
  const Case cases[] = {
      {kCannotOpen, "Не могу открыть ", "Ошибка", kNone},
      {kWriteRunning, "Идет процесс записи", "Ошибка", kNone},
      {kNothingToWrite, "Нет данных для записи", "Ошибка", kExclamation},
      {kNoAnswer, "Преобразователь не отвечает", "Ошибка", kExclamation},
      {kNoServiceMode, "Преобразователь не вошел в служебный режим", "Ошибка", kExclamation},
      {kNoClockRegister, "Выбранная конфигурация не поддерживает время", "Ошибка", kNone},
      {kReceiveError, "Ошибка при приеме данных", "Ошибка", kExclamation},
      {kCheckError, "Ошибка при проверке данных", "Ошибка", kExclamation},
      {kWriteDone, "Запись данных прошла успешно", "ОK", kInformation},
      {kVerifyDone, "Проверка данных прошла успешно", "ОK", kInformation},
      {kClockDone, "Синхронизация часов прошла успешно", "ОK", kInformation},
      {kClockError, "Ошибка при синхронизации часов", "Ошибка", kExclamation},
      {kDeviceIdError, "Ошибка ID устройства", "Ошибка", kExclamation},
      {kWrongPassword, "Неверный пароль", "Ошибка", kExclamation},
      {kNotConfirmed, "Ввод нового пароля не подтвержден", "Ошибка", kExclamation},
      {kPasswordChanged, "Пароль изменен", "ОK", kInformation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceStatusText(c.status), c.text);
    // The row's text is streamed because a wrong caption or icon alone would not tell which status
    // failed.
    EXPECT_EQ(ServiceStatusBox(c.status).caption, c.caption) << c.text;
    EXPECT_EQ(ServiceStatusBox(c.status).icon, c.icon) << c.text;
  }
  // "ОK": the Cyrillic О and the Latin K.
  EXPECT_EQ(std::string(kSuccessCaption), "\xD0\x9E" "K");
}

}  // namespace
}  // namespace mirtal
