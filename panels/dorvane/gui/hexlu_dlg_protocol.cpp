// The dialog's side of the serial link to a display unit. With the VQD
// series every transaction opens the chosen port, does its work with fixed
// waits and closes the port again; nothing is held open between
// transactions or test ticks. With the QMX40 series the port opens when it
// is chosen and stays open: the transactions and the test stream use it as
// it is.
#include <QAbstractButton>

#include <cerrno>

#include "common/core/clock.h"
#include "common/gui/ui_seam.h"
#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane/gui/hexlu_dlg.h"

using namespace vqd::gui;

void CHexluDlg::OnCbnSelchangePort() {
  const int index = m_cbPort->GetCurSel();
  if (index == m_nPortIndex) return;
  // A port kept open is closed before another one opens.
  if (KeepsPortOpen() && m_nPortIndex > 0) ClosePort();
  m_nPortIndex = index;
  // "НЕТ" keeps the last name; the index says that no port is chosen.
  if (index >= 1 && index <= 8) {
    m_strPortName = "COM" + std::to_string(index);
    if (KeepsPortOpen()) OpenPort();
  }
}

void CHexluDlg::OpenPort() {
  if (m_nPortIndex <= 0) {
    ShowError(kMsgNoPort);
    return;
  }
  if (!m_port.Open(m_strPortName)) {
    m_nLastError = errno;
    ShowError(kMsgOpenFailed);
    m_cbPort->SetCurSel(0);
    m_nPortIndex = 0;
    return;
  }
  m_port.SetLineMode(profile_.lineMode);
}

// A port kept open is open exactly when one is chosen; without one the
// transaction reports the failed open.
bool CHexluDlg::PortForTransaction() {
  if (!KeepsPortOpen()) {
    OpenPort();
    return m_port.IsOpen();
  }
  if (m_nPortIndex <= 0) {
    ShowError(kMsgOpenFailed);
    return false;
  }
  return true;
}

void CHexluDlg::SendFrame(const std::vector<uint8_t>& frame) {
  // Frames here are shorter than 256 bytes; the length goes out modulo 256
  // as the unit's protocol has it.
  m_port.Write(frame.data(), frame.size() % 256);
}

// A frame that is still leaving when the port closes would be cut off: the
// close waits until it has left (at most kDrainLimitMs).
void CHexluDlg::ClosePort() {
  m_port.Drain(kDrainLimitMs);
  m_port.Close();
}

// A field that fails its prompt is not sent: the write stops after the
// prompt instead of putting a count of 7 into the frame as 0xE0. On a port
// kept open the frame goes out as it is, without waiting; with no port
// nothing is sent and nothing is said.
void CHexluDlg::OnBnClickedWrite() {
  if (!UpdateData(true)) return;
  Frame = dorvane::BuildDisplayWriteFrame(profile_.frame, m_nScreenCount, m_nTime, ScreenLineCodes);
  if (KeepsPortOpen()) {
    if (m_port.IsOpen()) SendFrame(Frame);
    return;
  }
  OpenPort();
  if (!m_port.IsOpen()) return;
  SendFrame(Frame);
  vqd::GetClock().SleepMs(kWriteWaitMs);
  ClosePort();
}

void CHexluDlg::OnBnClickedRead() {
  Frame = dorvane::BuildDisplayReadRequest(profile_.frame);
  if (!PortForTransaction()) return;
  SendFrame(Frame);
  vqd::GetClock().SleepMs(kReadReplyWaitMs);
  m_nQueued = m_port.Queued();
  Reply.clear();
  if (m_nQueued == 0) {
    ShowError(kMsgNoData);
  } else {
    for (size_t i = 0; i < m_nQueued; ++i) {
      uint8_t byte = 0;
      if (m_port.ReadAvailable(&byte, 1) != 1) break;
      Reply.push_back(byte);
    }
    ParseReadReply();
  }
  if (KeepsPortOpen()) return;
  vqd::GetClock().SleepMs(kReadCloseWaitMs);
  ClosePort();
}

// A reply too short to hold every code changes nothing: the framework's
// invalid-argument message, and the layout, the count and the time stay.
// The reply's checksum is not looked at. The count bits are taken over as
// they come, also for more screens than there are, unless the profile holds
// the count to its screens. A layout held as list indices takes each code
// through the list of its line: a code that the list lacks (one that no
// write of the series sends) is an empty line, and is written back as one.
void CHexluDlg::ParseReadReply() {
  const auto data = dorvane::ParseDisplayReadReply(profile_.frame, Reply);
  if (!data) {
    ReportInvalidArgument(this);
    return;
  }
  m_nScreenCount = data->screenCount;
  if (profile_.readCountClamped && m_nScreenCount > profile_.frame.screens) m_nScreenCount = profile_.frame.screens;
  m_nTime = data->timeS;
  ScreenLineCodes = data->codes;
  if (profile_.layoutAsListIndices) {
    for (size_t k = 0; k < ScreenLineCodes.size(); ++k) {
      const dorvane::QuantityList& list = ListOfLine(static_cast<int>(k % 8));
      const int index = list.IndexOfCode(ScreenLineCodes[k]);
      ScreenLineIndices[k] = static_cast<int8_t>(index);
      ScreenLineCodes[k] = list.CodeAt(index);
    }
  }
  EnableScreensForCount(m_nScreenCount);
  UpdateData(false);
  m_nPrevScreenCount = m_nScreenCount;
  // Showing the first screen leaves the screen radios as they are.
  ShowScreen(profile_.readShowsFirstScreen ? 0 : m_nScreen);
}

// On a port kept open a test needs a chosen port to start; a running test
// stops whatever the port choice, so that choosing "НЕТ" under it cannot
// leave it running for good.
void CHexluDlg::OnBnClickedTest() {
  if (m_bTestIdle) {
    if (KeepsPortOpen() && m_nPortIndex <= 0) {
      ShowError(kMsgOpenFailed);
      return;
    }
    EnableWindow(IDC_WRITE, false);
    EnableWindow(IDC_READ, false);
    // The frame carries neither the count nor the time: a field that fails
    // its prompt (such as a count of 6 to 8 read from a unit) shows the
    // prompt, and the test starts all the same.
    UpdateData(true);
    const size_t series = static_cast<size_t>(m_nSeries) < profile_.series.size() ? static_cast<size_t>(m_nSeries)
                                                                                    : profile_.series.size() - 1;
    Frame = profile_.testFrame(profile_.series[series]);
    SetDlgItemText(IDC_TEST, kTestStop);
    m_bTestIdle = 0;
    SetTimer(kTestTimer, KeepsPortOpen() ? kKeptPortTestPeriodMs : kTestFirstTickMs);
  } else {
    KillTimer(kTestTimer);
    EndTest();
  }
}

void CHexluDlg::EndTest() {
  EnableWindow(IDC_WRITE, true);
  EnableWindow(IDC_READ, true);
  SetDlgItemText(IDC_TEST, kTestStart);
  m_bTestIdle = 1;
}

// One test frame per tick. Per transaction: on a port opened for it; a port
// that does not open (its message has been shown) ends the test. On a port
// kept open: the timer keeps running and each tick sends the frame on the
// open port; while no port is chosen a tick sends nothing.
void CHexluDlg::OnTimer(int id) {
  if (KeepsPortOpen()) {
    if (!Frame.empty() && m_nPortIndex > 0 && m_port.IsOpen()) SendFrame(Frame);
    Dialog::OnTimer(id);
    return;
  }
  KillTimer(kTestTimer);
  OpenPort();
  vqd::GetClock().SleepMs(kTestOpenWaitMs);
  if (!m_port.IsOpen()) {
    EndTest();
  } else {
    SendFrame(Frame);
    vqd::GetClock().SleepMs(kTestSendWaitMs);
    ClosePort();
    SetTimer(kTestTimer, kTestNextTickMs);
  }
  Dialog::OnTimer(id);
}

// The window goes away: its timer with it, and a port kept open is closed.
void CHexluDlg::OnDestroy() {
  Dialog::OnDestroy();
  KillTimer(kTestTimer);
  if (KeepsPortOpen() && m_nPortIndex > 0) {
    ClosePort();
    m_nPortIndex = 0;
  }
}
