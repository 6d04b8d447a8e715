/*
 * Copies tool settings into element records and builds, stores and draws a finished roof plane
 * from a polygon. The fillers write only what comes from the settings, so a new record has to be
 * cleared first and its geometry set by the caller. The roof plane starts from such a filled
 * record, replaces the slope, pivot height and, if asked, the thickness, then attaches a polygon
 * and optional side data before the record itself is stored. Labelling, drawing and logging come
 * after storing because they work from the element's index. When a store or reservation that the
 * roof depends on fails, what was taken before it is released.
 */
#include "tools/tool_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/elem_extents.h"
#include "geom/geom_tolerances.h"
#include "plandraw/draw_target.h"
#include "plandraw/feedback_lines.h"
#include "plandraw/plan_draw_services.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kLayerHiddenFlag = 1;
constexpr int16_t kRoofTool = 11;
// A roof's side data: 16-byte entries, the side kind at bytes 6-7 and its value at bytes 8-15.
constexpr int32_t kSideEntrySize = 16;
constexpr int32_t kSideKindAt = 6;
constexpr int32_t kSideValueAt = 8;
constexpr int16_t kDefaultSideKind = 3;
// The old roof's ring count (its levels + 1) lives in the 16-bit field at 190; at most five levels.
constexpr size_t kOldRoofRingsAt = offsetof(OldRoof, pointCount);
static_assert(kOldRoofRingsAt == 190);
constexpr int16_t kMaxRoofLevels = 5;

// The source may fill its whole field without a terminator, so at most N - 1 bytes go through a
// zeroed buffer and CopyStrMax gets a terminated string.
template <size_t N>
void CopyIdText(char (&dst)[N], const char* src, size_t srcSize) {
  char text[N] = {};
  std::memcpy(text, src, std::min(srcSize, N - 1));
  CopyStrMax(dst, text, static_cast<int32_t>(N));
}

// Keeps a count within 1 to 5: 0 becomes 1 and 9 becomes 5. The 32-bit parameter lets a caller add
// 1 to a 16-bit level number without wrapping.
int16_t ClampLevels(int32_t rings) { return static_cast<int16_t>(std::clamp<int32_t>(rings, 1, kMaxRoofLevels)); }

}  // namespace

void ColuFromSettings(Colu* rec, const ColuSettings& set, bool withId) {
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->coreFillPen = set.coreFillPen;
  rec->crossLines = set.coluKind;
  rec->coreFill = set.coreFill;
  rec->coreSizeY = set.coreSizeY;
  rec->coreSizeX = set.coreSizeX;
  rec->height = set.height;
  rec->bottom = set.bottom;
  if (withId) CopyIdText(rec->idText, set.idText, sizeof set.idText);
  rec->head.layer = set.layer;
  rec->material = set.material;
  // The length is that of the record's field and the source starts at veneerKind, so the settings
  // bytes from there on must keep the same layout as bytes126.
  std::memcpy(rec->bytes126, &set.veneerKind, sizeof rec->bytes126);
  rec->veneerThick = set.veneerThick;
  rec->veneerFillPen = set.veneerFillPen;
  rec->veneerFill = set.veneerFill;
}

// The record's story must be set before the call, because the elevation is worked out from it.
// With the current story at 6.0, the element's own at 3.0 and a setting of 1.0, the record gets
// 4.0.
void LibElemFromSettings(Symb* rec, const SymbSettings& set, bool withId) {
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->head.layer = set.layer;
  rec->material = set.material;
  rec->byte112 = set.penUse;
  rec->mirror = set.mirror;
  rec->angle = set.angle;
  // The settings give the elevation above the current story; the record keeps it above its own.
  rec->elev = GetStoryLevel(GetCurStory()) - GetStoryLevel(rec->head.story) + set.elev;
  rec->sizeX = set.sizeX;
  rec->sizeY = set.sizeY;
  // The settings' flag array sets the length, so bytes129 must stay at least that large.
  std::memcpy(rec->bytes129, set.name.flags, sizeof set.name.flags);
  if (withId) CopyIdText(rec->idText, set.name.text, sizeof set.name.text);
}

// The contour line type is fixed at 1 and does not come from the settings. The polygon reference
// and its point counts are left alone, so a selected slab keeps its shape.
void CeilFromSettings(Ceil* rec, const CeilSettings& set, bool withId) {
  rec->poly.pen = set.pen;
  rec->poly.contourLineType = 1;
  rec->head.layer = set.layer;
  rec->material1 = set.material[0];
  rec->material2 = set.material[1];
  rec->material3 = set.material[2];
  rec->poly.fillOrComp = set.fillOrComp;
  std::memcpy(rec->bytes178, set.bytes12, sizeof set.bytes12);
  rec->thick = set.thick;
  rec->elev = set.topOffset;
  if (withId) CopyIdText(rec->idText, set.idText, sizeof set.idText);
}

// Leaves the polygon, the pivot line, the side and the side data as they are. The slope, thickness
// and pivot height are plain copies here, which NewRoofPlane then adjusts for its own plane.
void NewRoofFromSettings(NewRoof* rec, const NewRoofSettings& set, bool withId) {
  rec->poly.pen = set.pen;
  rec->poly.contourLineType = 1;
  rec->head.layer = set.layer;
  rec->rsv228[0] = set.word4;
  std::memcpy(rec->bytes112, set.bytes6, sizeof set.bytes6);
  rec->pivotHeight = set.pivotHeight;
  rec->thick = set.thick;
  rec->slopeAngle = set.slope;
  rec->material1 = set.material[0];
  rec->material2 = set.material[1];
  rec->material3 = set.material[2];
  rec->poly.fillOrComp = set.fillOrComp;
  if (withId) CopyIdText(rec->idText, set.idText, sizeof set.idText);
}

// With the ID the level count is written first, since the height loop below depends on it. Without
// it the element keeps its own count and takes only as many heights from the settings.
void OldRoofFromSettings(OldRoof* rec, const OldRoofSettings& set, bool withId) {
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->head.layer = set.layer;
  rec->material = set.material[0];
  rec->material2 = set.material[1];
  char* raw = reinterpret_cast<char*>(rec);
  if (withId) {
    // A settings record from a file may carry any level number: the record holds at most five.
    const int16_t rings = ClampLevels(int32_t{set.levels} + 1);
    std::memcpy(raw + kOldRoofRingsAt, &rings, sizeof rings);
  }
  std::memcpy(rec->bytes112, set.bytes10, sizeof set.bytes10);
  // The count is read back from the record so that both cases share one loop. Settings with 2
  // levels store 3 and copy heights 0 to 2; a stored 0 still copies one height, and a stored 9
  // stops at five.
  int16_t rings = 0;
  std::memcpy(&rings, raw + kOldRoofRingsAt, sizeof rings);
  const int16_t levels = ClampLevels(rings);
  for (int16_t i = 0; i < levels; ++i) rec->levelHeights[i] = set.levelHeights[i];
  rec->pivotElev = set.pivotElev;
  rec->rsv168 = set.value64;
  if (withId) CopyIdText(rec->idText, set.idText, sizeof set.idText);
}

// Clearing comes first because the filler skips the geometry fields; a roofSide or polygon index
// left at 0 then means that none is attached.
void InitNewRoofRec(NewRoof* rec) {
  std::memset(rec, 0, sizeof *rec);
  NewRoofFromSettings(rec, ToolDefaults().newRoof, true);
  rec->head.state = 1;
  rec->head.unId = GetNewUnId();
  rec->head.story = UndoCurStory();
}

// Works in stages: check the input, build the coordinate handles, reserve and write the polygon,
// add the side data, then store the record. Each early return after an allocation has to release
// what the earlier stages took.
int32_t NewRoofPlane(int32_t n, const Coord* points, const double* sides, const int16_t* sideKinds,
                     const Coord* pivotBeg, const Coord* pivotEnd, double pivotHeight, double slope,
                     bool vertical) {
  const double absSlope = std::fabs(slope);
  // A plane at 90 degrees or more has no thickness across it (its cosine is 0 or negative).
  if (n < 3 || points == nullptr || pivotBeg == nullptr || pivotEnd == nullptr || !(absSlope < 90.0)) return 0;
  // Keeps (n + 2) * sizeof(Coord) within 32 bits; the 2 stands for the unused slot 0 and the
  // closing point.
  if (n > (INT32_MAX / static_cast<int32_t>(sizeof(Coord))) - 2) return 0;
  tb::Handle coords = NewHdlClear((n + 2) * static_cast<int32_t>(sizeof(Coord)));
  tb::Handle ends = NewHdlClear(2 * static_cast<int32_t>(sizeof(int32_t)));
  // One of the two may have been allocated, so both go through KillHandle.
  if (coords == nullptr || ends == nullptr) {
    KillHandle(&coords);
    KillHandle(&ends);
    return 0;
  }
  Coord* c = reinterpret_cast<Coord*>(*coords);
  std::copy(points, points + n, c + 1);
  c[n + 1] = c[1];
  // Contour ends are indexes into the coordinates, with a leading 0. Four points occupy slots 1 to
  // 4, the closing point slot 5, and the ends are 0 and 5.
  const int32_t e[2] = {0, n + 1};
  std::memcpy(*ends, e, sizeof e);

  const NewRoofSettings& set = ToolDefaults().newRoof;
  NewRoof r;
  InitNewRoofRec(&r);
  // The record keeps the slope unsigned and its direction in side; a slope of exactly 0 gets -1.
  r.side = slope > 0.0 ? 1 : -1;
  r.slopeAngle = absSlope;
  const int32_t poly = NewPolyMemoInd();
  if (poly == 0) {
    KillHandle(&coords);
    KillHandle(&ends);
    return 0;
  }
  r.poly.poly = poly;
  r.poly.pointCount = n + 1;
  r.poly.contourCount = 1;
  r.poly.arcCount = 0;
  r.pivotBeg = *pivotBeg;
  r.pivotEnd = *pivotEnd;
  // At 60 degrees the cosine is 0.5, so a settings thickness of 0.2 becomes 0.4. The pivot height
  // drops by that 0.4 in both modes, from 3.0 to 2.6, while the record's thickness becomes 0.4
  // only with vertical.
  const double cosSlope = std::cos(absSlope * kPi / 180.0);
  if (vertical) r.thick = set.thick / cosSlope;
  r.pivotHeight = pivotHeight - set.thick / cosSlope;
  // After a failure the handles are still freed here, along with the polygon index; after success
  // they are not touched again.
  if (!PutPolyMemo(poly, &coords, &ends, nullptr, false)) {
    KillHandle(&coords);
    KillHandle(&ends);
    DisposePolyMemo(poly);
    return 0;
  }
  if (sides != nullptr) {
    // Entry 0 unused, then one entry per polygon point; the closing point repeats the first edge's.
    std::vector<char> entries(static_cast<size_t>(n + 2) * kSideEntrySize, 0);
    for (int32_t i = 1; i <= n + 1; ++i) {
      const int32_t edge = i <= n ? i - 1 : 0;
      const int16_t kind = sideKinds != nullptr ? sideKinds[edge] : kDefaultSideKind;
      char* at = entries.data() + static_cast<size_t>(i) * kSideEntrySize;
      std::memcpy(at + kSideKindAt, &kind, sizeof kind);
      std::memcpy(at + kSideValueAt, &sides[edge], sizeof sides[edge]);
    }
    const int32_t side = NewRoofSideMemoInd();
    // The count passed is the index of the last entry, without the unused entry 0. If the side
    // data cannot be stored, the roof is still made, with roofSide left at 0.
    if (side != 0 && PutRoofSideMemoFrom(side, entries.data(), n + 1)) {
      r.roofSide = side;
    } else if (side != 0) {
      DisposeRoofSideMemo(side);
    }
  }
  UpdNewRoofExtent(&r);
  DrawTempLine(true, pivotBeg, pivotEnd);
  const int32_t ind = NewNewRoofInd();
  // No stored record refers to the polygon or side data yet, so they must be released by hand.
  if (ind == 0) {
    DisposePolyMemo(poly);
    if (r.roofSide != 0) DisposeRoofSideMemo(r.roofSide);
    return 0;
  }
  SetNewElemGroup(&r.head);
  PutNewRoofRec(ind, &r);
  if (AutoLabelOn(kAutoLabelRoofs)) LabelNewRoof(ind);
  DrawNewElem(kNewRoofType, ind);
  // Counted up only after the record has taken the current text, so this roof keeps the old ID and
  // the next one gets the new.
  IncElemIdText(ToolDefaults().newRoof.idText);
  LogElemChange(kNewRoofChange, ind);
  return ind;
}

// The label layer is checked only once the roof layer has passed.
bool CheckRoofToolLayers(int16_t tool) {
  if (tool != kRoofTool) return true;
  return CheckToolLayer(ToolDefaults().newRoof.layer, kRoofTool) && CheckAutoLabelLayer(kAutoLabelRoofs);
}

bool IsToolLayerHidden(int16_t layer) { return (GetLayerFlags(layer) & kLayerHiddenFlag) != 0; }

void DrawNewElem(ElemTypeCode type, int32_t ind) {
  const ElemHead* head = GetElemRec(type, ind);
  if (head == nullptr || (GetLayerFlags(head->layer) & kLayerHiddenFlag) != 0) return;
  // Both switches are global to drawing, so they are forced for this one element and put back
  // afterwards, which lets a caller in the middle of another drawing mode go on unchanged.
  const uint8_t savedRemoving = gRemoving(), savedRecording = gRecording();
  gRemoving() = 0;
  gRecording() = 1;
  // With the element's whole drawing: a room's fill and stamp, an object's or lamp's symbol.
  DrwElem(type, ind);
  gRemoving() = savedRemoving;
  gRecording() = savedRecording;
  // A drawing stopped by the user (a key typed while it drew) leaves the element undrawn: the window
  // is marked so that the loop draws it again once nothing waits.
  if (gDrawInterrupted() != 0 || gUserBreak()) SetWinRebuild(CurWin(), 1);
}
