// What the poll cycle tells the user: the texts of the statuses that stop
// polling with a message, and the messages of Start.
#pragma once

#include <string>

#include "quenor/core/modbus_frames.h"

namespace quenor {

// A MODBUS reply that does not answer the request it was taken for: its
// byte count is not that of the rows asked for.
inline constexpr ReplyStatus kReplyNotThisRequest = 11;

// The text shown (caption kErrorCaption) when polling stops on status;
// empty for the statuses that stop it silently (6, 7, 229, 255, ...).
std::string PollStatusText(ReplyStatus status);

inline constexpr char kErrorCaption[] = "Ошибка";
inline constexpr char kNoConfigCaption[] = "Ой";
inline constexpr char kNoConfigText[] = "Для правильной работы программы необходим файл конфигурации";
inline constexpr char kCannotOpenPortText[] = "Не могу открыть ";
inline constexpr char kNoPortChosenText[] = "Не выбран COM порт";
inline constexpr char kNoPortName[] = "НЕТ";
inline constexpr char kNoAnswerText[] = "Преобразователь не отвечает";
inline constexpr char kLinkInitFailedText[] = "Ошибка при инициализации канала";
// Start without a protocol the monitor can poll: none chosen, or the
// configuration's port 1 speaks ExtDev (which leaves the protocol unchosen).
inline constexpr char kNoProtocolText[] = "Не выбран протокол опроса";
inline constexpr char kExtDevText[] =
    "Порт 1 преобразователя настроен на протокол ExtDev, который программа не опрашивает. Выберите протокол опроса";

}  // namespace quenor
