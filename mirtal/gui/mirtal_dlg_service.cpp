// Requests of the transducer's service protocol that the main dialog sends.
#include "mirtal/core/device_image.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/gui/mirtal_dlg.h"

namespace {
constexpr int kIdentifyReplyMs = 3000;
}  // namespace

void CMirtalDlg::SendIdentifyRequest() {
  std::vector<uint8_t> frame;
  if (m_bServiceSession) {
    // In the service mode the request names the transducer by its device ID.
    frame = mirtal::IdentifyRequest(true, mirtal::DeviceCodeOf(static_cast<unsigned>(m_nModel), m_bMappedModel));
  } else {
    // The MODBUS ASCII form always carries the plain model number.
    frame = mirtal::IdentifyRequest(false, static_cast<uint16_t>(m_nModel & 0xFFFF));
  }
  m_port.Write(frame);
  SetTimer(kReplyTimer, kIdentifyReplyMs);
}
