// Data exchange of the main dialog, in the order of its bindings.
#include <QLineEdit>

#include "common/gui/data_exchange.h"
#include "mirtal/core/ethernet_settings.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

// Binds the dialog's controls to member pointers and moves field values between controls and
// members, in the direction UpdateData asks for. Combos, ratio edits and IP fields get only a
// pointer here, so other methods read and set their contents directly.
void CMirtalDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ASDU_TYPE, m_cbAsduType);
  DDX_Control(dx, IDC_COT_SIZE, m_cbCotSize);
  DDX_Control(dx, IDC_IOA_SIZE, m_cbIoaSize);
  DDX_Control(dx, IDC_PROTOCOL1, m_cbProtocol1);
  DDX_Control(dx, IDC_ASDU_ADDRESS_SIZE, m_cbAsduAddressSize);
  DDX_Control(dx, IDC_CELL_SIZE_SPIN, m_spinCellSize);
  DDX_Control(dx, IDC_REGISTER_LIST, m_list);
  DDX_Control(dx, IDC_PROGRESS, m_progress);
  DDX_Control(dx, IDC_STOP1, m_cbStopBits1);
  DDX_Control(dx, IDC_COM_PORT, m_cbComPort);
  DDX_Control(dx, IDC_PARITY1, m_cbParity1);
  DDX_Control(dx, IDC_BAUD1, m_cbBaud1);
  DDX_Control(dx, IDC_ADDRESS1_SPIN, m_spinAddress1);
  DDX_Radio(dx, IDC_TRANSFER_ASCII, m_nTransferMode);
  DDX_Text(dx, IDC_CONFIG_FILE_NAME, m_strConfigFileName);
  DDX_Text(dx, IDC_CELL_SIZE, m_nCellSize);
  DDX_Text(dx, IDC_CYCLIC_PERIOD, m_nCyclicPeriod);
  DDX_Text(dx, IDC_TCP_PORT, m_nTcpPort);
  // Checks the port number that the line above has just taken, so the two stay together; when it
  // fails, a save stops before its file dialog.
  DDV_MinMaxUInt(dx, m_nTcpPort, 0, mirtal::kMaxTcpPort);
  // m_nWiring is not exchanged here: loading a file derives this index from it before
  // UpdateData(false).
  DDX_Radio(dx, IDC_THREE_WIRE, m_nWiringRadio);
  DDX_Text(dx, IDC_ADDRESS1, m_nAddress1);
  // These checks mirror m_nIecOptions, so IecOptionsToChecks must run before they are shown.
  DDX_Check(dx, IDC_E5_FC0, m_bE5Fc0);
  DDX_Check(dx, IDC_E5_FC11, m_bE5Fc11);
  DDX_Check(dx, IDC_E5_FC9, m_bE5Fc9);
  DDX_Check(dx, IDC_CYCLIC, m_bCyclic);
  DDX_Check(dx, IDC_RETURN_ASDU, m_bReturnAsdu);
  DDX_Check(dx, IDC_EXCLUDE_PF_DPF, m_bExcludePfDpf);
  // Relies on six consecutive control ids: i = 5 reaches 1051 from 1046.
  for (int i = 0; i < 6; ++i) DDX_Control(dx, IDC_VOLTAGE_RATIO_A + i, m_editRatio[i]);
  DDX_Control(dx, IDC_BAUD2, m_cbBaud2);
  DDX_Control(dx, IDC_STOP2, m_cbStopBits2);
  DDX_Control(dx, IDC_PARITY2, m_cbParity2);
  DDX_Control(dx, IDC_PROTOCOL2, m_cbProtocol2);
  DDX_Control(dx, IDC_ADDRESS2, m_editAddress2);
  DDX_Control(dx, IDC_ADDRESS2_SPIN, m_spinAddress2);
  DDX_Text(dx, IDC_ADDRESS2, m_nAddress2);
  DDX_Control(dx, IDC_IP_ADDRESS, m_ipAddress);
  DDX_Control(dx, IDC_IP_MASK, m_ipMask);
  DDX_Control(dx, IDC_IP_GATEWAY, m_ipGateway);
}
