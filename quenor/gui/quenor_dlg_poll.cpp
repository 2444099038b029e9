// The poll cycle: Start opens the port or connects and sends the first request,
// every tick of the poll timer takes the answer of the request before and sends
// the next one, Stop ends it. The recorder writes every complete pass.
#include <QLineEdit>

#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/core/protocol_code.h"
#include "common/gui/data_exchange.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/quenor_dlg.h"

using namespace vqd::gui;
using namespace quenor;

namespace {

// Causes of transmission whose answers carry values (5: the request's own,
// which MODBUS answers always have).
bool CauseCarriesValues(uint8_t cause) { return cause == 1 || cause == 3 || cause == 5 || (cause >= 20 && cause <= 36); }

}  // namespace

std::string CQuenorDlg::NowText() const { return RequestTimeTextNow(vqd::GetClock()); }

// ---- Start ------------------------------------------------------------------------

void CQuenorDlg::OnBnClickedStart() {
  if (!m_config.Loaded()) {
    MessageBox(kNoConfigText, kNoConfigCaption);
    return;
  }
  // Start also resumes a run that goes on: after a clock or delay exchange
  // and after an IEC-101 interrogation has ended. The run's recording
  // countdown and record file go on with it.
  const bool resuming = m_bPolling;
  // The run goes out on what the fields show, or does not start: a field
  // that fails its check has shown its prompt and has the focus.
  if (!UpdateData(true)) {
    if (resuming) OnBnClickedStop();
    return;
  }
  // A recording duration in the wrong format refuses the run the same way.
  int64_t durationMs = 0;
  if (m_bRecordTime && !resuming && !ParseRecordDuration(m_strDuration, durationMs)) {
    MessageBox(kBadDurationText, kErrorCaption);
    GotoDlgCtrl(IDC_DURATION);
    return;
  }
  // The address as its edit shows it: a step of its spin changes the edit
  // without the edit taking and losing the focus.
  TakeDeviceAddress();
  AnswerAccumulator.clear();
  BlockStarts.clear();
  if (!m_bFlagsPrepared) {
    PreparePresentFlags(m_config.rows, m_config.wiring, m_config.present);
    m_bFlagsPrepared = true;
  }
  // A protocol that nothing can poll is reported now, not found out by
  // a silent stop at the first tick.
  const int protocol = PollProtocol();
  if (protocol == kPollNone) {
    MessageBox(m_config.deviceProtocol == vqd::kProtocolExtDev ? kExtDevText : kNoProtocolText, kErrorCaption);
    return;
  }
  m_nCause = 5;
  m_plan.cursor = 0;
  m_nLastRegister = LastRegister(m_config.rows);
  PlanNextRequest(m_config.rows, false, m_nLastRegister, BlockStarts, m_plan);
  m_iec101.reception.asduCounter = 0;
  if (IsIecPoll(protocol)) PrepareIecPolling(protocol);
  if (IsSerialPoll(protocol) && !OpenSerialPort(protocol)) return;
  ClosePopups();
  EnableWindow(IDC_START, false);
  EnableWindow(IDC_STOP, true);
  m_bPolling = true;
  Edit(IDC_POLL_PERIOD)->setReadOnly(true);
  Edit(IDC_DURATION)->setReadOnly(true);
  EnableWindow(IDC_RECORD_TIME, false);
  EnableWindow(IDC_SAVE, false);
  Invalidate();
  if (m_bRecordTime && !resuming) {
    m_countdown.Start(m_strDuration);  // read above
    m_strRemaining = m_countdown.RemainingText();
    SetTimer(kRecordTimer, kRecordTickMs);
  }
  // What the line still holds from before is dropped.
  if (!m_pollers.iec101.linkReady && m_port.IsOpen()) m_port.EmptyInput();
  m_plan = RequestPlan{m_config.startRegister, 0, 0};
  if (!resuming) m_bFirstAnswer = true;
  PlanNextRequest(m_config.rows, false, m_nLastRegister, BlockStarts, m_plan);
  EnableWindow(IDC_PROTOCOL, false);
  if (IsTcpPoll(protocol) && !ConnectSocket(protocol)) return;
  if (!BeginExchange(protocol)) return;
  if (m_bPolling) {
    if (PollTimerRuns(protocol)) SetTimer(kPollTimer, m_nPollPeriod);
    EnableWindow(IDC_ADDRESS, false);
    Edit(IDC_ADDRESS)->setReadOnly(true);
    EnableWindow(IDC_IP_ADDRESS, false);
    EnableIecModeButtons(false);
  }
  m_nRequests = 0;
  m_nAnswers = 0;
  UpdateData(false);
}

std::string CQuenorDlg::PortFailureText() const {
  return m_port.portName == kNoPortName ? std::string(kNoPortChosenText) : kCannotOpenPortText + m_port.portName;
}

bool CQuenorDlg::OpenSerialPort(int protocol) {
  if (!m_port.IsOpen()) {
    if (m_port.portName == kNoPortName || !m_port.Open(m_port.portName)) {
      MessageBox(PortFailureText(), kErrorCaption);
      m_port.Close();
      return false;
    }
    vqd::GetClock().SleepMs(kPortSettleMs);
  }
  m_config.dataBits = PollDataBits(protocol);
  m_port.SetMode(ModeText());
  return true;
}

bool CQuenorDlg::ConnectSocket(int protocol) {
  m_bPolling = true;
  if (!m_socket) {
    uint32_t ip = 0;
    m_ipAddress->GetAddress(ip);
    // A blank address (or 0.0.0.0) names no device: the system would take
    // it for this machine, and whatever listens here would be shown as the
    // device. It fails as an unreachable device does, without a connection
    // attempt. A refused or unanswered connection is a failure, whatever
    // the wait.
    if (ip != 0) m_socket = vqd::GetStreamConnector().Connect({ip, PollTcpPort(protocol)}, kConnectTimeoutMs);
    m_port.transactionCounter = 0;
    m_port.ForgetTcpInput();
  }
  if (!m_socket) {
    MessageBox(kNoAnswerText, kErrorCaption);
    OnBnClickedStop();
    return false;
  }
  return true;
}

PollRequest CQuenorDlg::Request() const {
  PollRequest r;
  r.deviceAddress = m_nDeviceAddress;
  r.plan = &m_plan;
  r.rows = &m_config.rows;
  r.iec = MakeIecSettings();
  r.mode = IecMode();
  r.fcbToggle = m_nFcb;
  r.cause = m_nCause;
  return r;
}

bool CQuenorDlg::BeginExchange(int protocol) {
  Poller* poller = m_pollers.Of(protocol);
  if (!poller) return true;
  const PollBegin b = poller->Begin(Request());
  switch (b.result) {
    case PollBegin::Result::Polling:
      if (b.requestTimeNow) m_strRequestTime = NowText();
      return true;
    case PollBegin::Result::Failed:
      StopAndTell(b.text);
      return false;
    case PollBegin::Result::NoConnection:
      MessageBox(kNoAnswerText, kErrorCaption);
      OnBnClickedStop();
      return false;
  }
  return false;
}

void CQuenorDlg::SendRequest(int protocol) {
  Poller* poller = m_pollers.Of(protocol);
  if (!poller) return;
  switch (poller->Send(Request())) {
    case PollSent::Sent:
      break;
    case PollSent::RequestTimeNow:
      m_strRequestTime = NowText();
      break;
    case PollSent::RestartInterrogation:
      OnBnClickedStart();
      break;
  }
}

// ---- the poll timer --------------------------------------------------------------------

void CQuenorDlg::OnTimer(int id) {
  if (id == kPollTimer) OnPollTimer();
  else if (id == kRecordTimer) OnRecordTimer();
}

ReplyStatus CQuenorDlg::ReceiveAnswer(int protocol, std::vector<uint8_t>& answer) {
  Poller* poller = m_pollers.Of(protocol);
  if (!poller) return kReplyNoLink;
  PollAnswer a = poller->Receive(Request(), m_nLastRegister);
  answer = std::move(a.bytes);
  if (a.iec) TakeIecFacts(*a.iec);
  return a.status;
}

void CQuenorDlg::OnPollTimer() {
  if (!m_bPolling) return;
  const int protocol = PollProtocol();
  std::vector<uint8_t> answer;
  ReplyStatus status = ReceiveAnswer(protocol, answer);
  UpdateData(true);
  if (!m_config.Loaded()) status = kReplyNoConfiguration;
  if (status != kReplyOk) {
    StopAndTell(PollStatusText(status));
    return;
  }
  if (m_bFirstAnswer && m_bSave) CreateRecordFile();
  ++m_nAnswers;
  const bool values = CauseCarriesValues(m_nCause) && !answer.empty();
  // IEC-101: an answer that starts with 0xFF completes the rows.
  if (values && protocol == kPollIec101 && answer[0] == 0xFF) m_plan.cursor = m_config.rows.size();
  // The next request is planned before the answer is taken: a MODBUS
  // pass is complete when it starts over. Over IEC-104 the tick sends no
  // request, so it plans none: the worker plans on the same members, under
  // its lock, once per read it sends.
  const bool replan = m_config.deviceProtocol != kProtocolRepeatsBlock && protocol != kPollIec104;
  const bool iec = !IsModbusPoll(protocol);
  RequestPlan answered, next;
  std::vector<uint32_t> nextStarts;
  if (protocol != kPollIec104) {
    answered = next = m_plan;
    nextStarts = BlockStarts;
  }
  if (replan) {
    PlanNextRequest(m_config.rows, iec, m_nLastRegister, nextStarts, next);
    if (iec) {
      m_plan = next;
      BlockStarts = nextStarts;
    }
  }
  if (values) {
    answer.erase(answer.begin(), answer.begin() + std::min<size_t>(2, answer.size()));
    if (!iec && !PassComplete(m_config.rows, m_config.deviceProtocol, answered, next)) {
      AnswerAccumulator.insert(AnswerAccumulator.end(), answer.begin(), answer.end());
    } else {
      if (m_nIecPollMode != 0) m_iec101.reception.asduCounter = 0;
      answer.insert(answer.begin(), AnswerAccumulator.begin(), AnswerAccumulator.end());
      AnswerAccumulator.clear();
      TakeAnswer(protocol, answer);
    }
  }
  m_bFirstAnswer = false;
  if (replan && !iec) {
    m_plan = next;
    BlockStarts = nextStarts;
  }
  if (protocol != kPollIec104) {
    m_strPcTime = m_strRequestTime;
    if (m_iec101.reception.asduCounter == 0) m_strRequestTime = NowText();
  }
  SendRequest(protocol);
  ++m_nRequests;
  UpdateData(false);
}

// A complete answer: decoded, shown and recorded.
void CQuenorDlg::TakeAnswer(int protocol, std::vector<uint8_t>& answer) {
  DecodeAnswer(m_config.rows, m_config.divisors, answer, m_bCode != 0, IsIecPoll(protocol), m_config.scale, m_readings);
  UpdateReadings();
  WriteRecordLine();
  UpdateData(false);
  ++m_nPasses;
  if (passObserver) passObserver();
}

// ---- the recorder -------------------------------------------------------------------------

void CQuenorDlg::CreateRecordFile() {
  // A second file within the same second gets a name of its own.
  if (!m_recordFile.Create(RecordFolder(), vqd::GetClock().UtcNow(), m_config.present))
    MessageBox(kCannotCreateRecordText + m_recordFile.Path(), kRecordErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

void CQuenorDlg::WriteRecordLine() {
  if (!m_recordFile.IsOpen()) return;
  ReadingTexts texts;
  texts.values = m_strReadings;  // the texts as the edits show them
  const std::string time = RecordTimeColumn(m_config, m_readings, vqd::GetClock().UtcNow());
  // A failed write closes the file and is told once; polling goes on.
  if (!m_recordFile.WriteLine(time, texts, m_config.present, m_bCode != 0)) {
    MessageBox(kCannotWriteRecordText + m_recordFile.Path() + " (" + m_recordFile.Error() + ")", kRecordErrorCaption,
               MB_OK | MB_ICONEXCLAMATION);
  }
}

void CQuenorDlg::OnRecordTimer() {
  if (m_countdown.Tick()) {
    OnBnClickedStop();
    m_strRemaining = kZeroDuration;
  } else {
    m_strRemaining = m_countdown.RemainingText();
  }
  UpdateData(false);
}

void CQuenorDlg::OnBnClickedRecordTime() {
  UpdateData(true);
  Edit(IDC_DURATION)->setReadOnly(!m_bRecordTime);
  UpdateData(false);
}

// ---- Stop ------------------------------------------------------------------------------------

void CQuenorDlg::CloseSocket() {
  if (!m_socket) return;
  // The peer gets the end of the requests and a moment to finish.
  m_socket->ShutdownSend();
  if (m_socket->WaitReadable(kStopReadWaitMs) == vqd::StreamWait::Readable) {
    std::vector<uint8_t> rest(kReplyCapacity);
    size_t count = 0;
    m_socket->Receive(rest.data(), rest.size(), count);
  }
  m_socket.reset();
  m_port.ForgetTcpInput();
}

void CQuenorDlg::ReleasePollResources() {
  KillTimer(kPollTimer);
  KillTimer(kRecordTimer);
  m_countdown.Stop();
  m_port.Close();
  StopIec104Worker();
  CloseSocket();
  m_recordFile.Close();
}

void CQuenorDlg::OnBnClickedStop() {
  m_bFlagsPrepared = false;
  ReleasePollResources();
  EnableWindow(IDC_PROTOCOL, true);
  EnableWindow(IDC_START, true);
  m_bPolling = false;
  EnableWindow(IDC_STOP, false);
  EnableWindow(IDC_ADDRESS, true);
  Edit(IDC_ADDRESS)->setReadOnly(false);
  EnableWindow(IDC_GROUP, true);
  EnableWindow(IDC_IP_ADDRESS, true);
  for (int id : {IDC_MODE_GROUP, IDC_MODE_READ, IDC_MODE_LINK}) EnableWindow(id, true);
  Edit(IDC_POLL_PERIOD)->setReadOnly(false);
  Edit(IDC_DURATION)->setReadOnly(!m_bRecordTime);
  EnableWindow(IDC_RECORD_TIME, true);
  EnableWindow(IDC_SAVE, true);
  Invalidate();
  UpdateProtocolControls();
}
