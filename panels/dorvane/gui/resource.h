// Resource ids of Dorvane: the main dialog and its controls.
#pragma once

#include "common/gui/win_types.h"

// The icon (IDR_MAINFRAME) has the id of common/gui/win_types.h.
inline constexpr int IDD_HEXLU_DIALOG = 102;

enum HexluControlId : int {
  IDC_PORT = 1001,           // PC serial port: "НЕТ", "COM1".."COM8"
  IDC_WRITE = 1002,          // "Запись"
  IDC_READ = 1003,           // "Чтение"
  IDC_TEST = 1004,           // "Старт тест" / "Стоп тест"
  IDC_PORT_LABEL = 1005,
  IDC_SERIES1 = 1006,        // first of the series radios
  IDC_SERIES2 = 1007,
  IDC_SERIES3 = 1008,
  IDC_SERIES4 = 1009,
  IDC_SERIES_GROUP = 1010,
  IDC_SCREEN1 = 1011,        // first of the screen radios
  IDC_SCREEN2 = 1012,
  IDC_SCREEN3 = 1013,
  IDC_LINE1 = 1014,          // line combos 1014..1021 for lines 1..8
  IDC_LINE8 = 1021,
  IDC_SCREEN4 = 1022,
  IDC_SCREEN5 = 1023,
  IDC_DISPLAY_GROUP = 1029,
  IDC_TIME = 1030,           // indication time, s
  IDC_TIME_SPIN = 1031,
  IDC_SCREEN_COUNT = 1032,
  IDC_SCREEN_COUNT_SPIN = 1033,
};

// The screen radios in screen order.
inline constexpr int kScreenRadioIds[] = {IDC_SCREEN1, IDC_SCREEN2, IDC_SCREEN3, IDC_SCREEN4, IDC_SCREEN5};
