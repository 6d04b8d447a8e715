/*
 * Sets up and takes down the process-wide floor-plan database, and turns it into a flat byte image
 * and back. BeginPlanDb has to run first, since loading, saving and building all work on the
 * current tables, and EndPlanDb ends the run. SaveDbImage writes the chunk form that LoadDbImage
 * reads, so the two must change together. A table's chunk number is its position in the table
 * list; the entry found there names the handle slot and the count word that the records belong to.
 */
#include "db_image.h"

#include <cstring>

#include "addons/elem_change_log.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "database/compaction.h"
#include "database/db_check.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/split_log.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dimensions/assoc_dims.h"
#include "database/elem_index_maps.h"
#include "geom/elem_ref_points.h"
#include "M/store/model_refs.h"
#include "database/plan_read_state.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "settings/plan_settings.h"
#include "shared/share_services.h"
#include "database/shell_services.h"
#include "windows/snap_grid.h"
#include "database/window_services.h"
#include "shell/main_loop.h"

namespace mxfuzz {

namespace {

// Must stay apart from the table and heap slot numbers: the loader tests for it before it reads a
// size.
constexpr uint8_t kEndSlot = 255;

// The module state that a run may leave behind, put back to that of a fresh program.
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
  // These two calls flip a state, so the state is asked for first; an unconditional call could
  // switch it on.
  if (AreGroupsSuspended()) ToggleGroupSuspend(true);
  if (GroupOption()) ToggleGroupOption(true);
  ResetGroupState();
  SetSectionMarkersChanged(false);
  ResetCamAnim();
  ResetSelMarks();
  DisposeSnapGrid();
  ResetChangeLog(true);
  tb::ResetSysBeepCount();
  ResetPlanCheck();
  ResetPlanReadState();
  ResetPlanSettings();
  ResetShareState();
  SetModelRefsStale(0);
  ClearUserBreak();
  tb::FlushEvents(tb::everyEvent, 0);
  // No screen runs here: alerts are off, so none waits for an answer.
  ResetAlerts();
  SetMessagesOff(true);
  // Cleared at the end, so a memory failure met during the resets above is not carried into the
  // run.
  ClearMemFullFlag();
  ClearMemError();
}

// The handles are overwritten with zeros, not freed, which is why EndPlanDb disposes the tables
// before it calls this.
void ClearPlanArrays() {
  std::memset(PlanDbCounts(), 0, sizeof(int32_t) * kElemCountWords);
  std::memset(PlanDbHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  std::memset(PlanDbHints(), 0, sizeof(int32_t) * kElemCountWords);
}

// Kinds count from 1 up to and including kAttrKindCount, and each gets a zero-length handle of its
// own.
void ResetAttrs() {
  DisposeAttrManager();
  InitAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = NewHdl(0);
    InstallAttrBlock(k, 0, &empty);
  }
}

// Puts bytes into the handle of a slot (replacing what it held).
void FillSlot(int slot, const std::string& bytes) {
  // A reference, so that a handle made on the next line lands in the slot itself.
  tb::Handle& h = ElemHdls()[slot];
  if (h == nullptr) h = tb::NewHandle(0);
  if (h == nullptr) return;
  tb::SetHandleSize(h, static_cast<tb::Size>(bytes.size()));
  // After a failed resize the block may be smaller than bytes, and copying would write past its
  // end.
  if (tb::MemError() != tb::noErr) return;
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
}

// Writes only the head; the fields behind it are left to the caller. The index doubles as unId, so
// these ids are unique within one type only. Gives 0 for an unknown type or when no index is to be
// had.
int32_t AddRec(ElemTypeCode type) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  int32_t ind = NewElemIndOfType(type);
  if (info == nullptr || ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.unId = ind;
  head.layer = 1;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

// The pointer leads into the table, whose records may move when it grows, so BuildSmallPlan
// fetches it again after adding a record.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

}  // namespace

// The tables come first because the record heap lives in slots of the same handle array.
void BeginPlanDb() {
  NewElemTables();
  ClearPlanArrays();
  SetDbWinKind(kFloorPlanWinKind);
  InitMemoHeap();
  ResetModules();
  ResetUndoLog();
  ClearSelList();
  ResetAttrs();
}

// Also sets the memory ceiling to 0, which BeginPlanDb leaves alone, so a value set during one run
// does not reach the next.
void EndPlanDb() {
  DisposeTransTables();
  DisposeUndoLog();
  DisposeElemIndexMaps();
  ResetModules();
  DisposeElemTables();
  ClearPlanArrays();
  SetDbWinKind(0);
  DisposeAttrManager();
  tb::SetMemoryCeiling(0);
}

DbImageHead LoadDbImage(Input& in) {
  DbImageHead head = in.Take<DbImageHead>();
  // Every slot is emptied first, so a table without a chunk ends up with no records. If a slot
  // comes twice, the later chunk replaces the earlier one.
  for (int slot = 0; slot < kElemHdlSlots; ++slot) FillSlot(slot, std::string());
  std::memset(ElemCounts(), 0, sizeof(int32_t) * kElemCountWords);
  ClearFreeSlotHints();
  while (in.Left() > 0) {
    uint8_t slot = in.Take<uint8_t>();
    if (slot == kEndSlot) break;
    uint32_t n = in.Take<uint32_t>();
    // Bytes cuts n down to what is left of the input, so an oversized length cannot ask for more
    // than the input holds. The bytes of an unknown slot are consumed here too and then dropped.
    std::string bytes = in.Bytes(n);
    if (slot < kElemTableNum) {
      const ElemTableInfo& info = GetElemTableInfoAt(slot);
      // Rounds down to whole records: with a record size of 40, a chunk of 100 bytes gives 2
      // records and is cut to 80 bytes.
      int32_t count = static_cast<int32_t>(bytes.size() / static_cast<size_t>(info.recSize));
      bytes.resize(static_cast<size_t>(count) * static_cast<size_t>(info.recSize));
      FillSlot(info.slot, bytes);
      ElemCounts()[info.countWord] = count;
    } else if (slot == kMemoHeapSlot || slot == kMemoIndexSlot) {
      FillSlot(slot, bytes);
    }
  }
  // Taken from the image head as given; it is not compared with the size of the index chunk.
  ElemCounts()[kMemoCountWord] = head.memoCount;
  return head;
}

// Version and revision pass through from head, but its memoCount is replaced by the database's
// current one.
std::string SaveDbImage(const DbImageHead& head) {
  DbImageHead h = head;
  h.memoCount = ElemCounts()[kMemoCountWord];
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  auto chunk = [&out](int slot, const char* bytes, size_t n) {
    out.push_back(static_cast<char>(slot));
    uint32_t size = static_cast<uint32_t>(n);
    out.append(reinterpret_cast<const char*>(&size), 4);
    out.append(bytes, n);
  };
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    int32_t count = ElemCounts()[info.countWord];
    tb::Handle h = ElemHdls()[info.slot];
    // Empty tables get no chunk; the loader empties all slots beforehand, so they come back empty.
    if (count <= 0 || h == nullptr) continue;
    chunk(slot, *h, static_cast<size_t>(count) * static_cast<size_t>(info.recSize));
  }
  // The heap slots have no record size to multiply by, so they are saved at their full handle
  // size.
  for (int slot : {kMemoHeapSlot, kMemoIndexSlot}) {
    tb::Handle h = ElemHdls()[slot];
    if (h != nullptr) chunk(slot, *h, static_cast<size_t>(tb::GetHandleSize(h)));
  }
  out.push_back(static_cast<char>(kEndSlot));
  return out;
}

void BuildSmallPlan() {
  int32_t nodes[3];
  for (int i = 0; i < 3; ++i) {
    nodes[i] = AddRec(kNodeType);
    Rec<Node>(kNodeType, nodes[i])->pos = Coord{double(i), double(i % 2)};
    // Both walls meet at the middle node, so it counts two uses and the end nodes one each.
    Rec<Node>(kNodeType, nodes[i])->useCount = i == 1 ? 2 : 1;
  }
  for (int i = 0; i < 2; ++i) {
    int32_t w = AddRec(kWallType);
    Rec<Wall>(kWallType, w)->begNode = nodes[i];
    Rec<Wall>(kWallType, w)->endNode = nodes[i + 1];
  }
  // Points are numbered from 1 and pts[0] is filler. The contour runs from point 1 to point 5,
  // which repeats point 1 to close the square; ends holds 0 and then that last number.
  const Coord pts[6] = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  int32_t poly = NewPolyMemoInd();
  if (poly != 0 && WritePolyMemoFromPtrs(poly, pts, ends, nullptr, 5, 1, 0)) {
    int32_t hatch = AddRec(kHatchType);
    Hatch* h = Rec<Hatch>(kHatchType, hatch);
    h->poly.poly = poly;
    h->poly.pointCount = 5;
    h->poly.contourCount = 1;
  }
  const char text[] = "first\rsecond";
  // The return character is at offset 5, so the second line starts at 6; the closing 12 is the
  // length of the text.
  const int16_t starts[3] = {0, 6, 12};
  int32_t block = NewTextMemoInd();
  if (block != 0 && PutTextMemoData(block, text, starts, 12, 6)) {
    int32_t word = AddRec(kWordType);
    Rec<Word>(kWordType, word)->text = block;
  }
  // Comes last because the records were filled through plain pointers after they had been added.
  UpdAllCheckSums(false);
}

}  // namespace mxfuzz
