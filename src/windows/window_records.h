// Services on window records: lookups by window, the changed, marked and rebuild flags, pending
// update regions, remembered window places per kind, window geometry and the view accessors of the
// plan window. Each does nothing (or answers 0, -1 or an empty result) for a nil window, a window
// outside the list or a kind it does not serve.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"
#include "windows/window_list.h"

// Lookups.
WinKind GetCurrDrawWinKind(bool forPlan, bool load);
int32_t GetWinRef(tb::WindowPtr window);
int16_t GetWinSectionId(tb::WindowPtr window);
int16_t GetPaletteDlgId(tb::WindowPtr window);
tb::Handle GetWinData(tb::WindowPtr window);
void SetWinData(tb::WindowPtr window, tb::Handle data);

// Flags. While the shared project is active or its mode letter is 'V' or 'A', the floor plan and its
// section windows are never marked changed or marked.
bool IsPlanLocked();
uint8_t GetWinFlagA(tb::WindowPtr window);
void SetWinFlagA(tb::WindowPtr window, uint8_t value);
uint8_t GetWinFlagB(tb::WindowPtr window);
void SetWinFlagB(tb::WindowPtr window, uint8_t value);
uint8_t GetWinRebuild(tb::WindowPtr window);
void SetWinRebuild(tb::WindowPtr window, uint8_t value);
// rebuild = value for every window of kinds 20 and 22 (plans) and 21 and 24 (libraryDrawings); kind
// 24 windows are also marked changed.
void MarkWinsRebuild(bool plans, bool libraryDrawings, bool value);
// How the window's display lists were recorded (kWinListsNone for an unlisted window) and the
// plan's change number of a whole recording.
uint8_t GetWinListsState(tb::WindowPtr window, uint32_t* serial);
void SetWinListsState(tb::WindowPtr window, uint8_t state, uint32_t serial);
void SetWinChanged(tb::WindowPtr window, bool changed);
void SetDocChanged(tb::WindowPtr window, bool changed);
void ClearWinChanged(tb::WindowPtr window);
bool IsWinChanged(tb::WindowPtr window);
bool IsDocChanged(tb::WindowPtr window);
void SetPlanViewFlag(bool value);
bool IsPlanWinMarked();
// Kind-30 windows: the seconds their rendering took (a rendering window counts as changed only
// above 300 seconds).
void SetRenderSeconds(tb::WindowPtr window, int32_t seconds);

// Update regions.
void AddWinUpdateRgn(tb::WindowPtr window, bool add, bool flush);
void InvalWinRgnButControls(tb::WindowPtr window, tb::RgnHandle rgn);
void FlushAllWinUpdates();
bool IsWinUpdatePending(tb::WindowPtr window);

// Places: one rectangle per kind in a 288-byte block, and a list of palette places (kind 10) by
// dialog id; both are written to the preferences file.
struct PalettePlace {
  int16_t kind;  // entry 0: the count (with entry 0)
  int16_t dialogId;  // entry 0: the capacity
  tb::Rect rect;
};
static_assert(sizeof(PalettePlace) == 12);
constexpr int32_t kWinPlaceBlockSize = 288;
static_assert(sizeof(tb::Rect) == 8);
constexpr int32_t kPalettePlaceMaxSize = 3072;
bool NewWinPlaces();
void DisposeWinPlaces();
void StoreWinPlace(WinKind kind, const tb::Rect* rect);
void StoreWinPlaceById(WinKind kind, int16_t dialogId, const tb::Rect* rect);
void GetDefaultWinRect(WinKind kind, tb::Rect* out);
void GetWinPlaceById(WinKind kind, int16_t dialogId, tb::Rect* out);
void StoreAllWinPlaces();
void ClearWinPlaces();
tb::Handle GetWinPlaceBlock();
tb::Handle GetPaletteWinPlaces(int32_t* entrySize, int32_t* maxSize);

// Geometry.
tb::Rect GetWinDrawRect(tb::WindowPtr window, WinKind kind);  // kind 0: the window's own
void GetWinDrawRectOf(tb::WindowPtr window, tb::Rect* out);
void GetWinGlobalRect(tb::WindowPtr window, tb::Rect* out);
void GetSizeCtlRect(tb::WindowPtr window, tb::Rect* out);
void GetDeviceRectAt(tb::Rect* out, tb::Point point);
// Size limits (left minimum width, top minimum height, right and bottom the maxima) and the
// window's standard (zoomed) state.
void GetWinSizeLimits(WinKind kind, tb::WindowPtr window, tb::Rect* out);
// The library part editor (kind 50) laid out again after its window was resized (its hook).
void LayoutEditorWin(tb::WindowPtr window);
int16_t GetScreenWidth();
int16_t GetScreenHeight();
void InsetRectBy15(tb::Rect* rect);
void GrowRectBy15(tb::Rect* rect);
void GetPictFrameRect(tb::WindowPtr window, tb::Rect* out);

// View accessors of plan-type windows.
bool GetWinViewRect(tb::WindowPtr window, Box* out);
void SetWinCtxRect(tb::WindowPtr window);
void ResetWinModCount(tb::WindowPtr window);
int16_t GetWinModCount(tb::WindowPtr window);
void ResetWinModCounts();
int32_t CountPlanModWins();
void CountModification();
void ResetPlanViewFlags();
void SetSectionWinId(tb::WindowPtr window, int16_t id, int16_t value);
// The floor plan's selection block (its saved selection list and marquee record), zero without a
// floor plan window; out holds sizeof(SelContext) bytes.
void GetPlanSelBlock(void* out);
// 3D and picture windows: the marquee of the saved selection block is marked empty.
void ClearImageWinMarquee(tb::WindowPtr window);
// The 176-byte 3D view record of a 3D window (for another window, of the plan's 3D window), and its
// replacement.
bool StoreViewOf3DWin(tb::WindowPtr window, uint8_t out[176]);
void Set3DWinView(tb::WindowPtr window, const uint8_t view[176]);
