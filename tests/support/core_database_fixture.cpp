/*
 * Gives each test an empty floor plan database with one usable layer, and clears it away
 * afterwards. Records are added with only their head filled in, enough for code that looks them up
 * by type and index. A test may switch to a second database: the floor plan's globals are stored
 * meanwhile and loaded again at the end, so only one can be set aside at a time.
 */
#include "core_database_fixture.h"

#include <cstring>

#include "attr_store_reset.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/elem_index_maps.h"
#include "platform/toolbox/memory.h"
#include "database/window_services.h"

void CoreDatabaseFixture::SetUp() {
  ASSERT_TRUE(NewElemTables());
  std::memset(PlanDbCounts(), 0, sizeof(int32_t) * kElemCountWords);
  std::memset(PlanDbHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  std::memset(PlanDbHints(), 0, sizeof(int32_t) * kElemCountWords);
  SetDbWinKind(kFloorPlanWinKind);
  // Records are made on layer 1, an unlocked layer, so that the edit-right checks let them be edited.
  ResetAttrStore();
  int16_t layer = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Layer 1", 0, nullptr, 0, &layer), 0);
  // AddRecord writes layer 1 into each head, so the new layer must get just this number.
  ASSERT_EQ(layer, 1);
  ClearMemFullFlag();
  ClearMemError();
}

void CoreDatabaseFixture::TearDown() {
  DisposeElemIndexMaps();
  // A test may end inside the other database. Leaving it first brings the floor plan's tables
  // back, so that the next call disposes of those too.
  if (DbWinKind() != kFloorPlanWinKind) EndOtherDatabase();
  DisposeElemTables();
  std::memset(PlanDbCounts(), 0, sizeof(int32_t) * kElemCountWords);
  std::memset(PlanDbHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  std::memset(PlanDbHints(), 0, sizeof(int32_t) * kElemCountWords);
  SetDbWinKind(0);
  ClearMemFullFlag();
  ClearMemError();
  // Lifts the memory limits and faults a test may have set, before the next SetUp allocates.
  tb::SetMemoryCeiling(0);
  tb::SetMemFaultHook(nullptr);
  tb::SetMoveOnResize(false);
}

void CoreDatabaseFixture::BeginOtherDatabase(int16_t kind) {
  StoreDbGlobals();
  // The floor plan's handles now live on in the saved tables only.
  std::memset(ElemHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  ASSERT_TRUE(NewElemTables());
  SetDbWinKind(kind);
}

void CoreDatabaseFixture::EndOtherDatabase() {
  // The tables must go before the load, which replaces the current handles with the floor plan's.
  DisposeElemTables();
  LoadDbGlobals();
  SetDbWinKind(kFloorPlanWinKind);
}

// Returns the new record's index, or 0 when the type is unknown or no index could be had.
int32_t CoreDatabaseFixture::AddRecord(ElemTypeCode typeCode, int8_t state, int32_t unId, int16_t story) {
  const ElemTableInfo* info = GetElemTableInfo(typeCode);
  if (info == nullptr) return 0;
  int32_t ind = NewElemIndOfType(typeCode);
  if (ind == 0) return 0;
  ElemHead head{};
  head.state = state;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.unId = unId;
  head.story = story;
  head.layer = 1;
  std::memcpy(GetElemRec(typeCode, ind), &head, sizeof head);
  return ind;
}

void CoreDatabaseFixture::SetRecState(ElemTypeCode typeCode, int32_t ind, int8_t state) {
  GetElemRec(typeCode, ind)->state = state;
}
