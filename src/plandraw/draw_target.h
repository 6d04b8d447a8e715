// Where element drawing goes and how: the draw target and the drawing-mode flags (base/draw_modes.h),
// the settings the redraw reads, the table of element drawers and the prologue every element drawer
// runs before it draws.
#pragma once

#include <cstdint>

#include "base/draw_modes.h"
#include "database/elem_head.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"


// The user-break flag of the event polling (the event loop's; cleared by ClearUserBreak).
bool gUserBreak();
// gOpAborted or gUserBreak: a drawing loop draws no further element.
bool DrawingStopped();

// The user-break test of the element drawers: CheckUserBreak on the first call and on every 16th
// after it, since reading the clock costs more than drawing a short line and a break is only looked
// for once a tick anyway; on every call while the break interval is below 0 (poll at each test).
bool ElemUserBreak();

// Settings read by the redraw.
uint8_t& gScreenTarget();   // 0 or 1: the target of every full redraw on screen
uint8_t& gRoomFillOrder();  // 3: room fills before all fills; 2: right after them; else stamp pass only
void SetScreenTarget(int value);  // clamped to 0 or 1 (as the display options dialog does)

// The miniature type switches, one byte per group of element types; all on for a new document except
// the camera-set switch.
enum MiniatureGroup : int16_t {
  kMiniConstr,    // walls, columns, slabs, roofs
  kMiniSymbols,   // objects, lamps, virtual symbols, rooms
  kMiniDims,      // dimensions
  kMini2D,        // fills, lines, arcs, circles, splines, hotspots
  kMiniTexts,     // texts, labels, notes
  kMiniCutPlanes, // section and elevation lines
  kMiniCamSets,   // the camera set
  kMiniGroupCount,
};
uint8_t& MiniatureSwitch(MiniatureGroup group);
void ResetMiniatureSwitches();  // all on but the camera sets

// The screen target, no extent pass, every flag off; room order 0; miniature switches reset.
void ResetDrawTarget();

// ---------------------------------------------------------------------------------------------
// The drawer table

// Pass and flag arguments of the drawers that take one.
// Rooms: bits, the polygon fill and the stamp (DrwRoom (index, fill flag, stamp flag)).
constexpr int16_t kRoomFillPass = 1;
constexpr int16_t kRoomStampPass = 2;
// Fills: bits, the area text and the flag the fill hands to the polygon fill (DrwHatch (index, flag,
// area text)).
constexpr int16_t kHatchNoAreaText = 0;
constexpr int16_t kHatchAreaText = 1;
constexpr int16_t kHatchFillFlag = 2;
// Objects, lamps and virtual symbols: their kind (DrwSymb (index, kind)).
constexpr int16_t kSymbKindObject = 3;
constexpr int16_t kSymbKindLamp = 4;
constexpr int16_t kSymbKindVirtual = 5;

// An element drawer: draws element index (1-based) of its type. arg is the pass or flag argument of
// the drawers that take one (above), 0 for the others.
using ElemDrawer = void (*)(int32_t index, int16_t arg);

// One entry per element type 10..45, set at start-up by the modules that draw the type. An empty entry
// draws nothing. Codes outside 10..45 are ignored. Setting an entry also empties the type's run
// drawer (below), which belongs to the drawer set with it.
void SetElemDrawer(ElemTypeCode type, ElemDrawer drawer);
ElemDrawer GetElemDrawer(ElemTypeCode type);
// A drawer of the elements first..last of a type in turn, for the types with many elements: it reads
// once what every element of the run reads (modes, story, view, pens) and draws each element as the
// type's drawer does, looking at DrawingStopped before each one as the redraw's loop does. Set after
// the type's drawer (SetElemDrawer empties it); the redraw's full runs use it when there is one.
using ElemRunDrawer = void (*)(int32_t first, int32_t last, int16_t arg);
void SetElemRunDrawer(ElemTypeCode type, ElemRunDrawer drawer);
ElemRunDrawer GetElemRunDrawer(ElemTypeCode type);
// Calls the type's drawer; nothing when the entry is empty.
void DrawElem(ElemTypeCode type, int32_t index, int16_t arg = 0);

// Drawers of what is not one element, run by the redraw and the plot passes.
enum PassDrawerSlot : int16_t {
  kGridDrawer,          // the construction grid; arg: a pen replacing the grid's own (0: its own)
  kUserOriginDrawer,    // the user origin mark
  kUserOriginSnap,      // registers the user origin as a snap point without drawing it
  kReservationDrawer,   // the reservation areas of the shared project
  kCamPathDrawer,       // the path of the current camera set
  kPassDrawerCount,
};
using PassDrawer = void (*)(int16_t arg);
void SetPassDrawer(PassDrawerSlot slot, PassDrawer drawer);
PassDrawer GetPassDrawer(PassDrawerSlot slot);
void DrawPass(PassDrawerSlot slot, int16_t arg = 0);
// Empties both tables.
void ClearDrawerTables();

// ---------------------------------------------------------------------------------------------
// The common drawer prologue

// The model box of an element from its record copy; false when the element has no box (never culled).
using ElemBoxFn = bool (*)(const void* rec, Box* box);
// An element's own story rule; null: its story must be the current story.
using ElemStoryFn = bool (*)(int32_t index, int16_t story);

// Run by every element drawer before it draws, in this order:
//  1. unless the target is the DXF/DWG export: skips the element when its pen byte is not above 0,
//     its layer is hidden, or it is not on the current story (storyTest, else its own story);
//  2. copies record index of the type into rec (recSize bytes at most, the rest zeroed); rec is
//     left as it was when step 1 skips the element;
//  3. on a screen target while not plotting: widens the drawn box by the element's box while
//     recording and not removing, and skips it when that box, widened by the pen's width, misses the
//     visible model box;
//  4. on the Pagemonde target opens the element's group;
//  5. asks the user-break test: a break sets gDrawInterrupted and skips the element;
//  6. while plotting skips the element unless ActivePen accepts its pen.
// True when the drawer goes on to draw. The drawer then draws through the target's primitives and,
// while recording, writes its display-list records and snap points (removing: takes them back).
//
// run, when given, keeps what the prologue reads across the elements of one run of a type (where the
// type's table lies, the current story, the last layer's flags), which no drawing changes: start it
// empty for each run.
struct ElemRunState {
  bool known = false;  // the fields below read
  bool testHeads = false;  // the target is not the DXF/DWG export: step 1 tests the heads
  int16_t story = 0;
  int16_t layer = 0;
  bool layerHidden = false;
  tb::Handle table = nullptr;
  int32_t count = 0;
  int32_t recSize = 0;
};
bool BeginElemDraw(ElemTypeCode type, int32_t index, void* rec, int32_t recSize, ElemBoxFn boxOf,
                   ElemStoryFn storyTest = nullptr, ElemRunState* run = nullptr);
// Step 1 alone, for drawers that cull an element from its record where it lies before copying it:
// the record in the type's table (*tableSize bytes of it there) when step 1 lets the element be
// drawn, else nil. Nothing is copied and no user break is asked.
const ElemHead* ElemDrawHeadRead(ElemTypeCode type, int32_t index, ElemStoryFn storyTest, ElemRunState* run,
                                 int32_t* tableSize);
// Inline for the element of a run whose layer is the last one seen (the run's flags answer for it);
// ElemDrawHeadRead reads what the run does not know yet.
inline const ElemHead* ElemDrawHead(ElemTypeCode type, int32_t index, ElemStoryFn storyTest, ElemRunState* run,
                                    int32_t* tableSize) {
  if (run != nullptr && run->known && run->testHeads && storyTest == nullptr && index >= 1 && index <= run->count &&
      run->recSize >= static_cast<int32_t>(sizeof(ElemHead)) && run->table != nullptr && *run->table != nullptr) {
    const auto* live = reinterpret_cast<const ElemHead*>(*run->table + static_cast<size_t>(index - 1) *
                                                                            static_cast<size_t>(run->recSize));
    if (live->layer == run->layer) {
      *tableSize = run->recSize;
      return live->state > 0 && !run->layerHidden && live->story == run->story ? live : nullptr;
    }
  }
  return ElemDrawHeadRead(type, index, storyTest, run, tableSize);
}
