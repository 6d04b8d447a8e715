/*
 * Turns collected points into a linear dimension: a Dim record heading a linked chain of DimElems,
 * where each element after the first has a Note with its value. InputDim gathers the points,
 * settles the direction, drops unsuitable wall points and has SortDimPoints project and order the
 * rest; MakeLinearDim then writes the records and lets the layout routines finish them. Positions
 * are distances along the direction from the placement point, and the points and positions arrays
 * must stay in step throughout. The sort and the settings also serve the elevation dimension tool.
 */
#include "tools/lin_dim_tool.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_refs.h"
#include "dimensions/dim_texts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "settings/default_settings.h"
#include "tools/input_services.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"

namespace {

constexpr int16_t kLinDimTool = 12;
constexpr double kMinLength = 0.001;
constexpr double kAlongWall = 0.001;
constexpr double kSamePos = 0.0004;
// Both bounds lie 0.0001 past a quarter turn, which settles the vertical cases: a line going
// straight up (1.570796) is left alone, while one going straight down (4.712389) is turned and
// also ends at 1.570796.
constexpr double kUpsideDownFrom = 1.5708963267948965;
constexpr double kUpsideDownTo = 4.712488980384689;
// The first point's value and text link markers.
constexpr double kFirstValue = -1.234;
constexpr int32_t kFirstTextPrev = -32767;
constexpr int16_t kNextLinkField = 1221;
constexpr uint8_t kWallBodyKind = 2;
constexpr float kUpright = 1.5707963267948966f;

LinDimSettings gSettings;

// The unit direction of a wall from its begin node to its end node; (0, 0) when it cannot be read.
Coord WallDir(int32_t wallInd) {
  // The zero vector has a use: its product with a direction is 0, so InputDim keeps a point whose
  // wall cannot be looked up.
  if (wallInd < 1 || wallInd > GetElemCount(kWallType, nullptr, false)) return Coord{0, 0};
  Wall w;
  std::memcpy(&w, GetWallRec(wallInd), sizeof w);
  const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
  // With a node out of range, or both nodes at one place, the direction stored in the wall stands
  // in for the computed one.
  if (w.begNode < 1 || w.begNode > nodes || w.endNode < 1 || w.endNode > nodes) return Coord{w.dirX, w.dirY};
  const Coord b = NodePos(w.begNode);
  const Coord e = NodePos(w.endNode);
  const double len = std::hypot(e.x - b.x, e.y - b.y);
  return len > 0.0 ? Coord{(e.x - b.x) / len, (e.y - b.y) / len} : Coord{w.dirX, w.dirY};
}

// A DimElem of the dimension for a point, on the line through placement.
DimElem MakePointRec(int32_t dimInd, const DimPtEntry& p, double pos, Coord placement, Coord dir) {
  DimElem e;
  std::memset(&e, 0, sizeof e);
  e.head.state = 1;
  e.head.layer = gSettings.layer;
  e.head.story = GetCurStory();
  e.head.unId = GetNewUnId();
  e.dim = dimInd;
  e.measuredPt = p.pt;
  // The foot of the point on the dimension line: placement (0, 5), direction (1, 0) and position 3
  // give (3, 5), whatever the measured point's own distance from the line.
  e.pt = Coord{placement.x + dir.x * pos, placement.y + dir.y * pos};
  e.ref = StoredElemRef{p.kind, p.flag, p.sub, p.index};
  const SelItem item{p.kind, p.flag, p.sub, p.index};
  e.refValid = p.kind != 0 ? static_cast<uint32_t>(GetSelElemUnId(&item)) : 0;
  SetDimElemMarker(&e);
  return e;
}

}  // namespace

LinDimSettings& LinDimDefaults() { return gSettings; }
void ResetLinDimDefaults() { gSettings = LinDimSettings{}; }

void InstallLinDimTool() { ToolRoutines().inputDim = InputDim; }

void SetDimElemMarker(DimElem* elem) {
  if (elem == nullptr) return;
  // A kind above 3 falls back to 1. Only kinds 2 and 3 carry a length, taken from different
  // settings; the others get 0.
  const uint8_t kind = gSettings.witnessKind <= 3 ? gSettings.witnessKind : 1;
  elem->witnessStyle = kind;
  elem->witnessLen = kind == 2 ? gSettings.witnessGap : kind == 3 ? gSettings.witnessLength : 0.0;
  UpdDimElemPos(elem);
}

void SortDimPoints(DimPtEntry* points, DimPosEntry* positions, int32_t* count, Coord base, Coord dir) {
  if (points == nullptr || positions == nullptr || count == nullptr || *count <= 0) return;
  const int32_t n = *count;
  for (int32_t i = 0; i < n; ++i) {
    // The signed distance along dir, which must be a unit vector: from base (2, 0) along (1, 0)
    // the point (5, 7) gets 3. The offset across the direction is lost.
    positions[i].pos = (points[i].pt.x - base.x) * dir.x + (points[i].pt.y - base.y) * dir.y;
  }
  // A selection sort that swaps both arrays together, so that each position stays with its point.
  for (int32_t i = 0; i + 1 < n; ++i) {
    int32_t least = i;
    for (int32_t j = i + 1; j < n; ++j) {
      if (positions[j].pos < positions[least].pos) least = j;
    }
    if (least != i) {
      std::swap(points[i], points[least]);
      std::swap(positions[i], positions[least]);
    }
  }
  int32_t kept = 1;
  for (int32_t i = 1; i < n; ++i) {
    // Compared with the last entry kept, not with the neighbour: of 0, 0.0003 and 0.0006 the
    // second is dropped and the third stays. Within a group the entry with the smallest position
    // survives.
    if (std::fabs(positions[i].pos - positions[kept - 1].pos) <= kSamePos) continue;
    points[kept] = points[i];
    positions[kept] = positions[i];
    ++kept;
  }
  *count = kept;
}

bool MakeLinearDim(int32_t count, const DimPtEntry* points, DimPosEntry* positions, Coord placement, Coord dir,
                   double angle, int32_t* dimIndex) {
  if (dimIndex != nullptr) *dimIndex = 0;
  // The positions must already be ascending and measured from placement, as SortDimPoints leaves
  // them; this is not checked here.
  if (count < 2 || points == nullptr || positions == nullptr) return false;
  const int32_t dimInd = NewDimInd();
  if (dimInd == 0) return false;
  const int32_t firstInd = NewDimElemInd();
  if (firstInd == 0) return false;  // the reserved Dim stays a free record

  const bool cumulative = ToolDefaults().dimMode != 0;
  Dim dim;
  std::memset(&dim, 0, sizeof dim);
  dim.head.state = gSettings.markerPen;
  dim.head.layer = gSettings.layer;
  dim.head.story = GetCurStory();
  dim.head.unId = GetNewUnId();
  dim.dir = dir;
  dim.markerSize = gSettings.markerSize;
  dim.firstDimElem = firstInd;
  dim.chainMode = ToolDefaults().dimMode;
  dim.firstMarkerKind = gSettings.firstMarkerKind;
  // Two settings share the byte, the marker kind in the low four bits and the text place in the
  // high four: kind 3 with place 2 gives 0x23.
  dim.markerByte = static_cast<uint8_t>((gSettings.markerKind & 0x0F) | (gSettings.textPlace & 0x0F) << 4);
  dim.dimKind = gSettings.jambToJamb != 0 ? 1 : 0;
  dim.openingHeightSrc = gSettings.openingHeightSrc;
  dim.pen = gSettings.pen;
  PutDimRec(dimInd, &dim);

  DimElem first = MakePointRec(dimInd, points[0], positions[0].pos, placement, dir);
  first.lastValue = kFirstValue;
  // The first element has no predecessor, so its link holds the negated number of points instead,
  // -3 for three points.
  first.prevLink = -count;
  first.prevLink2 = kFirstTextPrev;
  PutDimElemRec(firstInd, &first);

  DimStandard standard;
  GetCurDimStandard(&standard);
  int32_t prev = firstInd;
  for (int32_t i = 1; i < count; ++i) {
    const int32_t ei = NewDimElemInd();
    const int32_t ni = ei != 0 ? NewNoteInd() : 0;
    if (ni == 0) {
      // The part already built is given up as a whole, and dimIndex still holds the 0 set at the
      // start.
      FreeDim(dimInd);
      return false;
    }
    DimElem e = MakePointRec(dimInd, points[i], positions[i].pos, placement, dir);
    // For positions 0, 2 and 5 a chain gets the values 2 and 3, the cumulative mode 2 and 5.
    e.lastValue = positions[i].pos - positions[cumulative ? 0 : i - 1].pos;
    e.prevLink = prev;
    e.prevLink2 = prev;
    e.note1 = ni;
    PutDimElemRec(ei, &e);
    // The previous element was stored before this index was known, so its forward link is filled
    // in afterwards.
    SetDimElemField(prev, kNextLinkField, &ei);

    Note note;
    std::memset(&note, 0, sizeof note);
    note.head.state = gSettings.textPen;
    note.head.layer = gSettings.layer;
    note.head.story = dim.head.story;
    note.head.unId = GetNewUnId();
    note.owner = ei;
    note.ownerKind = 0;
    note.size = static_cast<float>(gSettings.textSize);
    note.slant = kUpright;
    note.font = gSettings.font;
    note.angle = angle;
    double modelWidth = 0.0;
    FormatDimValue(&standard.entries[kDimUseLinear], &standard.angle, e.lastValue, &note, &modelWidth);
    PutNoteRec(ni, &note);
    positions[i].value1 = modelWidth;
    positions[i].value2 = note.width;
    positions[i].flag = 0;
    prev = ei;
  }

  // Shifted only now, because MakePointRec needed positions counted from the placement point. The
  // caller's array ends up counted from the first point: -2, 0 and 3 become 0, 2 and 5.
  const double base = positions[0].pos;
  for (int32_t i = 0; i < count; ++i) positions[i].pos -= base;
  // These routines get only the index, so the whole chain and its Notes have to be stored first.
  RecalcDimChain(dimInd);
  UpdDimTexts(dimInd, 3);
  UpdDimBox(dimInd);
  if (dimIndex != nullptr) *dimIndex = dimInd;
  return true;
}

void InputDim(Coord click) {
  if (!CheckToolLayer(gSettings.layer, kLinDimTool)) return;
  Coord placement{};
  if (!DimPointInput(click, &placement)) return;

  std::vector<DimPtEntry> points;
  for (int32_t n = 1; n <= DimPointCount(); ++n) points.push_back(*DimPointAt(n));
  if (points.size() < 2) {
    EndDimInput();
    return;
  }
  const bool cumulative = ToolDefaults().dimMode != 0;
  const Coord p1 = points[0].pt, p2 = points[1].pt;
  Coord dir{1.0, 0.0};
  double angle = 0.0;
  switch (GetToolMethods().chainMode) {
    case 1:
      // Cumulative values are taken from the lowest position, so the direction is reversed where
      // needed to make the first point sort before the second: x = 5 followed by x = 2 measures
      // along (-1, 0).
      if (cumulative && p1.x > p2.x) dir = Coord{-1.0, 0.0}, angle = kPi;
      break;
    case 2:
      dir = Coord{0.0, 1.0}, angle = kPi / 2;
      if (cumulative && p1.y > p2.y) dir = Coord{0.0, -1.0}, angle = 3 * kPi / 2;
      break;
    default: {
      const double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
      // Two points this close give no usable direction, and dividing by their distance could fail.
      if (len < kMinLength) {
        EndDimInput();
        return;
      }
      dir = Coord{(p2.x - p1.x) / len, (p2.y - p1.y) / len};
      angle = CalcAng(&p1, &p2);
      // Drawn from right to left, the line is turned so that its texts read upright.
      if (!cumulative && angle > kUpsideDownFrom && angle < kUpsideDownTo) {
        // Angle and direction turn together, or the texts and the positions would disagree.
        // Cumulative lines are left out, since a turn would put the second point before the first.
        angle += kPi;
        if (angle > kTwoPi) angle -= kTwoPi;
        dir = Coord{-dir.x, -dir.y};
      }
      break;
    }
  }

  // A wall face point counts only on a wall across the direction.
  std::vector<DimPtEntry> kept;
  for (const DimPtEntry& p : points) {
    if (p.kind == kWallBodyKind) {
      // For unit vectors the product is the cosine of the angle between them: a wall along (0, 1)
      // under a horizontal dimension gives 0 and stays, one at 45 degrees gives about 0.707 and
      // its point is dropped.
      const Coord w = WallDir(p.index);
      if (std::fabs(w.x * dir.x + w.y * dir.y) > kAlongWall) continue;
    }
    kept.push_back(p);
  }
  // Positions are taken from the placement point: each point's foot then lies on the dimension line
  // through it.
  std::vector<DimPosEntry> positions(kept.size(), DimPosEntry{});
  int32_t count = static_cast<int32_t>(kept.size());
  SortDimPoints(kept.data(), positions.data(), &count, placement, dir);
  int32_t dimInd = 0;
  // Filtering and merging may leave fewer than two points; then nothing is made, but the input is
  // still ended below.
  if (count >= 2 && MakeLinearDim(count, kept.data(), positions.data(), placement, dir, angle, &dimInd)) {
    DrawNewElem(kDimType, dimInd);
    LogOneChangeStep(kDimChange, dimInd);
  }
  EndDimInput();
}
