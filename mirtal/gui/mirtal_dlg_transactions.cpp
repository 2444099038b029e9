// The main dialog's transactions with the transducer: "Чтение", "Проверка",
// "Запись" and the clock synchronisation. Each handler opens the PC port
// when it is closed, wakes the transducer, sends one request, starts its
// timers and returns to the event loop; the reply is taken and judged when
// the reply time-out (kReplyTimer) ends. The progress timer moves the bar
// and ends the transaction when the bar is full; the service-mode timer
// marks the end of the transducer's service mode.
//
// The port is closed by every ending that reports a failure, by the clock's
// result, and otherwise by the full progress bar.
#include <algorithm>
#include <array>
#include <string>

#include "common/core/clock.h"
#include "common/core/clock_sync.h"
#include "common/core/format.h"
#include "common/core/text.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/service_reply.h"
#include "mirtal/core/messages.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/passwor_dlg.h"

using namespace vqd::gui;
using mirtal::ServiceStatus;
using mirtal_gui::ShowStatus;

namespace {

constexpr int64_t kProgressTickMs = 50;
constexpr int64_t kServiceModeMs = 9000;
constexpr int64_t kWriteReplyMs = 7000;
constexpr int64_t kClockReplyMs = 2000;
constexpr int64_t kProbeReplyMs = 150;
constexpr int64_t kRepeatedIdentifyDelayMs = 250;
constexpr int kReadProgressStep = 10;
constexpr int kWriteProgressStep = 5;
constexpr size_t kProbeCapacity = 4096;
constexpr size_t kReplyCapacity = 16384;
constexpr size_t kDiscardCapacity = 1000;
constexpr size_t kProbeNoAnswer = 4;
constexpr size_t kPasswordRequestLength = 5;
constexpr uint8_t kPasswordExceptionCode = 4;

}  // namespace

// ---- shared steps --------------------------------------------------------------

bool CMirtalDlg::OpenTransactionPort() {
  if (m_port.IsOpen()) return true;
  m_port.Open(m_strPort);
  vqd::GetClock().SleepMs(mirtal::kPortSettleMs);
  if (m_port.IsOpen()) return true;
  ShowStatus(*this, ServiceStatus::kCannotOpen, m_strPort);
  return false;
}

bool CMirtalDlg::EnterServiceSession() {
  if (!mirtal::WakeIntoServiceMode(m_port, *this)) {
    // An older transducer, or none: MODBUS ASCII. The service session, if
    // one is still counted, stays as it was.
    m_port.SetMode(mirtal::kAsciiLineMode);
    m_bExtendedProtocol = false;
    return false;
  }
  m_bExtendedProtocol = true;
  m_bServiceSession = true;
  return true;
}

void CMirtalDlg::StartProgress(int step) {
  m_progress->SetPos(0);
  m_nProgressPos = 0;
  m_nProgressStep = step;
  m_progress->SetStep(step);
}

bool CMirtalDlg::FieldsTaken() { return m_bRepeatingRequest || UpdateData(true); }

bool CMirtalDlg::RefusedWhileWriting() {
  if (!m_bWriting) return false;
  ShowStatus(*this, ServiceStatus::kWriteRunning);
  return true;
}

void CMirtalDlg::SendIdentifyWithProgress() {
  UpdateData(true);
  SendIdentifyRequest();
  SetTimer(kProgressTimer, kProgressTickMs);
  StartProgress(kReadProgressStep);
  UpdateData(false);
}

void CMirtalDlg::EndWithReceiveError() {
  KillTimer(kProgressTimer);
  ClosePort();
  m_bVerify = false;
  m_bClockSync = false;
  ShowStatus(*this, ServiceStatus::kReceiveError);
}

// ---- "Чтение" ------------------------------------------------------------------

void CMirtalDlg::OnBnClickedRead() {
  if (RefusedWhileWriting()) return;
  // A repeat after a bad start belongs to the transaction it repeats; a
  // transaction the user starts begins without one.
  if (!m_bRepeatingRequest) m_bRetried = false;
  m_bVerify = false;
  SetDlgItemText(IDC_FIRMWARE_LABEL, std::string(mirtal::kFirmwareLabelUnknown));
  SetDlgItemText(IDC_CHECKSUM_LABEL, std::string(mirtal::kChecksumLabelUnknown));
  SetDlgItemText(IDC_MODEL_LABEL, std::string(mirtal::kModelLabelUnknown));
  m_bPasswordSent = false;
  KillTimer(kServiceModeTimer);

  if (!OpenTransactionPort()) return;
  if (EnterServiceSession()) {
    KillTimer(kServiceModeTimer);
    SetTimer(kServiceModeTimer, kServiceModeMs);
    FillProtocolCombos();
  } else {
    ResetPortControls();
  }
  SendIdentifyWithProgress();
}

// ---- "Проверка" ----------------------------------------------------------------

void CMirtalDlg::OnBnClickedVerify() {
  if (RefusedWhileWriting() || !FieldsTaken()) return;
  if (!m_bRepeatingRequest) m_bRetried = false;
  m_bVerify = true;
  m_bPasswordSent = false;

  if (!OpenTransactionPort()) return;
  if (EnterServiceSession()) {
    KillTimer(kServiceModeTimer);
    SetTimer(kServiceModeTimer, kServiceModeMs);
  }
  SendIdentifyWithProgress();
  // The image the transducer's must equal; a configuration without its
  // whole layout builds none, which equals no image.
  BuildDeviceImage();
}

// ---- "Запись" ------------------------------------------------------------------

void CMirtalDlg::OnBnClickedWrite() {
  if (!FieldsTaken()) return;
  m_bVerify = false;
  m_bPasswordSent = false;
  KillTimer(kServiceModeTimer);
  if (Registers.templates.empty()) {
    ShowStatus(*this, ServiceStatus::kNothingToWrite);
    return;
  }
  if (!m_bRepeatingRequest) m_bRetried = false;

  if (!OpenTransactionPort()) return;
  const bool serviceMode = EnterServiceSession();
  // The wake-up decides the layout: a transducer with a service mode takes
  // the ratio block and the setpoints too, which a configuration read from
  // an older one, or from a read that ended early, does not hold.
  if (!mirtal::HasWholeImageLayout(TakeConfiguration())) {
    if (serviceMode) SetTimer(kServiceModeTimer, kServiceModeMs);
    RefuseIncompleteWrite();
    return;
  }
  if (serviceMode) {
    KillTimer(kServiceModeTimer);
    const bool goOn = ProbePassword();
    SetTimer(kServiceModeTimer, kServiceModeMs);
    if (!goOn) return;
  }

  const bool built = BuildDeviceImage();
  // The password went into the image, or nowhere; it is not kept.
  std::fill(m_strPassword.begin(), m_strPassword.end(), '\0');
  m_strPassword.clear();
  if (!built) {
    RefuseIncompleteWrite();
    return;
  }
  m_bWriting = true;
  FrameBuffer = mirtal::WriteRequest(ImageBuffer, m_bServiceSession);
  m_port.Write(FrameBuffer);

  SetTimer(kReplyTimer, kWriteReplyMs);
  SetTimer(kProgressTimer, kProgressTickMs);
  StartProgress(kWriteProgressStep);
  UpdateData(false);
}

// Nothing is sent: the port is closed.
void CMirtalDlg::RefuseIncompleteWrite() {
  ClosePort();
  ShowStatus(*this, ServiceStatus::kNothingToWrite);
}

// Every way out that stops the write closes the port: no ended transaction
// keeps it.
bool CMirtalDlg::ProbePassword() {
  m_port.Write(mirtal::PasswordProbe());
  vqd::GetClock().SleepMs(kProbeReplyMs);
  const std::vector<uint8_t> reply = m_port.ReadAvailable(kProbeCapacity);
  if (m_port.ReadFailed()) {
    ClosePort();
    ShowStatus(*this, ServiceStatus::kReceiveError);
    return false;
  }
  if (reply.size() <= kProbeNoAnswer) {
    ClosePort();
    ShowStatus(*this, ServiceStatus::kNoAnswer);
    return false;
  }
  const bool passwordRequired = reply.size() == kPasswordRequestLength && mirtal::IsException(reply[1]) &&
                                reply[2] == kPasswordExceptionCode;
  if (!passwordRequired) return true;

  m_bPasswordSent = true;
  ClosePort();
  PassworDlg dialog(*this);
  if (dialog.DoModal() != IDOK) {
    ClosePort();  // a password change leaves it open
    return false;
  }
  if (!OpenTransactionPort()) return false;
  if (!EnterServiceSession()) {
    ClosePort();
    ShowStatus(*this, ServiceStatus::kNoServiceMode);
    return false;
  }
  return true;
}

// ---- "Синхронизировать часы" ---------------------------------------------------

void CMirtalDlg::OnBnClickedSyncClock() {
  if (!FieldsTaken()) return;
  if (!m_bRepeatingRequest) m_bRetried = false;
  if (!OpenTransactionPort()) return;
  m_port.SetMode(mirtal::kAsciiLineMode);
  m_port.ReadAvailable(kDiscardCapacity);

  const auto row = std::find_if(Registers.templates.begin(), Registers.templates.end(),
                                [](const mirtal::RegisterRow& r) { return vqd::Contains(r.name, "Время (tms)"); });
  if (row == Registers.templates.end()) {
    ClosePort();
    ShowStatus(*this, ServiceStatus::kNoClockRegister);
    return;
  }

  m_bClockSync = true;
  // The echo is the clock's, not an image: a verify that ended before must
  // not judge it.
  m_bVerify = false;
  const uint16_t address = static_cast<uint16_t>(vqd::ParseLeadingHex(row->address) & 0xFFFF);
  std::vector<uint8_t> payload;
  vqd::AppendClockSyncTime(payload);
  std::array<uint8_t, 7> time{};
  std::copy_n(payload.begin(), time.size(), time.begin());
  const mirtal::ClockRequest request = mirtal::ClockSyncRequest(address, time);
  ImageBuffer = request.echo;
  FrameBuffer = request.frame;
  m_port.Write(FrameBuffer);
  SetTimer(kReplyTimer, kClockReplyMs);
}

// ---- timers --------------------------------------------------------------------

void CMirtalDlg::OnTimer(int id) {
  switch (id) {
    case kServiceModeTimer:
      m_bServiceSession = false;
      KillTimer(kServiceModeTimer);
      break;
    case kProgressTimer:
      OnProgressTick();
      break;
    case kReplyTimer:
      OnReplyTimer();
      break;
    default:
      break;
  }
  Dialog::OnTimer(id);
}

void CMirtalDlg::OnProgressTick() {
  int lower = 0;
  int upper = 0;
  m_progress->GetRange(lower, upper);
  const int before = m_nProgressPos;
  m_nProgressPos += m_nProgressStep;
  if (before >= upper) {
    KillTimer(kProgressTimer);
    KillTimer(kReplyTimer);
    ClosePort();
    m_bClockSync = false;
  }
  m_progress->SetPos(m_nProgressPos);
  UpdateData(false);
}

void CMirtalDlg::RepeatRequest(bool writing) {
  m_bRepeatingRequest = true;
  if (m_bClockSync) OnBnClickedSyncClock();
  else if (writing) OnBnClickedWrite();
  else if (m_bVerify) OnBnClickedVerify();  // a verify stays a verify
  else OnBnClickedRead();
  m_bRepeatingRequest = false;
}

void CMirtalDlg::OnReplyTimer() {
  KillTimer(kReplyTimer);
  const bool writing = m_bWriting;
  m_bWriting = false;

  const std::vector<uint8_t> received = m_port.ReadAvailable(kReplyCapacity);
  if (m_port.IsOpen() && m_port.ReadFailed()) {
    // The adapter went away during the transaction.
    EndWithReceiveError();
    return;
  }
  // The clock frame always goes in MODBUS ASCII, and so comes its answer,
  // also while a service session is counted.
  const bool rtu = m_bServiceSession && !m_bClockSync;
  const mirtal::ServiceReply reply = mirtal::EvaluateReply(received, rtu);
  switch (reply.fault) {
    case mirtal::ReplyFault::kNoAnswer:
      KillTimer(kProgressTimer);
      m_bVerify = false;
      m_bClockSync = false;
      ShowStatus(*this, ServiceStatus::kNoAnswer);
      ClosePort();
      return;
    case mirtal::ReplyFault::kBadStart:
      if (m_bRetried) {
        KillTimer(kProgressTimer);
        ClosePort();
        m_bRetried = false;
        m_bClockSync = false;
        m_bVerify = false;
        ShowStatus(*this, ServiceStatus::kReceiveError);
        return;
      }
      m_bRetried = true;
      RepeatRequest(writing);
      return;
    default:
      break;
  }

  FrameBuffer = received;
  switch (reply.fault) {
    case mirtal::ReplyFault::kNoLineFeed:
      KillTimer(kProgressTimer);
      KillTimer(kServiceModeTimer);
      m_bServiceSession = false;
      EndWithReceiveError();
      return;
    case mirtal::ReplyFault::kChecksum:
    case mirtal::ReplyFault::kTooShort:
      EndWithReceiveError();
      return;
    default:
      break;
  }

  const uint8_t function = reply.function;
  const std::vector<uint8_t>& payload = reply.payload;
  if (function == mirtal::kFunctionIdentify && !m_bVerify) {
    // The image is shown only when it is whole.
    std::vector<uint8_t> previous = std::move(ImageBuffer);
    ImageBuffer = payload;
    if (!ParseDeviceImage()) {
      ImageBuffer = std::move(previous);
      EndWithReceiveError();
      return;
    }
  } else if (function == mirtal::kFunctionWrite || m_bVerify) {
    CheckReturnedImage(payload);
  }

  if (function == mirtal::kFunctionClock) {
    const std::optional<bool> equal = mirtal::ClockEchoMatches(ImageBuffer, payload);
    if (!equal) {
      EndWithReceiveError();
      return;
    }
    KillTimer(kReplyTimer);
    KillTimer(kProgressTimer);
    ClosePort();
    m_bClockSync = false;
    ShowStatus(*this, *equal ? ServiceStatus::kClockDone : ServiceStatus::kClockError);
  } else if (mirtal::IsException(function) && mirtal::RefusedFunction(function) == mirtal::kFunctionClock) {
    EndWithReceiveError();
  } else if (mirtal::IsException(function)) {
    OnRefusal(function, payload);
  }
}

// A refusal carries the transducer's own ID, or exception code 4 for a
// wrong password. Only a read's refused identify changes the model: the
// transducer is another model, whose table is built before it is asked
// again. A refused write or verify leaves the model as it was.
void CMirtalDlg::OnRefusal(uint8_t function, const std::vector<uint8_t>& payload) {
  const std::optional<uint16_t> code = mirtal::RefusalCode(payload);
  if (!code) {
    EndWithReceiveError();
    return;
  }
  const int expected = m_bMappedModel ? mirtal::DeviceIdFromModel(static_cast<unsigned>(m_nModel)) : m_nModel;
  if (*code == expected) return;  // the progress bar ends the transaction

  if (mirtal::RefusedFunction(function) != mirtal::kFunctionWrite && !m_bVerify) {
    const bool mapped = mirtal::IsKnownDeviceId(*code);
    const unsigned model = mapped ? mirtal::ModelFromDeviceId(*code) : *code;
    m_bMappedModel = mapped;
    KillTimer(kServiceModeTimer);
    SetTimer(kServiceModeTimer, kServiceModeMs);
    if (BuildRegisterTable(model)) {
      m_progress->SetPos(0);
      m_nModel = static_cast<int>(model);
      vqd::GetClock().SleepMs(kRepeatedIdentifyDelayMs);
      SendIdentifyRequest();
      SetTimer(kProgressTimer, kProgressTickMs);
      StartProgress(kReadProgressStep);
    } else {
      KillTimer(kProgressTimer);
      ShowStatus(*this, ServiceStatus::kDeviceIdError);
      ClosePort();
      m_bClockSync = false;
    }
    return;
  }

  KillTimer(kProgressTimer);
  KillTimer(kServiceModeTimer);
  m_bServiceSession = false;
  ClosePort();
  m_bClockSync = false;
  if (!m_bVerify) {
    const bool password = mirtal::IsPasswordRefusal(payload);
    ShowStatus(*this, password ? ServiceStatus::kWrongPassword : ServiceStatus::kDeviceIdError);
  }
}
