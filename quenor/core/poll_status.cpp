#include "quenor/core/poll_status.h"

namespace quenor {

const char* PollStatusText(ReplyStatus status) {
  switch (status) {
    case kReplyBadStart: return "Ошибка при приеме стартового байта";
    case kReplyBadEnd: return "Ошибка при приеме стопового байта";
    case kReplyBadChecksum: return "Ошибка контрольной суммы";
    case kReplyNothing: return "Буфер обмена пуст";
    case 5: return "Пришла отрицательная квитанция";
    case kReplyNoConfiguration: return kNoConfigText;
    case kReplyNotThisRequest: return "Ответ преобразователя не соответствует запросу";
    case 44: return "Неизвестный идентификатор типа";
    case 45: return "Неизвестная причина передачи";
    case 47: return "Неизвестный адрес объекта информации";
    case 101: return "Принятый код функции не может быть обработан на подчиненном";
    case 102: return "Адрес данных указанный в запросе не доступен данному подчиненному";
    case 103: return "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного";
    case 104: return "Подчиненный не отвечает";
    default: return nullptr;
  }
}

}  // namespace quenor
