/*
 * Keeps whole copies of the plan database in memory and sets up the state that the undo tests run
 * on. TakeSnapshot flattens the element handles, count words and undo log into vectors, and
 * SnapshotDiff turns two such copies into readable text. The same snapshot type backs the section
 * files: SetUp installs ReadSection and WriteSection as the temp file procs, and these swap the
 * live tables with copies in gFiles. SetUp must run before a test uses the helpers that add
 * records, and TearDown takes the installed procs out again.
 */
#include "undo_redo_fixture.h"

#include <cstring>
#include <string>
#include <sstream>

#include "attributes/attr_store.h"
#include "plandraw/disp_list.h"
#include "support/probe_drawers.h"
#include "support/attr_store_reset.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "edit/select_criteria.h"
#include "database/selection.h"
#include "database/string_pools.h"
#include "dimensions/dim_services.h"
#include "edit/edit_command_services.h"
#include "library/lib_part_names.h"
#include "library/loaded_lib.h"
#include "plandraw/plan_draw_services.h"
#include "database/shell_services.h"
#include "tools/marquee_services.h"
#include "walls/wall_link_services.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/step_db.h"
#include "database/record_store.h"
#include "edit/undo_redo.h"
#include "shell/command_state.h"
#include "database/stories.h"

namespace {

// Keyed by section id and handed out by reference through SectionFiles(), so a test can look
// inside a closed section. It outlives a single test, hence the clearing in both SetUp and
// TearDown.
std::map<int16_t, DbSnapshot> gFiles;
int32_t gReads = 0;
int32_t gWrites = 0;

// Overwrites the live tables and counts with the stored copy. The copy's log and position are left
// unused, so the undo log in use carries on across a switch of section. An unknown id returns an
// error before any table is touched, but still counts as a read.
int16_t ReadSection(int16_t id, tb::Rect*, int16_t) {
  ++gReads;
  auto it = gFiles.find(id);
  if (it == gFiles.end()) return -43;
  const DbSnapshot& s = it->second;
  for (int slot = 0; slot < kElemHdlSlots; ++slot) {
    tb::Handle& h = ElemHdls()[slot];
    const std::vector<char>& bytes = s.handles[static_cast<size_t>(slot)];
    if (h == nullptr) h = NewHdl(0);
    SetHdlSize(h, static_cast<int32_t>(bytes.size()));
    // The block address is read through the handle only after the resize, which may have moved it.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  }
  std::memcpy(ElemCounts(), s.counts.data(), sizeof(int32_t) * kElemCountWords);
  return 0;
}

// A later write for the same id replaces the earlier copy whole.
int16_t WriteSection(int16_t id, int16_t) {
  ++gWrites;
  gFiles[id] = TakeSnapshot();
  return 0;
}

}  // namespace

DbSnapshot TakeSnapshot() {
  DbSnapshot s;
  s.counts.assign(ElemCounts(), ElemCounts() + kElemCountWords);
  for (int slot = 0; slot < kElemHdlSlots; ++slot) {
    tb::Handle h = ElemHdls()[slot];
    std::vector<char> bytes;
    if (h != nullptr && *h != nullptr) bytes.assign(*h, *h + GetHdlSize(h));
    // The heap's "compacted" byte is a hint that every owner change clears; it holds no data.
    if (slot == kMemoHeapSlot && bytes.size() > 5) bytes[5] = 0;
    // Pushed for a null handle too, as an empty vector, so that the index in handles stays the
    // slot number.
    s.handles.push_back(bytes);
  }
  UndoEntry e;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) s.log.push_back(e);
  s.position = CurUndoLog().position;
  return s;
}

// Both snapshots must come from TakeSnapshot, since b is indexed by the sizes of a.
std::string SnapshotDiff(const DbSnapshot& a, const DbSnapshot& b, bool withLog) {
  std::ostringstream out;
  for (size_t k = 0; k < a.counts.size(); ++k) {
    if (a.counts[k] != b.counts[k]) out << "count word " << k << ": " << a.counts[k] << " vs " << b.counts[k] << "; ";
  }
  for (size_t slot = 0; slot < a.handles.size(); ++slot) {
    const std::vector<char>& x = a.handles[slot];
    const std::vector<char>& y = b.handles[slot];
    if (x == y) continue;
    out << "handle " << slot << " (" << x.size() << " vs " << y.size() << " bytes)";
    // Stops at the shorter size: if 4 bytes equal the start of 6, only the sizes are reported.
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      if (x[i] != y[i]) {
        out << " first difference at byte " << i;
        break;
      }
    }
    out << "; ";
  }
  if (withLog) {
    if (a.position != b.position) out << "position " << a.position << " vs " << b.position << "; ";
    if (a.log.size() != b.log.size()) {
      out << "log " << a.log.size() << " vs " << b.log.size() << " entries; ";
    } else {
      for (size_t i = 0; i < a.log.size(); ++i) {
        // Compares whole entries but prints just code and value, so the two values shown can be
        // equal when another field differs.
        if (std::memcmp(&a.log[i], &b.log[i], sizeof(UndoEntry)) != 0) {
          out << "log entry " << i << " (code " << a.log[i].code << ": " << a.log[i].value << " vs "
              << b.log[i].value << "); ";
        }
      }
    }
  }
  return out.str();
}

std::map<int16_t, DbSnapshot>& SectionFiles() { return gFiles; }
int32_t SectionFileReads() { return gReads; }
int32_t SectionFileWrites() { return gWrites; }

void DbOpsFixture::SetUp() {
  StoriesFixture::SetUp();
  MakeStories(0, 0);
  ResetPlanDrawServices();
  InstallProbeDrawers();
  ResetMarquee();
  ExtendSelModifier() = 0;
  CommandKeyHeld() = 0;
  EmptyTypeSet(&PendingUpdates());
  ResetEditServices();
  ResetLoadedLib();
  ResetAttrStore();
  // Layer 1, on which the fixture's records lie, so that they can be edited.
  ASSERT_EQ(AddLayer(0), 1);
  // A failed ASSERT leaves SetUp here, so the procs below stay uninstalled; TearDown still runs.
  ASSERT_TRUE(InitFindCriteria());
  ASSERT_TRUE(InitStringPools());
  SetToolCode(1);
  SetWall2Switch(0);
  gFiles.clear();
  gReads = 0;
  gWrites = 0;
  SetTempFolder(TempFolderRec{1, 99});
  SetDbTempFileProcs(DbTempFileProcs{ReadSection, WriteSection});
  ResetCommandState();
  InstallStoryServices();
  InstallStepDbProcs();
  InstallUndoRedo();
}

void DbOpsFixture::TearDown() {
  ResetWinList();
  SetFrontWinKindProc(nullptr);
  SetStepDbWinProcs(StepDbWinProcs{});
  SetStoryHooks(StoryHooks{nullptr, nullptr});
  ResetCommandState();
  SetDbTempFileProcs(DbTempFileProcs{});
  SetTempFolder(TempFolderRec{0, 0});
  DisposeFindCriteria();
  DisposeStringPools();
  ResetAttrStore();
  ResetLoadedLib();
  ResetPlanDrawServices();
  RemoveProbeDrawers();
  DisposeDispLists();  // the lists a full redraw recorded
  ResetMarquee();
  ResetEditServices();
  SetToolCode(1);
  gFiles.clear();
  StoriesFixture::TearDown();
}

int16_t DbOpsFixture::AddLayer(int16_t flags) {
  int16_t ind = 0;
  int16_t max = 0;
  GetAttrMaxInd(kAttrLayer, &max);
  // With no layers yet max is 0 and the name is "Layer 1".
  const std::string name = "Layer " + std::to_string(max + 1);
  EXPECT_EQ(AddAttrWith(kAttrLayer, name.c_str(), flags, nullptr, 0, &ind), 0);
  return ind;
}

int32_t DbOpsFixture::AddWallAt(Coord a, Coord b) {
  int32_t w = AddWall();
  Wall* wall = R<Wall>(kWallType, w);
  R<Node>(kNodeType, wall->begNode)->pos = a;
  R<Node>(kNodeType, wall->endNode)->pos = b;
  // The story is the current one at the time of the call, so a test for another story sets that
  // first.
  wall->head.story = CurStoryInfo().current;
  return w;
}

int32_t DbOpsFixture::AddLineAt(Coord a, Coord b) {
  int32_t l = AddElem(kLineType);
  Line* line = R<Line>(kLineType, l);
  line->beg = a;
  line->end = b;
  line->head.story = CurStoryInfo().current;
  return l;
}

int32_t DbOpsFixture::AddSlabWithHole(double x, double y, double s) {
  // Outer square (5 points, closed) and a square hole (5 points, closed).
  Coord pts[11] = {{0, 0},
                   {x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y},
                   {x + s / 4, y + s / 4}, {x + s / 2, y + s / 4}, {x + s / 2, y + s / 2}, {x + s / 4, y + s / 2},
                   {x + s / 4, y + s / 4}};
  // Contour k holds points ends[k-1]+1 to ends[k], here 1 to 5 and 6 to 10; pts[0] is filler. With
  // x = y = 0 and s = 8 the hole runs from (2, 2) to (4, 4).
  int32_t ends[3] = {0, 5, 10};
  int32_t block = NewPolyMemoInd();
  EXPECT_TRUE(WritePolyMemoFromPtrs(block, pts, ends, nullptr, 10, 2, 0));
  int32_t c = AddElem(kCeilType);
  Ceil* ceil = R<Ceil>(kCeilType, c);
  ceil->poly.poly = block;
  // These counts must agree with the ones written to the block above.
  ceil->poly.pointCount = 10;
  ceil->poly.contourCount = 2;
  ceil->head.story = CurStoryInfo().current;
  return c;
}

bool DbOpsFixture::Flagged(ElemTypeCode type, int32_t ind) { return IsElemSelFlagged(type, ind); }

std::vector<std::pair<int, int32_t>> DbOpsFixture::SelPairs() {
  std::vector<std::pair<int, int32_t>> v;
  SelItem item;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    // Entries of kind 0 are skipped, so the result can be shorter than the list.
    if (GetSelItem(pos, &item) && item.kind != 0) v.emplace_back(item.kind, item.index);
  }
  return v;
}
