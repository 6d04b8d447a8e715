// Windows dialog boxes from dialog templates ('WDLG' resources in the published little-endian
// template layout), run as modal dialogs of the layer, with their dialog procedure, the messages it
// is sent and the list boxes it fills.
//
// DialogBoxParamA lays the template out (dialog units through the dialog base units and the
// application interface's font scale), makes a dialog whose item n is the control with id n (ids 1
// to 4095; ids between are left empty, controls of other ids such as 0xFFFF follow), sends the procedure WM_INITDIALOG and then, as the user acts,
// WM_COMMAND (buttons: BN_CLICKED; edit texts: EN_CHANGE as they are typed into; list boxes with LBS_NOTIFY: LBN_SELCHANGE and LBN_DBLCLK; the
// Escape key: IDCANCEL) and WM_CLOSE (the close box). EndDialog ends it with its result. Every
// count, size and text of a template is checked against its resource; a damaged template gives -1.
//
// List boxes hold texts (Windows-1252; the wide messages convert) and a 32-bit value per row; with
// LBS_SORT a new text goes in order ignoring case and accents. Buttons, check boxes, radio buttons, static and
// edit texts become the dialog's own items.
//
// A list box with LBS_OWNERDRAWFIXED draws no text of its own: each row that shows is drawn by the
// dialog procedure, which is sent WM_DRAWITEM with a DRAWITEMSTRUCT (the row, its state, its 32-bit
// value, its rectangle in the dialog and the dialog's device context) whenever the row is drawn or its
// selection changes. A selected row has the focus (one row is chosen at a time).
//
// A combo box (drop-down list, class 0x85) holds rows the same way (CBS_SORT sorts them) and shows the
// chosen one in a box one line high. The height it was given (its template's, or one set with
// SetWindowPos) is that of the box with its list dropped. A click on it (or Alt+Down or F4 while it
// has the keyboard) sends CBN_DROPDOWN and then drops its list: a top-level window of class
// "ComboLBox" as wide as the box, below it (above it when it fits better there), as high as the
// given height leaves room for and no higher than its rows need, with a scroll bar when they do not
// all show; the dialog may size that window while it hears CBN_DROPDOWN (CB_GETITEMHEIGHT gives a
// row's height). In the list the row shown is highlighted; the arrows, Page Up and Page Down, Home,
// End and a letter move the highlight; a click on a row (or the release of the press that dropped
// the list on a row) or Return chooses; Escape or a click anywhere else closes the list unchanged.
// With CBS_OWNERDRAWFIXED its rows are drawn by the dialog procedure (WM_DRAWITEM, ODT_COMBOBOX, in
// the list window's device context). Once clicked the box has the keyboard: the up and down arrows,
// Home and End, and a letter (the next row that starts with it) choose a row without dropping the
// list; a click on another item or Tab gives the keyboard back. A choice that changes the row sends
// CBN_SELCHANGE, and a list that closes CBN_CLOSEUP; the messages set no row as chosen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"

namespace w32 {

using WPARAM = uintptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The text metrics of a font (the dialog font's go to the application interface's scale slot).
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr LRESULT LB_ERR = -1;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr LRESULT CB_ERR = -1;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_SORT = 0x0100;
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_CENTER = 0x0800;

constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return (WPARAM{high} << 16) | low; }
// A template named by number instead of by name.
inline LPCSTR MAKEINTRESOURCEA(uint16_t id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }

// The template of the module (nil: the program's) named templateName ('WDLG' by name, or by number
// through MAKEINTRESOURCEA); -1 when it is missing or damaged or no dialog can be made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam);
// The layer's own: a dialog box from template bytes of a known size (checked against it); resId is
// the dialog's resource id as the Dialog Manager and the test rig see it (0: made in memory).
INT_PTR DialogBoxTemplateA(const void* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM initParam,
                           int16_t resId = 0);
// The layer's own: the screen rectangle of the row of list box `item` of a dialog box up whose text
// is `text` (ignoring case), scrolled into view first; false when there is none.
bool GetListRowGlobalRect(tb::DialogPtr dialog, int16_t item, const std::string& text, tb::Rect* rect);
// The layer's own: the row (from 0) of combo box `item` of a dialog box up whose text is `text`
// (ignoring case); -1 when there is none.
int GetComboRowIndex(tb::DialogPtr dialog, int16_t item, const std::string& text);
// The layer's own: the screen rectangle of the row whose text is `text` (ignoring case) in the list
// of the combo box whose list is dropped, scrolled into view first; false when no list is dropped or
// it has no such row.
bool GetDroppedRowGlobalRect(const std::string& text, tb::Rect* rect);
// The layer's own: appends the controls of a page's template behind those of a joined template (its
// bytes), each control on a 4-byte boundary with its id raised by idOffset, and raises the joined
// template's control count. False, the joined bytes unchanged, when either template is damaged or the
// joined one would hold more controls than a template may.
bool AppendTemplateControls(std::string* joined, const void* page, size_t size, WORD idOffset);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The state of a check box or radio button of a dialog box up (an automatic check box, BS_AUTOCHECKBOX,
// turns itself on and off as it is clicked), and setting it.
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// The control that follows a control of a dialog box up in the template's order (GW_HWNDNEXT), and a
// dialog box's first control (GW_CHILD), the only relations answered; nil after the last one and for
// a window that is no control (GW_HWNDNEXT) or no dialog box (GW_CHILD) up.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND window, UINT relation);
// The window class of a control of a dialog box up ("Button", "Edit", "Static", "ListBox",
// "ComboBox"; other classes by their name in the template), or the class a window the layer made
// of its own was given ("ComboLBox" for a dropped list): its length, 0 for another window.
int GetClassNameA(HWND window, char* name, int room);
// The layer's own: the style of a control of a dialog box up as its template gives it (0 for another
// window); GetWindowLongA answers GWL_STYLE with it.
DWORD GetDlgControlStyle(HWND window);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace w32
