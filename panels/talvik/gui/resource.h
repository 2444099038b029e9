// Resource ids of Talvik: the main dialog and its controls.
#pragma once

#include "common/gui/win_types.h"

// The about box (IDD_ABOUTBOX), its menu text (IDS_ABOUTBOX) and the icon
// (IDR_MAINFRAME) have the ids of common/gui/win_types.h.
inline constexpr int IDD_TALVIK_DIALOG = 102;

enum TalvikControlId : int {
  IDC_PORT = 1000,              // PC serial port: "COM1".."COM8", "НЕТ"
  IDC_ADDRESS = 1001,           // hidden: the indicator address put into the record
  IDC_ADDRESS_SPIN = 1002,
  IDC_HEX = 1003,               // hidden: a hexadecimal value (the last line code read)
  IDC_HEX_SPIN = 1004,
  IDC_FORMAT_HEX = 1005,        // hidden default button "Button1": Enter
  IDC_NAME = 1006,              // "Имя индикатора"
  IDC_READ = 1008,              // "Чтение"
  IDC_CHECK = 1009,             // "Проверка"
  IDC_WRITE = 1010,             // "Запись"
  IDC_LINE1 = 1012,             // line combos 1012..1014 for lines 1..3
  IDC_LINE2 = 1013,
  IDC_LINE3 = 1014,
  IDC_OUTPUT_INDICATOR = 1015,  // hidden radios: "Индикатор" (first of the group)
  IDC_OUTPUT_A = 1016,          // "Выход A"
  IDC_OUTPUT_B = 1017,          // "Выход B"
  IDC_OUTPUT_C = 1018,          // "Выход C"
  IDC_REDUCED_LIST = 1020,      // "   VQD110, VQD120"
};
