#include "quenor/core/poll_status.h"

#include "quenor/core/iec101_link.h"
#include "quenor/core/iec_asdu.h"

namespace quenor {

std::string PollStatusText(ReplyStatus status) {
  switch (status) {
    case kReplyBadStart: return "Ошибка при приеме стартового байта";
    case kReplyBadEnd: return "Ошибка при приеме стопового байта";
    case kReplyBadChecksum: return "Ошибка контрольной суммы";
    case kReplyNothing: return "Буфер обмена пуст";
    case kReplyNegativeAck: return "Пришла отрицательная квитанция";
    case kCauseUnknownType:
    case kCauseUnknownCause:
    case kCauseUnknownIoa: return IecRefusalText(status, "");
    case kReplyNoConfiguration: return kNoConfigText;
    case kReplyNotThisRequest: return "Ответ преобразователя не соответствует запросу";
    case 101: return "Принятый код функции не может быть обработан на подчиненном";
    case 102: return "Адрес данных указанный в запросе не доступен данному подчиненному";
    case 103: return "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного";
    case 104: return "Подчиненный не отвечает";
    default: return {};
  }
}

}  // namespace quenor
