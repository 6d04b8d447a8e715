// The model primitive generator: walks the plan's construction elements type by type, decides which
// of them take part (all, or those of the 3D filter's story range and element types), and hands each
// to its converter, which sends primitives to the current driver (primitives/prim_driver.h). Around
// the elements it opens the output window through the driver, sets the environment variables, keeps
// the progress window and the user break going and counts what it converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "geom/elem_edges.h"
#include "geom/geom_types.h"
#include "platform/toolbox/windows.h"

// The 3D filter: which stories and element types a filtered pass converts (14 bytes, kept whole).
struct Filter3D {
  int16_t firstStory;
  int16_t lastStory;
  uint8_t byte4;         // not read by the conversion
  uint8_t wholeModel;    // every story; doors and windows whatever their own switch says
  uint8_t marqueeCuts;   // the marquee cuts what crosses it instead of taking what lies inside
  uint8_t wallsColumns;
  uint8_t objectsLamps;
  uint8_t slabs;
  uint8_t roofs;          // both roof kinds
  uint8_t doorsWindows;
  uint8_t allStories;
  uint8_t byte13;         // not read by the conversion
};
static_assert(sizeof(Filter3D) == 14 && offsetof(Filter3D, wholeModel) == 5 && offsetof(Filter3D, allStories) == 12);
// The filter in force. It starts with every story and every element type switched on.
Filter3D& Filter3DRec();
void ResetFilter3D();

// Conversion flags.
constexpr int16_t kConvFiltered = 0x01;      // only the stories and types of the filter
constexpr int16_t kConvKeepMarks = 0x02;     // keep the mark arrays already installed
constexpr int16_t kConvIncremental = 0x04;   // rebuild only what changed
constexpr int16_t kConvSendCuts = 0x10;      // the marquee's planes go through the driver
constexpr int16_t kConvCutModel = 0x20;      // the finished model is cut by the marquee's planes

// The element change log the build asks which elements changed since the model was built (it lives
// with the add-ons, above this folder; filled at start-up). Unfilled, the log counts as stopped.
struct ModelChangeLogHooks {
  int16_t (*mode)();              // 0 stopped, 1 a full build is needed, 2 an incremental one is possible
  int16_t (*reset)(bool stopped);  // false: starts the log empty
  // Whether the element changed after the stamp (true while the log is stopped).
  bool (*changedSince)(int32_t unId, int64_t stamp);
  // Drops the bodies of the elements changed after the stamp among the first keptCount bodies,
  // appending their ids to ids when given: the number dropped, or -1111 (build anew).
  int32_t (*dropChanged)(int32_t keptCount, int64_t stamp, std::vector<int32_t>* ids);
  // Whether the elements of the first keptCount bodies are all still there (indexes brought up to
  // date); false: build anew.
  bool (*recheck)(int32_t keptCount, int64_t stamp);
};
// Nil entries take the stopped log's answers.
void SetModelChangeLogHooks(const ModelChangeLogHooks& hooks);
const ModelChangeLogHooks& GetModelChangeLogHooks();
// In an incremental pass (some bodies kept), true for an element the change log shows unchanged
// since the kept model was built: its bodies are kept and it is not converted again.
bool SkipUnchangedElem(int32_t unId);

// The converters of the element types. Each converts one element (by index); false stops the pass.
// Doors and windows are converted through their walls, after the walls. An empty converter leaves its
// element type out of the model.
using ElemConvProc = bool (*)(int32_t index);
struct ElemConverters {
  ElemConvProc convWall;
  ElemConvProc convWall2;    // walls of the second kind
  ElemConvProc convColumn;
  ElemConvProc convObject;
  ElemConvProc convLamp;
  ElemConvProc convSlab;
  ElemConvProc convNewRoof;  // pivot-line roofs
  ElemConvProc convOldRoof;  // stacked-level roofs
};
// Installs the converters (nil: the program's own).
void SetElemConverters(const ElemConverters* converters);

// What the last pass converted.
struct PrimBuildStats {
  int32_t walls, libParts, columns, slabs, newRoofs, oldRoofs;
  bool interrupted;
};
const PrimBuildStats& GetPrimBuildStats();
// The counters of the pass under way, which the converters add to.
PrimBuildStats& PrimStatsForPass();

// The story range a pass converts, after clamping the filter into the plan's stories.
void StoryRangeToConvert(int16_t* first, int16_t* last);

// The output window that the driver's PrimOpenWindow attached; the driver sets it.
void SetPrimOutputWindow(tb::WindowPtr window);
tb::WindowPtr GetPrimOutputWindow();

// Clears the per-pass state (counters, flags, transformation count, abort flag, last story).
void ResetPrimPass();

// Converts the plan into the current driver. The model window, or nil when there is no plan window,
// nothing to convert or the driver refused the window.
tb::WindowPtr BuildModelPrims(int16_t mode, int16_t flags, int32_t context1, int32_t context2, int16_t varValue,
                              int16_t extraLevels);
// One pass into window (nil: the plan window); true when it ran to its end. changedIds goes to the
// driver's PrimBeginPass.
bool ConvElemPrims(tb::WindowPtr window, int16_t mode, int16_t varValue, int16_t flags, int32_t context1,
                   int32_t context2, int16_t titleIndex, int16_t extraLevels,
                   std::vector<int32_t>* changedIds = nullptr);
// A filtered pass with the marquee's planes (flags 0x31) into the plan window's model. 0.
int16_t BuildWinModelPrims(int16_t varValue, int16_t extraLevels);
// A pass into a given window (mode 4, variable value -1); the window, nil without a plan window.
tb::WindowPtr BuildModelPrimsInWin(tb::WindowPtr window, int16_t extraLevels, std::vector<int32_t>* changedIds,
                                   int16_t flags, int16_t titleIndex);
// Exactly the listed elements (type codes 10 wall, 11 window, 12 door, 13 object, 14 lamp, 15 slab,
// 16 stacked-level roof, 17 pivot-line roof, 42 column; others are passed over). True when the pass
// was not aborted.
bool ConvElemListPrims(int32_t count, const int16_t* types, const int32_t* indexes);
// Sends the level variables of a story when it is not the one sent last.
void SendStoryVars(int16_t story);

// A cutting plane of the marquee: A x + B y + C z = D (C 0), pen and material 1; the side where
// A x + B y + C z > D is cut away.
struct MarqueeCutPlane {
  int16_t kind, pen, material;
  double a, b, c, d;
};
// The planes around the marquee area (a box, a turned box, or a polygon made convex first), each
// facing out of the area. Empty for an empty area or a polygon that is not one.
std::vector<MarqueeCutPlane> MarqueePlanes(const AreaShape& area);
// The polygon (n points) made convex by dropping its reflex points, turned counter-clockwise and
// started at its point of largest x; false (out empty) when fewer than 3 points remain.
bool ConvexMarqueePoly(const Coord* points, int32_t n, std::vector<Coord>* out);
// The planes of the pass: the marquee's, in a marquee pass that cuts.
std::vector<MarqueeCutPlane> BuildMarqueeCutPlanes();

// The selection of the plan window holds a construction element.
bool SelHasConstrElems();
// The per-pass state, the global variables, the deferred-alert flag and the drawing target.
void ResetPrimSession();
// Remembers the drawing target and the selected-flag tables; unless flags bit 1 (keep marks), the
// pass starts without marks. EndPrimTarget puts both back.
void BeginPrimTarget(int16_t flags);
void EndPrimTarget(int16_t flags);
// Frees the pass's mark tables (one per marked element type, as long as the plan's tables) and
// leaves the pass unmarked; EndPrimTarget calls it when its flags have bit 0 (a filtered pass).
void DisposeSelMarks();

// The statistics report of a pass: written when option is positive or the pass took 60 s or more.
void ReportBuildStats(int16_t option, int32_t startTime, bool interrupted, const PrimBuildStats& stats,
                      const char* docName);

// The pass's flags: the selection only, the marquee only (for tests and the drivers).
bool PassIsSelectionOnly();
bool PassIsMarqueeOnly();
// A filtered pass takes only what the marquee holds (when nothing is selected): the marquee tool is
// the current tool and its area is drawn. bounds (when given) gets the area's bounding box.
bool MarqueeBoundsPass(Box* bounds);
// The 3D window's record of what its model was built with (views3d/view3d_state.h), from the pass
// that just ran: no model (0) unless built; else the whole model (1), a story range (2), the selection
// (3) or a marquee area (4, with the area's bounding box), the filter's stories and switches. An
// interrupted pass is recorded as a selection model that must be built again.
constexpr int16_t kBuiltWholeModel = 1, kBuiltStoryRange = 2, kBuiltSelection = 3, kBuiltMarquee = 4;
void NoteModelBuiltWith(bool built);
