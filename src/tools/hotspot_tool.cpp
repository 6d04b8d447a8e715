/*
 * Creates Hot records from one shared set of settings. StoreHot fills and stores the record;
 * InputHot and NewHotAtPt then draw it and log it last, differing in who owns the undo step and
 * how a missing record is reported.
 */
#include "tools/hotspot_tool.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "tools/coord_lock.h"
#include "tools/input_services.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"

namespace {

constexpr int16_t kHotTool = 24;
constexpr HotSettings kFactoryHotSets{1, 0, 1};
HotSettings gSets = kFactoryHotSets;

// A Hot at pt, stored; its index or 0 when no record is free.
int32_t StoreHot(Coord pt) {
  const int32_t ind = NewHotInd();
  if (ind == 0) return 0;
  Hot rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = static_cast<int8_t>(gSets.pen);
  rec.head.layer = gSets.layer;
  rec.head.story = GetCurStory();
  rec.head.unId = GetNewUnId();
  rec.pt = pt;
  PutHotRec(ind, &rec);
  return ind;
}

}  // namespace

HotSettings& HotToolSets() { return gSets; }
void ResetHotToolSets() { gSets = kFactoryHotSets; }

void InstallHotspotTool() { ToolRoutines().hotspot = InputHot; }

void InputHot(Coord click) {
  // Checked before a record is requested, so a refusal uses none up.
  if (!CheckToolLayer(gSets.layer, kHotTool)) return;
  const int32_t ind = StoreHot(click);
  if (ind == 0) return;
  DrawNewElem(kHotType, ind);
  SetCoordLock(0);
  LogOneChangeStep(kHotChange, ind);
}

// Unlike InputHot, this neither checks the layer nor releases the coordinate lock.
int32_t NewHotAtPt(Coord pt) {
  const int32_t ind = StoreHot(pt);
  if (ind == 0) {
    SetMemFullFlag();
    return 0;
  }
  DrawNewElem(kHotType, ind);
  LogElemChange(kHotChange, ind);
  return ind;
}
