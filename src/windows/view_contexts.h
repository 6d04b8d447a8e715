// The view and database context of each drawing window: the view state record and its four
// defaults, the per-window holder with its database and selection contexts and its pending update
// region, and the storing and loading of contexts.
//
// One window's context is live at a time (the context window, whose reference is the database's
// DbWinRef). Code that works on another window stores the current window's context, loads the other
// quietly, and loads the current one again when done. The floor plan (kind 20) keeps its database in
// the plan save area (StoreDbGlobals / LoadDbGlobals); section windows (22) keep their undo log there.
#pragma once

#include <cstdint>

#include "database/plan_db.h"
#include "database/sel_state.h"
#include "database/selection.h"
#include "geom/geom_types.h"
#include "plandraw/disp_list.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"
#include "windows/snap_grid.h"

constexpr int32_t kZoomHistoryLen = 20;

// The view of a drawing window: 848 bytes in the holder and in each default.
struct ViewState {
  uint8_t coordSwitch1;
  uint8_t coordSwitch2;
  uint8_t displayOption;
  uint8_t gridMode;
  int16_t zoomCountCopy;
  int16_t zoomCount;
  Box zoomHist[kZoomHistoryLen];
  Box scrollArea;
  Box drawnBox;
  uint8_t grid[48];
  double snapGrid[4];
  Coord inputPt1;
  Coord inputPt2;
  Coord inputPt3;
  uint8_t drawnBoxValid;
  uint8_t marqueeShown;
  int16_t marqueeKind;
  int16_t toolCode;
  uint8_t spare[2];
};
static_assert(sizeof(ViewState) == 848);

// A window's selection and drawing state.
struct SelContext {
  SelStateRec state;
  SelListRec list;
  uint8_t marquee[64];  // the marquee record of the marquee tool
  SnapGridStores snap;  // the window's snap grid: point array, cell headers, segment table
  DispList disp[kDispListCount];  // the display lists: fill, room, main, top
  SelFeedbackRec feedback;  // the selection marks' feedback world, text frames and mark box
};

// The holder of a drawing, 3D or picture window (kinds 20-24, 27, 28, 30, 31).
struct ViewHolder {
  tb::Handle db;      // DbGlobals (kinds 21-24)
  tb::Handle spare;   // 4 bytes (kinds 20-24)
  tb::Handle sel;     // SelContext
  tb::Handle view;    // ViewState
  tb::Handle view3D;  // 176-byte 3D view record (kinds 27, 28)
  tb::RgnHandle updRgn;
  uint8_t updPending;
};
ViewHolder* GetViewHolder(tb::WindowPtr window);  // nil for a window without one

// The live view globals.
struct LiveView {
  uint8_t coordSwitch1;
  uint8_t coordSwitch2;
  uint8_t displayOption;
  uint8_t gridMode;
  int16_t zoomCountCopy;
  int16_t zoomCount;
  Box zoomHist[kZoomHistoryLen];
  uint8_t grid[48];
  double snapGrid[4];
  Coord inputPt[3];
  int16_t toolCode;
  int16_t marqueeKind;
  uint8_t marqueeShown;
  uint8_t drawnBoxValid;
  uint8_t symbolGridMode;  // the symbol grid of kind-21 windows
  uint8_t symbolGrid[48];
  double symbolSnapGrid[4];
};
LiveView& GetLiveView();
// The five model rectangles: 0 symbolRect, 1 scrollArea, 2 drawnBox, 3 shownRect, 4 unused.
Box* GetViewRects();
Box& ShownRect();  // entry 3: the model rectangle shown; the window transform sets and reads it
Box& DrawnBox();   // entry 2: the union of the boxes drawn so far
uint8_t& DrawnBoxValid();  // the drawn box holds a box
tb::Rect& gDrawRect();
double GetScreenPixelSize();
uint8_t& ViewRefreshPending();
// Set while the 3D window takes plan input (then its context is the plan's database).
bool& Is3DInput();

// The shown rectangle: the top of the live zoom history and entry 3 of the view rectangles.
void SetShownRect(const Box& box);
Box LiveZoomTop();
// Start-up: the place block and palette list, the palettes' shown flags, four cleared defaults.
bool NewViewGlobals();
void DisposeViewGlobals();
void InitDefaultViews();
const ViewState* GetDefaultView(int16_t kind);  // the default a new window of the kind starts from

void StoreDbContext(int16_t kind, tb::Handle db, tb::Handle spare, tb::Handle sel);
void LoadDbContext(tb::Handle db, tb::Handle spare, tb::Handle sel, int16_t kind);
void StoreViewState(int16_t kind, tb::Handle view);
void LoadViewState(int16_t kind, tb::Handle view);
void StoreWinContext(tb::WindowPtr window);
// A window is being disposed: the selection state in use and those kept in the windows' holders
// no longer name it (a window made later may get its address).
void ForgetSelWindow(tb::WindowPtr window);
void LoadWinContext(tb::WindowPtr window, bool quiet);
// Makes the floor plan window's context current for work on the plan's database (an add-on call, a
// listing dialog) from whatever window is current: the current window's context is stored and the
// plan's loaded quietly. 0, or -1 (nothing changed, the work must not run) without a plan window.
// Calls nest; each successful one is paired with LeavePlanWinContext.
int16_t EnterPlanWinContext();
// Undoes the latest successful EnterPlanWinContext: when it switched, the plan's context is stored
// and the window that was current before is loaded again, unless the plan window has meanwhile
// become the current window (then its context stays).
void LeavePlanWinContext();
// The floor plan window's view information as it stands, whichever window's context is current:
// its selection list (8-byte SelItem entries at slots 1..count of the handle) and the list's count.
// The plan's live list while the plan's context is current (or none was ever loaded, or the plan
// window has no holder), else the one kept in the plan window's holder. All zero (false) without a
// plan window.
struct PlanViewInfo {
  tb::Handle selItems;
  tb::WindowPtr window;
  int32_t selCount;
};
bool GetPlanViewInfo(PlanViewInfo* out);
// Entry pos (1 .. selCount) of the plan's selection list of info; false outside the list or the
// handle's size.
bool GetPlanSelItem(const PlanViewInfo& info, int32_t pos, SelItem* item);
bool LoadImageWinContext(int16_t kind, tb::WindowPtr window, bool quiet);
void LoadDefaultViewBlocks();
// Creates the holder at window creation; false (no holder) when memory is short.
bool NewViewHolder(int16_t kind, tb::WindowPtr window);
void DisposeViewHolder(int16_t kind, tb::WindowPtr window);
void CopyViewToDefault(int16_t kind, tb::WindowPtr window);
// A cleared handle of exactly size bytes: 0, the memory error, or -1 when the block is missing or of
// another size.
tb::OSErr NewHandleChecked(tb::Handle* h, int32_t size);

// Sets the mapping of a window: 3D windows from the 3D view transform, picture windows one pixel per
// unit with y running up from the bottom edge, other windows so that the zoom box (or, with none,
// the last box of the window's zoom history) fills the pixel rectangle. Also sets PixPerMM.
void SetWindowTransform(const tb::Rect* rect, const Box* zoomBox, tb::GrafPtr window);
// Pixels per millimetre of paper at the current scale.
double GetPixPerMM();
