// The texts of the reply statuses and of a refused IEC command.
#include "quenor/core/poll_status.h"

#include <gtest/gtest.h>

namespace quenor {
namespace {

// Pins the exact message of chosen status codes, and the empty string of codes that have none,
// since an empty text is what makes a refused command fall back to the wording its caller passed
// in.
TEST(PollStatus, TextsOfTheStatuses) {
  EXPECT_EQ(PollStatusText(1), "Ошибка при приеме стартового байта");
  EXPECT_EQ(PollStatusText(4), "Буфер обмена пуст");
  EXPECT_EQ(PollStatusText(10), "Для правильной работы программы необходим файл конфигурации");
  EXPECT_EQ(PollStatusText(44), "Неизвестный идентификатор типа");
  EXPECT_EQ(PollStatusText(47), "Неизвестный адрес объекта информации");
  EXPECT_EQ(PollStatusText(104), "Подчиненный не отвечает");
  EXPECT_EQ(PollStatusText(kReplyNotConfirmed), "Нет подтверждения активации/деактивации опроса");
  for (ReplyStatus silent : {0, 6, 7, 105, 229, 255}) EXPECT_EQ(PollStatusText(silent), "") << int(silent);
}

// 47 has a text of its own, so the fallback is ignored; 6 is among the silent codes above, so the
// fallback comes back.
TEST(PollStatus, TextsOfARefusedIecCommand) {
  EXPECT_EQ(IecRefusalText(47, kNoConfirmationText), "Неизвестный адрес объекта информации");
  EXPECT_EQ(IecRefusalText(6, kNoConfirmationText), kNoConfirmationText);
}

}  // namespace
}  // namespace quenor
