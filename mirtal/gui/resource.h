// Resource ids of Mirtal: its main dialog and the dialog's controls.
#pragma once

#include "common/gui/win_types.h"

// The about box (IDD_ABOUTBOX), its menu text (IDS_ABOUTBOX) and the icon
// (IDR_MAINFRAME) have the ids of common/gui/win_types.h.
inline constexpr int IDD_MIRTAL_DIALOG = 102;

// Controls of the main dialog.
enum MirtalControlId : int {
  IDC_CELL_SIZE = 1004,
  IDC_WRITE = 1006,             // "Запись"
  IDC_READ = 1009,              // "Чтение"
  IDC_ADDRESS1_LABEL = 1010,
  IDC_ADDRESS1_SPIN = 1011,
  IDC_ADDRESS1 = 1012,
  IDC_TRANSFER_MODE_LABEL = 1013,
  IDC_TRANSFER_ASCII = 1014,    // hidden radio " ASCII", first of the transfer-mode group
  IDC_TRANSFER_RTU = 1015,
  IDC_BAUD1_LABEL = 1016,
  IDC_BAUD1 = 1017,
  IDC_PARITY1_LABEL = 1018,
  IDC_PARITY1 = 1019,
  IDC_STOP1_LABEL = 1020,
  IDC_STOP1 = 1021,
  IDC_COM_PORT_LABEL = 1022,
  IDC_COM_PORT = 1023,          // PC serial port
  IDC_PROGRESS = 1024,
  IDC_OPEN = 1025,              // "Открыть"
  IDC_SAVE = 1026,              // "Сохранить"
  IDC_REGISTER_LIST = 1027,
  IDC_CONFIG_FILE_NAME = 1028,
  IDC_PROTOCOL1 = 1029,
  IDC_VERIFY = 1030,            // "Проверка"
  IDC_ASDU_ADDRESS_SIZE = 1031,
  IDC_IOA_SIZE = 1032,
  IDC_COT_SIZE = 1033,
  IDC_ASDU_TYPE = 1034,
  IDC_BAUD2_LABEL = 1035,
  IDC_CELL_SIZE_SPIN = 1036,
  IDC_THREE_WIRE = 1037,        // first of the wiring group
  IDC_FOUR_WIRE = 1038,
  IDC_BAUD2 = 1039,
  IDC_PARITY2_LABEL = 1040,
  IDC_E5_FC0 = 1041,
  IDC_E5_FC11 = 1042,
  IDC_E5_FC9 = 1043,
  IDC_SYNC_CLOCK = 1044,        // hidden "Синхронизировать часы"
  IDC_RETURN_ASDU = 1045,
  IDC_VOLTAGE_RATIO_A = 1046,
  IDC_VOLTAGE_RATIO_B = 1047,
  IDC_VOLTAGE_RATIO_C = 1048,
  IDC_CURRENT_RATIO_A = 1049,
  IDC_CURRENT_RATIO_B = 1050,
  IDC_CURRENT_RATIO_C = 1051,
  IDC_PARITY2 = 1052,
  IDC_STOP2_LABEL = 1053,
  IDC_STOP2 = 1054,
  IDC_PROTOCOL2 = 1055,
  IDC_ADDRESS2_LABEL = 1056,
  IDC_ADDRESS2 = 1057,
  IDC_ADDRESS2_SPIN = 1058,
  IDC_DEFAULT = 1060,           // hidden default button
  IDC_PORT2_GROUP = 1061,
  IDC_VOLTAGE_RATIO_LABEL = 1062,
  IDC_CURRENT_RATIO_LABEL = 1063,
  IDC_FIRMWARE_LABEL = 1064,
  IDC_IP_ADDRESS = 1071,
  IDC_IP_MASK = 1072,
  IDC_IP_GATEWAY = 1073,
  IDC_CYCLIC = 1074,
  IDC_CYCLIC_PERIOD = 1075,
  IDC_CYCLIC_PERIOD_LABEL = 1076,
  IDC_PORT1_GROUP = 1077,
  IDC_TCP_PORT = 1078,
  IDC_MODEL_LABEL = 1079,
  IDC_CHECKSUM_LABEL = 1080,
  IDC_EXCLUDE_PF_DPF = 1081,
};
