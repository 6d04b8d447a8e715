/*
 * Gives each plan check test a clean start and builds its records and heap blocks. SetUp and
 * TearDown run the same resets inside those of the base fixture, because the settings, counters,
 * share state and break flag are shared by the whole binary. The builders write straight into the
 * records and the memo heap, so a test can then spoil single fields before RunCheck looks at them.
 * Most builders answer 0 when a record or block can't be made.
 */
#include "db_check_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "support/attr_store_reset.h"
#include "base/memory_blocks.h"
#include "database/compaction.h"
#include "database/db_check.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "M/store/model_refs.h"
#include "database/plan_read_state.h"
#include "database/settings_values.h"
#include "platform/toolbox/events.h"
#include "settings/plan_settings.h"
#include "shared/share_services.h"
#include "database/shell_services.h"
#include "shell/main_loop.h"

void PlanCheckFixture::SetUp() {
  UndoFixture::SetUp();
  ResetAttrStore();
  ResetPlanCheck();
  ResetPlanReadState();
  ResetPlanSettings();
  InstallDbSettingsHooks();
  ResetShareState();
  SetModelRefsStale(0);
  // The flag and the queue are cleared together: a key left in the queue by one test could be
  // taken for a break by the next check.
  ClearUserBreak();
  tb::FlushEvents(tb::everyEvent, 0);
}

void PlanCheckFixture::TearDown() {
  DisposeTransTables();
  ResetAttrStore();
  ResetPlanCheck();
  ResetPlanReadState();
  ResetPlanSettings();
  ResetDbSettingsHooks();
  ResetShareState();
  SetModelRefsStale(0);
  ClearUserBreak();
  tb::FlushEvents(tb::everyEvent, 0);
  UndoFixture::TearDown();
}

int32_t PlanCheckFixture::AddLive(ElemTypeCode type) {
  const int32_t ind = AddElem(type, 1);
  // Index 0 means that no record was made; it is passed on without touching a record.
  if (ind != 0) GetElemRec(type, ind)->layer = 1;
  return ind;
}

int32_t PlanCheckFixture::AddWallAt(Coord a, Coord b) {
  const int32_t w = AddWall();
  Wall* wall = R<Wall>(kWallType, w);
  GetElemRec(kWallType, w)->layer = 1;
  R<Node>(kNodeType, wall->begNode)->pos = a;
  R<Node>(kNodeType, wall->endNode)->pos = b;
  return w;
}

int32_t PlanCheckFixture::AddSquare(double s) {
  // Slot 0 is a filler, since points count from 1. With s = 2 the contour is (0,0), (2,0), (2,2),
  // (0,2), (0,0), and ends[1] = 5 names its last point.
  const Coord pts[6] = {{0, 0}, {0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  const int32_t ind = NewPolyMemoInd();
  if (ind == 0 || !WritePolyMemoFromPtrs(ind, pts, ends, nullptr, 5, 1, 0)) return 0;
  return ind;
}

int32_t PlanCheckFixture::AddText(std::initializer_list<const char*> lines) {
  std::string text;
  std::vector<int16_t> starts{0};
  size_t k = 0;
  for (const char* line : lines) {
    text += line;
    if (++k < lines.size()) text += '\r';
    // The starts end with the total length: "Wall" and "Kitchen door" give 0, 5, 17, which is
    // three entries of two bytes.
    starts.push_back(static_cast<int16_t>(text.size()));
  }
  const int32_t ind = NewTextMemoInd();
  if (ind == 0 || !PutTextMemoData(ind, text.data(), starts.data(), static_cast<int32_t>(text.size()),
                                   static_cast<int32_t>(starts.size() * 2))) {
    return 0;
  }
  return ind;
}

int32_t PlanCheckFixture::AddRawBlock(int kind, int32_t payloadSize, const void* bytes, int32_t n) {
  const int32_t ind = NewPolyMemoInd();
  // A size of 5 becomes 8, and 8 stays 8; the header's 8 bytes are added at the allocation.
  const int32_t payload = (payloadSize + 7) / 8 * 8;
  int32_t offset = -1;
  if (ind == 0 || !AllocMemoBlock(MemoHeapHdl(), 8 + payload, ind, &offset)) return 0;
  // The address is taken only after the allocation, which may move the heap.
  char* k = *MemoHeapHdl() + offset;
  k[0] = static_cast<char>(kind);
  k[1] = 0;
  const tb::OSType tag = MemoKindTag(kind);
  std::memcpy(k + 4, &tag, 4);
  std::memset(k + 8, 0, static_cast<size_t>(payload));
  if (bytes != nullptr && n > 0) std::memcpy(k + 8, bytes, static_cast<size_t>(n));
  std::memcpy(*MemoIndexHdl() + 4 * ind, &offset, 4);
  // The checksum comes last, when the payload and the index entry are in place.
  UpdMemoCheckSum(ind);
  return ind;
}

int PlanCheckFixture::BlockKind(int32_t ind) {
  const char* k = GetMemoBlockAddr(ind);
  // Read as unsigned, a kind of 255 can't be mistaken for the -1 of a missing block.
  return k == nullptr ? -1 : static_cast<uint8_t>(*k);
}

int16_t PlanCheckFixture::RunCheck(int16_t version, int16_t revision, uint8_t* breakFlag) {
  return CheckPlanDb(false, true, false, breakFlag, version, revision, 0, nullptr, nullptr);
}
