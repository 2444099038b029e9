// Where the poll cycle branches to IEC 60870-5-101 and IEC 60870-5-104, and
// the clock and delay buttons. This version polls over MODBUS only: Start
// refuses the IEC protocols with a message, the IEC steps of the tick are
// never reached, and the two buttons say that they are not available.
#include "quenor/core/poll_status.h"
#include "quenor/gui/quenor_dlg.h"

using namespace quenor;

namespace {

constexpr char kIec101NotPolledText[] = "Опрос по протоколу МЭК-101 в этой версии программы не выполняется";
constexpr char kIec104NotPolledText[] = "Опрос по протоколу МЭК-104 в этой версии программы не выполняется";
constexpr char kClockNotAvailableText[] = "Синхронизация часов в этой версии программы не выполняется";
constexpr char kDelayNotAvailableText[] = "Определение запаздывания в этой версии программы не выполняется";

}  // namespace

// Start's steps for IEC before the port or connection opens: the link
// pointed at the dialog, the value and row-flag arrays, the block lists of
// the read and link-level modes, the worker's flags.
bool CQuenorDlg::PrepareIecPolling(int protocol) {
  MessageBox(protocol == kPollIec101 ? kIec101NotPolledText : kIec104NotPolledText, kErrorCaption);
  return false;
}

bool CQuenorDlg::StartIecExchange(int) { return false; }

// The tick's receive for IEC: the link's answer (IEC-101) or the worker's
// batch (IEC-104) as two 0 bytes and the values, with the cause of
// transmission in m_nCause.
ReplyStatus CQuenorDlg::ReceiveIec(int, std::vector<uint8_t>&) { return kReplyNoLink; }

// The tick's request for IEC-101 (interrogation, read or class 2 by the
// poll mode); IEC-104 sends nothing here, its worker requests.
void CQuenorDlg::SendIecRequest(int) {}

void CQuenorDlg::StopIec104Worker() {}

bool CQuenorDlg::PollTimerRuns(int protocol) const { return !(protocol == kPollIec104 && m_nIecPollMode == 2); }

void CQuenorDlg::OnBnClickedSyncClock() { MessageBox(kClockNotAvailableText, kErrorCaption); }

// The delay is measured over IEC-101 only; for the other protocols the
// button does nothing.
void CQuenorDlg::OnBnClickedDelay() {
  if (PollProtocol() != kPollIec101) return;
  MessageBox(kDelayNotAvailableText, kErrorCaption);
}
