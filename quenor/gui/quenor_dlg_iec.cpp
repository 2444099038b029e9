// The poll cycle's IEC 60870-5-101 and IEC 60870-5-104 steps, and the clock
// and delay buttons.
//
// IEC-101 runs on the GUI thread like MODBUS: Start initialises the link
// and sends the interrogation, every tick takes the link's answer and sends
// the next request. IEC-104 runs on the client's worker thread: Start hands
// it the connection, the poll timer takes its batches in the interrogation and
// read modes, and in the cyclic mode the worker's hand-over runs the tick.
// What the worker reports reaches the GUI thread as posted calls; Stop
// drops those of a run it ends before it joins the worker.
#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/gui/gui_call.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/quenor_dlg.h"

using namespace quenor;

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

// The worker's setup for a run, asked for when it takes the connection
// over at Start.
Iec104Setup CQuenorDlg::Iec104WorkerSetup() {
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
  return setup;
}

void CQuenorDlg::PostForRun(uint64_t run, std::function<void()> fn) {
  vqd::gui::PostToGuiThread(this, [this, run, fn = std::move(fn)] {
    if (run == m_nWorkerRun) fn();
  });
}

void CQuenorDlg::SetIec104Hooks(uint64_t run) {
  // Cyclic mode: the batch is handled at once, as a tick of the poll timer.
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

// What the tick's IEC answer told besides its values.
void CQuenorDlg::TakeIecFacts(const IecAnswerFacts& facts) {
  m_nCause = facts.cause;
  m_readings.lastAsduType = facts.lastDataType;
  if (!facts.deviceTime) return;
  ShowIecDeviceTime((*facts.deviceTime)[0], (*facts.deviceTime)[1]);
  if (facts.requestTimeText) m_strPcTime = *facts.requestTimeText;
  UpdateData(false);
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

void CQuenorDlg::OnBnClickedSyncClock() {
  const int protocol = PollProtocol();
  const std::optional<ClockWrite> write = FindClockWrite(m_config.rows);
  if (!write) {
    MessageBox(kNoDeviceTimeText, kErrorCaption);
    return;
  }
  SuspendPolling();
  Poller* poller = m_pollers.Of(protocol);
  if (!poller) return;
  if (IsSerialPoll(protocol) && PortClosedForExchange()) return;
  const ClockOutcome o = poller->SyncClock(Request(), *write);
  switch (o.result) {
    case ClockOutcome::Result::Requested:
      // The worker sends the command on its next pass and reports a failure.
      if (m_bPolling && PollTimerRuns(protocol)) SetTimer(kPollTimer, m_nPollPeriod);
      return;
    case ClockOutcome::Result::Iec101:
      // A link reset that fails resumes nothing: the dialog shows polling
      // stopped.
      EndIec101Exchange(o.iec, {kLinkInitFailedText, true, ""});
      return;
    case ClockOutcome::Result::Failed:
      MessageBox(o.text, kErrorCaption);
      break;
    case ClockOutcome::Result::Written:
      break;
  }
  OnBnClickedStart();
}

// The delay is measured over IEC-101 only; for the other protocols the
// button does nothing.
void CQuenorDlg::OnBnClickedDelay() {
  if (PollProtocol() != kPollIec101) return;
  SuspendPolling();
  if (PortClosedForExchange()) return;
  // Where nothing resumes polling the dialog shows it stopped.
  const IecExchangeOutcome o = m_pollers.iec101.MeasureDelay(Request());
  if (o.result == IecExchangeResult::Confirmed) {
    m_strDelay = vqd::Format("%d", o.delayMs);
    UpdateData(false);
  }
  EndIec101Exchange(o, {kDelayLinkInitText, false, kDelayFailedText});
}
