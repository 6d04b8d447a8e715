/*
 * Gives each test an empty floor-plan database and builds linked elements in it. SetUp brings up
 * the base database first, then the record heap, the module settings and the undo log, and clears
 * the selection list last; TearDown drops the undo log and index maps while the database still
 * stands. The builders work on shared element tables and pass records around by index, with 0 for
 * failure, so AddOpening can take its parts from AddElem and AddParBlock and link them afterwards.
 */
#include "undo_fixture.h"

#include "database/split_log.h"

#include <cstring>
#include <vector>

#include "addons/elem_change_log.h"
#include "database/change_notify.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "database/elem_index_maps.h"
#include "geom/elem_ref_points.h"
#include "platform/toolbox/misc.h"
#include "plandraw/selection_marks.h"
#include "database/shell_services.h"
#include "windows/snap_grid.h"

namespace {

// Runs both before and after a test, since these settings are global and would otherwise carry
// over into the next test.
void ResetModules() {
  ResetParamSettings();
  SetUndoDbProcs(UndoDbProcs{});
  SetElemLinkProcs(ElemLinkProcs{});
  SetFrontWinKindProc(nullptr);
  SetUndoLogging(true);
  ClearUndoLoggedSomething();
  SetDimsUpdatedInStep(false);
  ResetChangeNotify();
  DisposeSelFlags();
  DisposeSelListHdl();
  KillSplitLog();
  SetSelDropCurvesOption(0);
  // The two toggles are called only while their state is on, because a toggle on an off state
  // would turn it on.
  if (AreGroupsSuspended()) ToggleGroupSuspend(true);
  if (GroupOption()) ToggleGroupOption(true);
  ResetGroupState();
  SetSectionMarkersChanged(false);
  ResetCamAnim();
  ResetSelMarks();
  DisposeSnapGrid();
  ResetChangeLog(true);
  tb::ResetSysBeepCount();
}

}  // namespace

void UndoFixture::SetUp() {
  DatabaseFixture::SetUp();
  InitMemoHeap();
  ResetModules();
  ResetUndoLog();
  ASSERT_EQ(ClearSelList(), 0);
}

void UndoFixture::TearDown() {
  DisposeUndoLog();
  DisposeElemIndexMaps();
  ResetModules();
  DatabaseFixture::TearDown();
}

int32_t UndoFixture::AddElem(ElemTypeCode type, int8_t state) {
  int32_t ind = AddRecord(type, state);
  // Index 0 means no record was added, so there is nothing to write the id into.
  if (ind != 0) GetElemRec(type, ind)->unId = ind;
  return ind;
}

int32_t UndoFixture::AddWall() {
  int32_t n1 = AddElem(kNodeType);
  int32_t n2 = AddElem(kNodeType);
  R<Node>(kNodeType, n1)->useCount = 1;
  R<Node>(kNodeType, n2)->useCount = 1;
  int32_t w = AddElem(kWallType);
  Wall* wall = R<Wall>(kWallType, w);
  wall->begNode = n1;
  wall->endNode = n2;
  return w;
}

int32_t UndoFixture::AddOpening(int32_t wall, int16_t kind) {
  ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
  // Every part is added before the first record pointer is taken, as adding records may grow a
  // table and move what a pointer refers to.
  int32_t label = AddElem(kLabelType);
  int32_t notes[4];
  for (int32_t& n : notes) n = AddElem(kNoteType);
  int32_t dim = AddElem(kWinDimType);
  int32_t par = AddParBlock();
  int32_t o = AddElem(type);
  WinDim* d = R<WinDim>(kWinDimType, dim);
  d->opening = o;
  // The dimension stores 1 for a window and 0 for a door, whereas the opening's own kind stays 2
  // or 1.
  d->openingKind = kind == 2 ? 1 : 0;
  d->note1 = notes[0];
  d->note2 = notes[1];
  d->note3 = notes[2];
  d->note4 = notes[3];
  Wind* op = R<Wind>(type, o);
  op->kind = static_cast<uint8_t>(kind);
  op->label = label;
  op->winDim = dim;
  op->addPar = par;
  Wall* w = R<Wall>(kWallType, wall);
  int32_t& first = kind == 2 ? w->firstWind : w->firstDoor;
  if (first == 0) {
    first = o;
    // The first opening points back at its wall by a negative index, later ones at their
    // predecessor by a positive one: on wall 3, openings 1 and 2 get -3 and 1.
    op->ownerLink = -wall;
  } else {
    int32_t last = first;
    while (R<Wind>(type, last)->nextLink > 0) last = R<Wind>(type, last)->nextLink;
    R<Wind>(type, last)->nextLink = o;
    op->ownerLink = last;
  }
  return o;
}

int32_t UndoFixture::AddGable(int32_t wall) {
  int32_t g = AddElem(kGableType);
  Wall* w = R<Wall>(kWallType, wall);
  if (w->firstGable == 0) {
    w->firstGable = g;
  } else {
    int32_t last = w->firstGable;
    while (R<Gable>(kGableType, last)->nextLink > 0) last = R<Gable>(kGableType, last)->nextLink;
    R<Gable>(kGableType, last)->nextLink = g;
    // Only a later gable gets a back link; the first one is reached from the wall alone.
    R<Gable>(kGableType, g)->prevLink = last;
  }
  return g;
}

int32_t UndoFixture::AddPolyBlock(int32_t firstContour, int32_t holes, int32_t holePoints) {
  int32_t total = firstContour + holes * holePoints;
  // Points count from 1, with slot 0 as an extra, hence total + 1 entries.
  std::vector<Coord> pts(static_cast<size_t>(total) + 1);
  for (int32_t i = 0; i <= total; ++i) pts[static_cast<size_t>(i)] = Coord{double(i), double(i % 3)};
  std::vector<int32_t> ends(static_cast<size_t>(holes) + 2);
  ends[0] = 0;
  ends[1] = firstContour;
  // Each entry is the index of a contour's last point: 4 points with 2 holes of 3 give 0, 4, 7,
  // 10.
  for (int32_t h = 1; h <= holes; ++h) ends[static_cast<size_t>(h) + 1] = firstContour + h * holePoints;
  int32_t ind = NewPolyMemoInd();
  if (ind == 0 || !WritePolyMemoFromPtrs(ind, pts.data(), ends.data(), nullptr, total, holes + 1, 0)) return 0;
  return ind;
}

int32_t UndoFixture::AddParBlock() {
  int32_t ind = NewAddParMemoInd();
  static const char kPar[16] = {16, 0, 0, 0, 'a', 'b', 'c', 0, 1, 2, 3, 4, 5, 6, 7, 8};
  if (ind == 0 || !PutMemoBlock(ind, nullptr, kPar, sizeof kPar, kMemoAddPar)) return 0;
  return ind;
}

int32_t UndoFixture::BlockOwner(int32_t block) {
  const char* kind = GetMemoBlockAddr(block);
  if (kind == nullptr) return 0;
  int32_t owner = 0;
  // The owner word opens the prefix that lies kMemoBlockPrefix bytes before the block's data.
  std::memcpy(&owner, kind - kMemoBlockPrefix, 4);
  return owner;
}

std::vector<std::pair<int16_t, int32_t>> UndoFixture::LoggedChanges() {
  std::vector<std::pair<int16_t, int32_t>> out;
  const UndoLogRec& log = CurUndoLog();
  for (int32_t i = 0; i < log.count; ++i) {
    // An entry that cannot be read is skipped, and the others keep their log order.
    UndoEntry e{};
    if (GetUndoEntry(i, &e) && e.code != kStepBegCode && e.code != kStepEndCode) out.emplace_back(e.code, e.value);
  }
  return out;
}
