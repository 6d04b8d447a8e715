// Window creation and placement: the one creation routine of every listed window, the openers of
// document windows (at their remembered or default place) and of palette and dialog windows (sized
// by their template), the default rectangle of each kind, the check that a remembered rectangle is
// still usable, and the placement routines of the palettes.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/windows.h"
#include "windows/window_list.h"

// Creates a window with its record, list entry, controls, view holder, document record and Window
// menu entry by class. behind: nil, tb::kFrontmost or a window; templateId: the window definition id
// of plain windows, the dialog template of dialogs. Beeps and answers nil (nothing left) when the
// window or its list entry cannot be made.
tb::WindowPtr CreateWin(const tb::Rect* bounds, const char* docName, const char* title, int16_t templateId,
                        tb::WindowPtr behind, WinKind kind, int16_t number, const tb::Rect* pictRect, int16_t suffix,
                        tb::WindowPtr owner);
// Opens a document window of a kind; nil when the close of an existing single window was refused.
tb::WindowPtr OpenWinOfKind(const char* docName, const char* title, WinKind kind, tb::WindowPtr owner);
tb::WindowPtr OpenTemplateWin(int16_t templateId, const char* docName, const char* title, WinKind kind, int16_t number,
                              const tb::Rect* rect, int16_t docKind, tb::WindowPtr owner);
int16_t GetDefaultDocKind(WinKind kind, tb::WindowPtr owner);
// The eight control slots of a window (nil handles where a slot is empty).
void NewWinControls(tb::WindowPtr window, WinKind kind);
tb::ControlHandle GetWinControl(tb::WindowPtr window, int16_t slot);

void FitWinRect(WinKind kind, tb::Rect* rect, bool clipToDesktop);
void DefaultWinRect(WinKind kind, tb::Rect* rect);
void PlaceOnPictScreen(tb::Rect* rect);

// Placement routines of the palettes.
void GetMainScreenRect(tb::Rect* rect, int16_t* width, int16_t* height);
int16_t GetPaletteFrame();
int16_t GetBarHeight();
int16_t GetLeftBarWidth(int16_t screenHeight);
void PlaceBelowBar(const tb::Rect* reference, int16_t a, int16_t b, tb::Rect* out);
void PlaceInside(const tb::Rect* reference, int16_t a, int16_t b, bool vertical, tb::Rect* out);
void PlaceBottomLeft(const tb::Rect* reference, int16_t a, int16_t b, tb::Rect* out);
void PlaceBottomBeside(const tb::Rect* reference, const tb::Rect* other, int16_t a, int16_t b, tb::Rect* out);
void PlaceTopRight(const tb::Rect* reference, int16_t a, int16_t b, tb::Rect* out);

// The section id the next section window (kind 22) is made with (its holder's database needs it).
void SetNextSectionWinId(int16_t id);

// Disposes of a window with everything its record owns, without a save question (the close of a
// window until closing is built). A listed window without a record only leaves the list.
void DisposeWin(tb::WindowPtr window);
