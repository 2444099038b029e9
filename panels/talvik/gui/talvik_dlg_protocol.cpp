// The dialog's side of the conversation with an indicator unit. Every
// transaction opens the port by name, sends one request and takes its reply
// after a fixed wait, repeats once after a bad or missing reply, and closes
// the port again on every way out.
#include <QLineEdit>

#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/gui/ui_seam.h"
#include "panels/talvik/gui/talvik_dlg.h"

using namespace vqd::gui;

bool CTalvikDlg::OpenIndicatorPort() {
  m_port.portName = m_strPort;
  if (!m_port.Open(m_port.portName)) {
    Message(kMsgCannotOpen);
    return false;
  }
  m_port.SetMode(kIndicatorMode);
  return true;
}

// A reply too short for its own frame layout ends the transaction with the
// framework's invalid-argument message, without a repetition.
bool CTalvikDlg::Exchange(uint8_t function, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply) {
  vqd::Clock& clock = vqd::GetClock();
  const uint8_t address = talvik::UnitAddress(m_nOutput);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) clock.SleepMs(kRetryWaitMs);
    m_port.SendFrame(payload, function, address);
    clock.SleepMs(kReplyWaitMs);
    reply.clear();
    const talvik::FrameStatus status = m_port.ReceiveFrame(reply);
    if (status == talvik::kFrameAccepted) return true;
    if (status == talvik::kFrameMalformed) {
      ReportInvalidArgument(this);
      return false;
    }
  }
  Message(kMsgReceiveError);
  return false;
}

// Outside check mode the reply is parsed first: only a reply that holds a
// whole reading is shown and reported as read; one too short for it gets
// the framework's invalid-argument message and changes nothing, the stored
// reply included. In check mode the reply is stored as it came.
bool CTalvikDlg::ReadIndicator() {
  UpdateData(true);
  if (!OpenIndicatorPort()) return false;
  std::vector<uint8_t> reply;
  const bool received = Exchange(talvik::kFunctionRead, {}, reply);
  if (received && !m_bCheckMode) {
    const auto reading = talvik::ParseIndicatorReply(reply);
    if (!reading) {
      ReportInvalidArgument(this);
      m_port.Close();
      return false;
    }
    ShowReading(*reading);
    Message(kMsgReadDone);
  }
  if (received) m_storedReply = reply;
  m_port.Close();
  return received;
}

void CTalvikDlg::ShowReading(const talvik::IndicatorReading& reading) {
  for (const talvik::LineRecord& rec : reading.records) {
    SetDlgItemText(IDC_HEX, vqd::Format("0x%.4X ", static_cast<unsigned>(rec.code)));
    if (rec.line < 0) continue;
    // A code beyond the list shows its last item, the blank line.
    vqd::gui::ComboBox* combo = m_cbLine[rec.line];
    combo->SetCurSel(rec.code < combo->GetCount() ? rec.code : combo->GetCount() - 1);
  }
  if (reading.outputSelect) m_nOutput = *reading.outputSelect;
  SetDlgItemText(IDC_NAME, QString::fromUtf16(reading.name.data(), static_cast<qsizetype>(reading.name.size())));
  UpdateData(false);
}

talvik::IndicatorSettings CTalvikDlg::CurrentSettings() const {
  talvik::IndicatorSettings s;
  s.address = m_nAddress;
  for (int line = 0; line < 3; ++line) s.codes[line] = m_cbLine[line]->GetCurSel();
  s.outputSelect = m_nOutput;
  s.blankCode = m_cbLine[0]->GetCount() - 1;
  const QString name = GetDlgItemText(IDC_NAME);
  s.name.assign(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size()));
  return s;
}

// A name the record cannot carry is refused before anything is sent. The
// check compares the record with a copy of the stored reply without its
// address and function: equal only when both have the same length and the
// same bytes; the stored reply stays as it was read.
bool CTalvikDlg::WriteIndicator() {
  UpdateData(true);
  m_nAddress = static_cast<uint8_t>(vqd::ParseLeadingInt(ToUtf8(GetDlgItemText(IDC_ADDRESS))) & 0xFF);
  const auto record = talvik::BuildIndicatorRecord(CurrentSettings());
  if (!record) {
    Message(kMsgNameTooLong);
    m_bCheckResult = false;
    return false;
  }
  if (m_bCheckMode) {
    m_bCheckResult = m_storedReply.size() >= 3 &&
                     std::vector<uint8_t>(m_storedReply.begin() + 2, m_storedReply.end()) == *record;
    return true;
  }
  if (!OpenIndicatorPort()) {
    m_bCheckResult = false;
    return true;
  }
  // The echo: address 0x00, the function and the record.
  std::vector<uint8_t> expected = {0x00, talvik::kFunctionWrite};
  expected.insert(expected.end(), record->begin(), record->end());
  std::vector<uint8_t> reply;
  bool result = false;
  if (Exchange(talvik::kFunctionWrite, *record, reply)) {
    result = reply == expected;
    Message(result ? kMsgWriteDone : kMsgEchoMismatch);
  }
  m_port.Close();
  m_bCheckResult = result;
  return true;
}

void CTalvikDlg::OnBnClickedRead() { ReadIndicator(); }

void CTalvikDlg::OnBnClickedWrite() { WriteIndicator(); }

// The check stops with the read's own message when its read fails: only a
// reply read now is compared with the dialog.
void CTalvikDlg::OnBnClickedCheck() {
  m_bCheckMode = true;
  if (ReadIndicator() && WriteIndicator()) Message(m_bCheckResult ? kMsgCheckPassed : kMsgCheckFailed);
  m_bCheckMode = false;
}
