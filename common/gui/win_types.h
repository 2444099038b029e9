// Numbers of the dialog layer that the programs share with their original
// platform: message-box flags and answers, show commands, system commands
// and the control notifications that handlers are bound to.
#pragma once

namespace vqd::gui {

// Message-box flags (buttons | icon) and answers.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
inline constexpr unsigned MB_ICONMASK = 0x00F0;

// Dialog results and the ids of the OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Id of controls that nobody addresses (labels, frames).
inline constexpr int IDC_STATIC = -1;

// Resource ids that every program uses alike: the about box's template,
// the text of its window-menu entry, and the program's icon.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDR_MAINFRAME = 128;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// System commands (OnSysCommand). The about entry that the main dialogs add
// to their window menu uses 0x0010.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned SC_CLOSE = 0xF060;

// Control notifications. The first group arrives through OnCommand, the
// second through OnNotify; both end in the message map.
enum Notify {
  BN_CLICKED,       // push button, check box, radio button clicked
  EN_CHANGE,        // edit text changed (also by SetDlgItemText)
  EN_SETFOCUS,
  EN_KILLFOCUS,
  CBN_SELCHANGE,    // the user chose an item of a drop-down list
  CBN_SETFOCUS,
  CBN_KILLFOCUS,
  STN_CLICKED,      // a static text with click notification was clicked
  UDN_DELTAPOS,     // a spin is about to step: pos, delta; result != 0 vetoes
  NM_DBLCLK,        // double click in a list: item (-1 off the rows)
  LVN_ITEMCHANGED,  // a list row's state (selection) changed: item
};

inline bool IsCommandNotification(Notify code) { return code <= STN_CLICKED; }

}  // namespace vqd::gui
