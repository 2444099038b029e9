// Resource ids of Quenor: the main dialog, the four settings pop-ups and
// their controls.
#pragma once

#include "common/gui/win_types.h"

// The icon (IDR_MAINFRAME), the about box and its menu text have the ids of
// common/gui/win_types.h.
inline constexpr int IDD_QUENOR_DIALOG = 102;
inline constexpr int IDD_OPEN_FILE = 131;
inline constexpr int IDD_RS485 = 132;
inline constexpr int IDD_NOMINAL = 135;
inline constexpr int IDD_IEC_PROPERTY = 137;

// Template 102.
enum QuenorControlId : int {
  IDC_VOLTAGE_GROUP = 1002,
  IDC_CURRENT_GROUP = 1003,
  IDC_UA = 1005,
  IDC_UB = 1007,
  IDC_UC = 1009,
  IDC_UPH_AVG = 1011,
  IDC_UCP = 1013,
  IDC_IA = 1015,
  IDC_IB = 1017,
  IDC_IC = 1019,
  IDC_ICP = 1021,
  IDC_UO = 1026,
  IDC_ACTIVE_GROUP = 1027,
  IDC_IO = 1029,
  IDC_PA = 1031,
  IDC_PB = 1033,
  IDC_PC = 1035,
  IDC_FREQUENCY_GROUP = 1037,
  IDC_P = 1039,
  IDC_REACTIVE_GROUP = 1041,
  IDC_QA = 1043,
  IDC_QB = 1045,
  IDC_QC = 1047,
  IDC_Q = 1049,
  IDC_DEFAULT = 1050,            // hidden default push button: Enter
  IDC_REQUEST_COUNT = 1051,      // hidden
  IDC_ANSWER_COUNT = 1052,       // hidden
  IDC_F = 1053,
  IDC_QF_GROUP = 1054,
  IDC_APPARENT_GROUP = 1055,
  IDC_SA = 1057,
  IDC_SB = 1059,
  IDC_SC = 1061,
  IDC_S = 1062,
  IDC_UAB = 1064,
  IDC_UBC = 1066,
  IDC_UCA = 1068,
  IDC_QFA = 1071,
  IDC_QFB = 1073,
  IDC_QFC = 1075,
  IDC_HIDDEN_QF = 1077,          // the hidden box "Полная мощность (Sl), ВА"
  IDC_HIDDEN_PHASE_A = 1080,
  IDC_HIDDEN_PHASE_B = 1082,
  IDC_HIDDEN_PHASE_C = 1084,
  IDC_HIDDEN_SL = 1086,
  IDC_I1 = 1087,                 // hidden: positive-sequence current
  IDC_I2 = 1089,                 // hidden: negative-sequence current
  IDC_POLL_PERIOD = 1090,
  IDC_MIN_POLL_PERIOD = 1091,    // hidden
  IDC_DURATION = 1092,
  IDC_REMAINING = 1093,
  IDC_START = 1094,
  IDC_STOP = 1095,
  IDC_DEVICE_TIME = 1096,
  IDC_SAVE = 1097,
  IDC_ASDU = 1098,
  IDC_PC_TIME = 1099,
  IDC_COS_A = 1102,              // the hidden box "COSф"
  IDC_COS_B = 1104,
  IDC_COS_C = 1106,
  IDC_FILE = 1107,               // "Файл"
  IDC_DPF_GROUP = 1108,
  IDC_RS485 = 1110,              // "RS-485"
  IDC_DPFA = 1111,
  IDC_NOMINAL = 1112,            // "Номинальные значения"
  IDC_IEC101 = 1113,             // "МЭК-101"
  IDC_CODE = 1114,               // "Код" / "Физ. ед"
  IDC_DPFB = 1117,
  IDC_RECORD_TIME = 1118,        // "Время записи"
  IDC_DPFC = 1120,
  IDC_DPF = 1122,
  IDC_GROUP = 1127,              // interrogation group: "Общий", "1".."16"
  IDC_SYNC_CLOCK = 1130,
  IDC_MODE_GROUP = 1132,         // radios 1132..1134: IecPollMode
  IDC_MODE_READ = 1133,
  IDC_MODE_LINK = 1134,
  IDC_FCB_OFF = 1136,            // hidden radios 1136, 1137: the FCB toggle
  IDC_FCB_ON = 1137,
  IDC_DELAY = 1138,
  IDC_DELAY_MS = 1139,
  IDC_PF_GROUP = 1155,
  IDC_PFA = 1157,
  IDC_PFB = 1159,
  IDC_PFC = 1161,
  IDC_PF = 1163,
  IDC_PROTOCOL = 1141,
  IDC_ADDRESS = 1142,
  IDC_ADDRESS_SPIN = 1143,
  IDC_IP_ADDRESS = 1144,
  IDC_IP_LABEL = 1145,
};

// Template 131: the configuration file.
enum OpenFileControlId : int {
  IDC_OPEN_FILE = 1108,          // "Открыть"
  IDC_FILE_NAME = 1109,
};

// Template 132: the PC serial port and its line.
enum Rs485ControlId : int {
  IDC_PORT = 1023,
  IDC_PARITY = 1087,
  IDC_STOP_BITS = 1088,
  IDC_BAUD = 1089,
};

// Template 135: the nominal values.
enum NominalControlId : int {
  IDC_NOMINAL_VOLTAGE = 1098,
  IDC_NOMINAL_CURRENT = 1099,
};

// Template 137: the IEC 60870-5-101 field sizes.
enum IecPropertyControlId : int {
  IDC_IEC_ADDRESS = 1119,        // hidden
  IDC_ASDU_ADDRESS_SIZE = 1120,
  IDC_IOA_SIZE = 1121,
  IDC_COT_SIZE = 1122,
  IDC_FIXED_FRAME_SIZE = 1124,   // hidden
};

// Timers of the main dialog.
inline constexpr int kPollTimer = 1;
inline constexpr int kRecordTimer = 2;
