/*
 * Maps reply statuses to the Russian messages for the user. PollStatusText covers the statuses of
 * both protocol families and hands the three IEC refusals to IecRefusalText, so their wording is
 * kept in one place. A status without a case gives an empty string.
 */
#include "quenor/core/poll_status.h"

namespace quenor {

std::string PollStatusText(ReplyStatus status) {
  switch (status) {
    case kReplyBadStart: return "Ошибка при приеме стартового байта";
    case kReplyBadEnd: return "Ошибка при приеме стопового байта";
    case kReplyBadChecksum: return "Ошибка контрольной суммы";
    case kReplyNothing: return "Буфер обмена пуст";
    case kReplyNegativeAck: return "Пришла отрицательная квитанция";
    case kReplyNotConfirmed: return kNoConfirmationText;
    case kReplyUnknownType:
    case kReplyUnknownCause:
    case kReplyUnknownIoa: return IecRefusalText(status, "");
    case kReplyNoConfiguration: return kNoConfigText;
    case kReplyNotThisRequest: return "Ответ преобразователя не соответствует запросу";
    // A MODBUS exception reply is encoded as the base plus the device's exception code, so each
    // known code needs its own case here.
    case kReplyExceptionBase + kExceptionIllegalFunction:
      return "Принятый код функции не может быть обработан на подчиненном";
    case kReplyExceptionBase + kExceptionIllegalDataAddress:
      return "Адрес данных указанный в запросе не доступен данному подчиненному";
    case kReplyExceptionBase + kExceptionIllegalDataValue:
      return "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного";
    case kReplyExceptionBase + kExceptionDeviceFailure: return "Подчиненный не отвечает";
    default: return {};
  }
}

// otherText is returned for a status that is not one of the three refusals; it must not be null,
// because it is converted to a std::string.
std::string IecRefusalText(ReplyStatus status, const char* otherText) {
  switch (status) {
    case kReplyUnknownType: return "Неизвестный идентификатор типа";
    case kReplyUnknownCause: return "Неизвестная причина передачи";
    case kReplyUnknownIoa: return "Неизвестный адрес объекта информации";
    default: return otherText;
  }
}

}  // namespace quenor
