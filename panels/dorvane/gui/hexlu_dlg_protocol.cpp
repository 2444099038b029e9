// The dialog's side of the serial link to a display unit. Every transaction
// opens the chosen port, does its work with fixed waits and closes the port
// again; nothing is held open between transactions or test ticks.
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
  m_nPortIndex = index;
  // "НЕТ" keeps the last name; the index says that no port is chosen.
  if (index >= 1 && index <= 8) m_strPortName = "COM" + std::to_string(index);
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
// prompt instead of putting a count of 7 into the frame as 0xE0.
void CHexluDlg::OnBnClickedWrite() {
  if (!UpdateData(true)) return;
  Frame = dorvane::BuildDisplayWriteFrame(profile_.frame, m_nScreenCount, m_nTime, ScreenLineCodes);
  OpenPort();
  if (!m_port.IsOpen()) return;
  SendFrame(Frame);
  vqd::GetClock().SleepMs(kWriteWaitMs);
  ClosePort();
}

void CHexluDlg::OnBnClickedRead() {
  Frame = dorvane::BuildDisplayReadRequest(profile_.frame);
  OpenPort();
  if (!m_port.IsOpen()) return;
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
  vqd::GetClock().SleepMs(kReadCloseWaitMs);
  ClosePort();
}

// A reply too short to hold every code changes nothing: the framework's
// invalid-argument message, and the layout, the count and the time stay.
// The count bits are taken over as they come, also for 6 to 8 screens; the
// reply's checksum is not looked at.
void CHexluDlg::ParseReadReply() {
  const auto data = dorvane::ParseDisplayReadReply(profile_.frame, Reply);
  if (!data) {
    ReportInvalidArgument(this);
    return;
  }
  m_nScreenCount = data->screenCount;
  m_nTime = data->timeS;
  ScreenLineCodes = data->codes;
  EnableScreensForCount(m_nScreenCount);
  UpdateData(false);
  m_nPrevScreenCount = m_nScreenCount;
  ShowScreen(m_nScreen);
}

void CHexluDlg::OnBnClickedTest() {
  if (m_bTestIdle) {
    EnableWindow(IDC_WRITE, false);
    EnableWindow(IDC_READ, false);
    // As with "Запись": a field that fails its prompt starts no test.
    if (!UpdateData(true)) {
      EnableWindow(IDC_WRITE, true);
      EnableWindow(IDC_READ, true);
      return;
    }
    const size_t series = static_cast<size_t>(m_nSeries) < profile_.series.size() ? static_cast<size_t>(m_nSeries)
                                                                                    : profile_.series.size() - 1;
    Frame = dorvane::BuildDisplayTestFrame(profile_.series[series].testValues);
    SetDlgItemText(IDC_TEST, kTestStop);
    m_bTestIdle = 0;
    SetTimer(kTestTimer, kTestFirstTickMs);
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

// One test frame per tick, on a port opened for it; a port that does not
// open (its message has been shown) ends the test.
void CHexluDlg::OnTimer(int id) {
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
