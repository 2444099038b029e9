// Requests of the transducer's service protocol that the main dialog sends.
#include "mirtal/core/register_tables.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/gui/mirtal_dlg.h"

namespace {
constexpr int kReplyTimer = 1;
constexpr int kIdentifyReplyMs = 3000;
}  // namespace

void CMirtalDlg::SendIdentifyRequest() {
  std::vector<uint8_t> frame;
  if (m_bServiceSession) {
    // In the service mode the request names the transducer by its device ID.
    const uint16_t id = m_bMappedModel ? mirtal::DeviceIdFromModel(static_cast<unsigned>(m_nModel))
                                       : static_cast<uint16_t>(m_nModel & 0xFFFF);
    frame = mirtal::IdentifyRequest(true, id);
  } else {
    // The MODBUS ASCII form always carries the plain model number.
    frame = mirtal::IdentifyRequest(false, static_cast<uint16_t>(m_nModel & 0xFFFF));
  }
  m_port.Write(frame);
  SetTimer(kReplyTimer, kIdentifyReplyMs);
}
