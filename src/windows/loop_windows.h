// The window system's state that the event loop reads, and the window services the loop calls.
//
// The current window, its kind and class are the window module's (CurWin, CurWinKind and FrontClass,
// windows/window_updates.h): the one activation made current, never a palette. The front palette,
// the layer order and the palette numbers are read from the window list; the flags below are plain
// values until their windows are built. Every service records its
// call (base/standin_calls.h) so that tests can see what the loop asked the windows to do.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "windows/prompt_stack.h"  // UpdPrompt
#include "windows/report_win.h"  // ReportWinInUse, BeepOnReport
#include "windows/toolbox_pal.h"  // SelectToolByArrow
#include "windows/window_activate.h"
#include "windows/window_drag.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

struct LoopWinState {
  bool layerRepaint = false;          // a window-layer repaint was asked for
  bool toolBoxRedraw = false;         // the toolbox is marked for redrawing
  bool fullScreen = false;            // full-screen mode
  bool sectionForeign = false;        // the front section window's marker belongs to another member
  bool projForWin = true;             // the 3D window of the current window takes a projection
  bool palettesEnabled = true;        // palettes take edits
  bool infoBoxEditEnabled = true;     // the Info box takes edits
  bool watchDialogs = true;           // long operations under a dialog watch the break keys
  bool drawingBlocked = false;        // drawing is blocked (no updates during long operations)
  int32_t navCameraCount = 0;         // the selected cameras the navigation palette shows
  int32_t navLastCamera = 0;
};
LoopWinState& LoopWin();
void ResetLoopWin();
// A finishing click of a tool palette: the Info box's done button (its first input indicator, item
// 7) or its cancel button (the second, item 8). The palette reports it while it handles the click;
// the event loop takes it (and so clears it) after the palette's event was dispatched.
enum class PaletteFinish : uint8_t { kNone, kDone, kCancel };
void ReportPaletteFinish(PaletteFinish finish);
PaletteFinish TakePaletteFinish();
// The current window is marked to be drawn anew (its window record's rebuild flag).
bool CurWinNeedsRebuild();

// Elements are selected in the plan's 3D window. The program turns this off at start and nothing
// turns it on: selection in the 3D window is not offered, so the answer is false.
bool Select3DOn();
// The picture-guide resource file is open (windows/pic_viewer.h); while it is closed the guides'
// menu items do nothing.
bool PictureGuidesOpen();

// The front palette: the window at the top of the layer order (window_list.h GetTopWin) when it is
// a palette (kinds 3 to 13), else nil; whether it is a modeless palette dialog (kind 10); its dialog
// id (0 without one).
tb::WindowPtr FrontPalette();
bool FrontPaletteIsDlg();
int16_t FrontPaletteDlgId();
// A palette holds the keyboard: a coordinate-box field or a control-box value is being typed. The
// front palette dialog is then not the active one for the event loop: keys go to it, the loop gives
// it idle time, and the shift flag stays as it was when the typing began.
bool PaletteHoldsKeys();
// The palette number of a modeless palette dialog (1 coordinate box, 2 control box, 3 Info box, 4
// toolbox; 0 for the other palette dialogs and for any other window).
int16_t PaletteNumberOf(tb::WindowPtr window);

// The kind of the frontmost window of the screen, a palette included (0 none, 1 a dialog, 2 a window
// outside the list), and whether a floor plan window exists.
int16_t LoopRawFrontKind();
bool LoopHasPlanWin();

// Recorded window services.
void DispatchPaletteEvent(tb::WindowPtr palette, const tb::EventRecord& event);
void StoredViewsClick();
// A click in the picture guide viewer (kind 57), the current window.
void ListWinClick();
void TextWinClick(bool shift);
void TextWinKey(uint8_t ch);
// A click in an element data window; true when the current window is to be shown again.
bool DialogWinClick(int16_t kind, bool shift);
// The idle time of the library part editor in front (its caret blinks).
void DialogWinIdle();
void DialogWinKey(int16_t kind, uint8_t ch);
// The window modules' operations the loop and the point input call (each is described with its
// module): ShowHideWin (windows/window_activate.h), ScrollWinToMarquee (windows/scroll_bars.h) and
// SetProgressKind (windows/progress_win.h).
void ShowHideWin(tb::WindowPtr window, bool show);
void ScrollWinToMarquee(tb::WindowPtr window);
void SetProgressKind(int16_t n);
void UpdToolBox();
void LayerRepaint();
void StartPromptInput();

void EndPromptInput();
void Switch3DMode(tb::WindowPtr window);
// The current window of that kind brought up to date after a click made it current (the 3D windows;
// the other kinds are not refreshed yet).
void RefreshWinOfKind(int16_t kind);
void UpdateTextCaret();
// A short note beside the cursor (the last one shown is kept for tests).
// A context click in the control box or the toolbox: true when the palette handled it itself.
bool PaletteContextClick(tb::WindowPtr palette);
// Window services the menu updates call.
void EnablePalettes(bool on);
void EnableInfoBoxEdit(bool on);
bool Set3DProjForWin(tb::WindowPtr window);
// The kind of the 3D window that belongs to the window (27 or 28); 0 none.
int16_t Get3DWinKindFor(tb::WindowPtr window);
bool TextWinCanUndo();
int32_t ZoomHistoryCount(tb::WindowPtr window);
// The current tool's button, and the toolbox, control box item, layer label and element list palette.
// RedrawToolPalettes draws the toolbox, the control box's layer item and refreshes the element list.
void RedrawToolButton();
void RedrawToolPalettes();
void UpdCameraPalette();
// Menus the window system builds for window lists.
bool IsWinListMenu(int16_t menuId);
// The modeless element data window of a tool.
void OpenElemDataWin(int16_t tool, int16_t a, int16_t b, int16_t c);
// The picture guides: the index of a guide in the series table (negative: none) and its viewer.
int16_t FindPictureGuide(int16_t item);
void ShowPictureGuide(int16_t item);
// The cursor over dialog windows and text windows follows the mouse.
void TrackDialogCursor();
void TrackTextCursor();
// A character typed in a drawing window goes to the control box, which is made the front palette (a
// number typed there opens its first value). The coordinate box takes keys only while one of its
// fields is being typed (a click opens one): letters typed for a text or a command never open its
// fields. Nothing when the control box is not open.
void ActivateInfoBox(uint8_t ch);
// The front palette's dialog made active, and its keyboard focus given up (an open field of it
// accepted).
void ActivatePaletteDlg(tb::WindowPtr palette);
// The coordinate box is the front palette.
bool CoordBoxInFront();
// Ends the typing of every palette field (coordinate box, control box, a navigation palette's field):
// each value is taken, or refused with a beep; the menus are whole again.
void EndPaletteTyping();
// The navigation palette filled with the cameras, and brought up to date.
void FillNavPalette();
void UpdViewPalette();

// The plan window's views button (input state 48): the QuickViews palette is made and shown when it
// is not visible, and the window layers put in order again (windows/quick_views_palette.cpp).
void ShowQuickViewsPalette();
// A tip balloon with the text at the cursor until the mouse button is released or the cursor moves
// away from where it was; nothing without the button down (windows/tip_balloon.cpp).
void ShowTipText(const char* text);
