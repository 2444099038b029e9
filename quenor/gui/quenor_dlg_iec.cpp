// The poll cycle's IEC 60870-5-101 and IEC 60870-5-104 steps, and the clock
// and delay buttons.
//
// IEC-101 runs on the GUI thread like MODBUS: Start initialises the link
// and sends the interrogation, every tick takes the link's answer and sends
// the next request. IEC-104 runs on the client's worker thread: Start hands
// it the connection, timer 1 takes its batches in the interrogation and
// read modes, and in the cyclic mode the worker's hand-over runs the tick.
// What the worker reports reaches the GUI thread as posted calls; Stop
// drops those of a run it ends before it joins the worker.
#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/gui/gui_call.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/quenor_dlg.h"

using namespace quenor;

namespace {

constexpr char kNoDeviceTimeText[] = "Выбранная конфигурация не поддерживает время";
constexpr char kLinkErrorText[] = "Ошибка связи";
constexpr char kClockSyncFailedText[] = "Ошибка при синхронизации часов";
constexpr char kDelayLinkInitText[] = "Ошибка инициализации канала";
constexpr char kDelayFailedText[] = "Сбой при определении задержки передачи";

// The waits of the MODBUS clock write before its reply is read, ms.
constexpr int64_t kAsciiClockWaitMs = 500;
constexpr int64_t kRtuClockWaitMs = 350;

}  // namespace

IecPollMode CQuenorDlg::IecMode() const {
  return m_nIecPollMode == kIecPollGroup || m_nIecPollMode == kIecPollRead ? static_cast<IecPollMode>(m_nIecPollMode)
                                                                           : kIecPollLinkLevel;
}

uint8_t CQuenorDlg::IecGroup() const {
  const int index = m_cbGroup ? m_cbGroup->GetCurSel() : 0;
  return static_cast<uint8_t>(index >= 1 && index <= 16 ? index : 0);
}

Iec101Settings CQuenorDlg::MakeIecSettings() const { return MakeIec101Settings(m_config.iec, IecGroup()); }

void CQuenorDlg::ShowIecDeviceTime(uint16_t timeWordA, uint16_t timeWordB) {
  m_readings.deviceMs = timeWordA;
  m_readings.deviceHourMinute = timeWordB;
  m_strDeviceTime = DeviceTimeText(timeWordB >> 8, timeWordB & 0xFF, timeWordA, " : ");
}

// ---- Start ---------------------------------------------------------------------------

// Start's steps for IEC before the port or the connection opens: the block
// list of the read mode, the parser's setup and a fresh collection, the
// rows the link-level mode does not read.
void CQuenorDlg::PrepareIecPolling(int protocol) {
  const IecPollMode mode = IecMode();
  if (mode == kIecPollRead) BlockStarts = PlanReadBlockStarts(m_config.rows);
  const IecAsduSizes sizes = protocol == kPollIec104 ? kIec104Sizes : MakeIecSettings().Sizes();
  BeginIecPoll(m_iec101.setup, m_iec101.reception, m_config.rows, m_config.groupCodes, mode, IecGroup(), m_plan.count,
               m_nLastRegister, sizes);
  if (mode == kIecPollLinkLevel) MarkContiguousRows(m_config.rows, m_config.present);
}

// Start's first IEC exchange on the open port or connection.
bool CQuenorDlg::StartIecExchange(int protocol) {
  const IecPollMode mode = IecMode();
  if (protocol == kPollIec101) {
    if (!m_port.IsOpen()) return true;
    m_iec101.SetPort(&m_port);
    const Iec101StartOutcome o =
        StartIec101Poll(m_iec101, m_nDeviceAddress, MakeIecSettings(), mode, m_plan.start, m_bLinkReady, m_nFcb);
    m_bLinkReady = false;
    switch (o.result) {
      case Iec101StartResult::Polling:
        if (mode == kIecPollRead) m_strRequestTime = NowText();
        return true;
      case Iec101StartResult::LinkInitFailed:
        StopAndTell(kLinkInitFailedText);
        return false;
      case Iec101StartResult::NotConfirmed:
        StopAndTell(IecRefusalText(o.status, kNoConfirmationText));
        return false;
    }
    return false;
  }
  // IEC-104: the worker takes the connection over.
  if (!m_socket) return true;
  Iec104Setup setup;
  setup.commonAddress = m_nDeviceAddress;
  setup.parse = m_iec101.setup;  // as PrepareIecPolling made it for IEC-104
  setup.lastRegister = m_nLastRegister;
  setup.pollPeriodMs = m_nPollPeriod;
  // The read mode's first block, as Start planned it; the next ones are
  // chosen on the worker with the lock held, one per read it sends.
  setup.firstRead = m_plan.start;
  setup.planNextRead = [this](uint32_t lastIoa) {
    m_nLastRegister = lastIoa;
    PlanNextRequest(m_config.rows, true, m_nLastRegister, BlockStarts, m_plan);
    return m_plan.start;
  };
  const uint64_t run = ++m_nWorkerRun;
  SetIec104Hooks(run);
  if (!m_iec104.Start(std::move(m_socket), std::move(setup))) {
    MessageBox(kNoAnswerText, kErrorCaption);
    OnBnClickedStop();
    return false;
  }
  return true;
}

void CQuenorDlg::PostForRun(uint64_t run, std::function<void()> fn) {
  vqd::gui::PostToGuiThread(this, [this, run, fn = std::move(fn)] {
    if (run == m_nWorkerRun) fn();
  });
}

void CQuenorDlg::SetIec104Hooks(uint64_t run) {
  // Cyclic mode: the batch is handled at once, as a tick of timer 1.
  m_iec104.onBatch = [this, run] {
    PostForRun(run, [this] {
      if (m_bPolling) OnPollTimer();
    });
  };
  m_iec104.onMessage = [this, run](const std::string& text, bool stopPolling) {
    PostForRun(run, [this, text, stopPolling] {
      if (stopPolling) StopAndTell(text);
      else MessageBox(text, kErrorCaption);
    });
  };
  // Only a confirmed clock command is a synchronised clock.
  m_iec104.onClockResult = [this, run](Iec104ClockResult result) {
    if (result == Iec104ClockResult::Confirmed) return;
    PostForRun(run, [this] { MessageBox(kClockSyncFailedText, kErrorCaption); });
  };
  // A worker that ended on its own (the peer closed or stopped the
  // connection) ends polling, as a tick that finds no connection does.
  m_iec104.onEnded = [this, run] {
    PostForRun(run, [this] {
      if (m_bPolling) OnBnClickedStop();
    });
  };
}

// ---- the tick ---------------------------------------------------------------------------

// The tick's receive for IEC: the link's answer (IEC-101) or the worker's
// batch (IEC-104), a complete batch as two 0 bytes and the values, with the
// cause of transmission in m_nCause.
ReplyStatus CQuenorDlg::ReceiveIec(int protocol, std::vector<uint8_t>& answer) {
  if (protocol == kPollIec101) {
    if (!m_port.IsOpen()) return kReplyNoLink;
    m_iec101.SetPort(&m_port);
    const ReplyStatus status = m_iec101.Receive(answer, MakeIecSettings());
    IecReception& r = m_iec101.reception;
    m_nCause = r.cause;
    m_nLastRegister = r.lastIoa;
    m_readings.lastAsduType = r.lastDataType;
    if (IecMode() == kIecPollRead) r.asduCounter = 0;
    if (r.type != kTypeInterrogation) {
      ShowIecDeviceTime(r.timeWordA, r.timeWordB);
      UpdateData(false);
    }
    return status;
  }
  // IEC-104: a worker that has ended has no connection left.
  if (!m_iec104.Running() || m_iec104.Finished()) return kReplyNoLink;
  std::optional<Iec104Batch> batch = m_iec104.TakeBatch();
  if (!batch) return kReplyOk;
  answer = std::move(batch->answer);
  ShowIecDeviceTime(batch->timeWordA, batch->timeWordB);
  m_strPcTime = batch->requestTimeText;
  m_readings.lastAsduType = batch->lastDataType;
  UpdateData(false);
  // The end of an interrogation carries its last values too.
  m_nCause = batch->cause == kCauseActivationTerm ? 20 : batch->cause;
  {
    const auto lock = m_iec104.Lock();
    m_nLastRegister = batch->lastIoa;
  }
  return kReplyOk;
}

// The tick's request for IEC-101: after an activation termination a new
// interrogation (Start without the link's initialisation), otherwise a read
// (mode 1) or a class-2 request. IEC-104 sends nothing here.
void CQuenorDlg::SendIecRequest(int protocol) {
  if (protocol != kPollIec101 || !m_port.IsOpen()) return;
  m_iec101.SetPort(&m_port);
  if (m_nCause == kCauseActivationTerm) {
    m_bLinkReady = true;
    OnBnClickedStart();
    return;
  }
  const IecPollMode mode = IecMode();
  if (mode == kIecPollGroup && m_iec101.reception.asduCounter == 1) m_strRequestTime = NowText();
  SendIec101PollRequest(m_iec101, m_nDeviceAddress, MakeIecSettings(), mode, m_plan.start, m_nFcb);
}

// Ends the worker: what it posted is dropped from now on, then the stop
// handshake, which returns with the worker joined and its connection closed.
void CQuenorDlg::StopIec104Worker() {
  ++m_nWorkerRun;
  m_iec104.Stop();
}

bool CQuenorDlg::PollTimerRuns(int protocol) const { return !(protocol == kPollIec104 && IecMode() == kIecPollLinkLevel); }

// ---- the clock and the delay ----------------------------------------------------------------

void CQuenorDlg::StopAndTell(const std::string& text) {
  OnBnClickedStop();
  if (!text.empty()) MessageBox(text, kErrorCaption);
}

void CQuenorDlg::PrepareIec101Exchange() {
  std::vector<uint8_t> discarded;
  m_port.ReceiveAscii(discarded, nullptr);
  m_iec101.SetPort(&m_port);
}

void CQuenorDlg::EndIec101Exchange(const IecExchangeOutcome& o, const Iec101ExchangeTexts& texts) {
  switch (o.result) {
    case IecExchangeResult::Confirmed:
      break;
    case IecExchangeResult::LinkStatusFailed:
      StopAndTell(texts.linkStatus);
      if (!texts.resumeAfterLinkStatus) return;
      break;
    case IecExchangeResult::LinkResetFailed:
      StopAndTell(texts.linkReset);
      return;
    case IecExchangeResult::Refused:
      StopAndTell(IecRefusalText(o.status, kNoConfirmationText));
      break;
  }
  OnBnClickedStart();
}

void CQuenorDlg::SuspendPolling() {
  KillTimer(kPollTimer);
  vqd::GetClock().SleepMs(m_nPollPeriod);
}

bool CQuenorDlg::PortClosedForExchange() {
  if (m_port.IsOpen()) return false;
  // Nothing resumes polling from here: the dialog shows it stopped.
  StopAndTell(PortFailureText());
  return true;
}

std::string CQuenorDlg::SyncClockModbus(int protocol, uint32_t clockRegister, std::vector<uint8_t> payload) {
  vqd::StreamBackend* stream = protocol == kPollModbusTcp ? m_socket.get() : nullptr;
  if (protocol == kPollModbusTcp && !stream) return kClockSyncFailedText;
  // The answer to the last poll request, or whatever else is on its way.
  std::vector<uint8_t> discarded;
  m_port.ReceiveAscii(discarded, stream);
  vqd::GetClock().SleepMs(0);
  SerialLink::BuildTimePayload(payload);
  const uint8_t address = static_cast<uint8_t>(m_nDeviceAddress & 0xFF);
  const uint16_t reg = static_cast<uint16_t>(clockRegister & 0xFFFF);
  std::vector<uint8_t> reply;
  if (protocol == kPollModbusAscii) {
    m_port.SendAscii(address, kFnWriteMultiple, reg, payload, nullptr);
    vqd::GetClock().SleepMs(kAsciiClockWaitMs);
    if (m_port.ReceiveAscii(reply, nullptr) != kReplyOk) return kLinkErrorText;
  } else {
    m_port.SendRtu(address, kFnWriteMultiple, reg, payload, stream);
    vqd::GetClock().SleepMs(kRtuClockWaitMs);
    if (m_port.ReceiveRtu(reply, stream) != kReplyOk) return kClockSyncFailedText;
  }
  // Only a whole echo of the write confirms it.
  return ClockWriteEchoed(reply, reg, payload) ? std::string() : kClockSyncFailedText;
}

void CQuenorDlg::OnBnClickedSyncClock() {
  const int protocol = PollProtocol();
  const std::optional<ClockWrite> write = FindClockWrite(m_config.rows);
  if (!write) {
    MessageBox(kNoDeviceTimeText, kErrorCaption);
    return;
  }
  SuspendPolling();
  if (protocol == kPollIec104) {
    // The worker sends the command on its next pass and reports a failure.
    m_iec104.RequestClock();
    if (m_bPolling && PollTimerRuns(protocol)) SetTimer(kPollTimer, m_nPollPeriod);
    return;
  }
  const bool serial = protocol == kPollModbusAscii || protocol == kPollModbusRtu || protocol == kPollIec101;
  if (serial && PortClosedForExchange()) return;
  if (protocol == kPollIec101) {
    PrepareIec101Exchange();
    const IecExchangeOutcome o = SyncClockIec101(m_iec101, m_nDeviceAddress, MakeIecSettings(), m_nFcb);
    // A link reset that fails resumes nothing: the dialog shows polling
    // stopped.
    EndIec101Exchange(o, {kLinkInitFailedText, true, ""});
    return;
  }
  if (protocol != kPollModbusAscii && protocol != kPollModbusRtu && protocol != kPollModbusTcp) return;
  const std::string failure = SyncClockModbus(protocol, write->reg, {0, write->registers, write->bytes});
  if (!failure.empty()) MessageBox(failure, kErrorCaption);
  OnBnClickedStart();
}

// The delay is measured over IEC-101 only; for the other protocols the
// button does nothing.
void CQuenorDlg::OnBnClickedDelay() {
  if (PollProtocol() != kPollIec101) return;
  SuspendPolling();
  if (PortClosedForExchange()) return;
  PrepareIec101Exchange();
  // Where nothing resumes polling the dialog shows it stopped.
  const IecExchangeOutcome o = MeasureDelayIec101(m_iec101, m_nDeviceAddress, MakeIecSettings(), m_nFcb);
  if (o.result == IecExchangeResult::Confirmed) {
    m_strDelay = vqd::Format("%d", o.delayMs);
    UpdateData(false);
  }
  EndIec101Exchange(o, {kDelayLinkInitText, false, kDelayFailedText});
}
