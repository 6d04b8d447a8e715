/*
 * Carries out the interactive edit of one existing dimension, with EditDimension choosing the
 * routine by the current tool. The point is asked for first, so a refused input returns before a
 * record is created or changed. The old record is removed only once its replacement is known to
 * exist; a failure to get one ends the edit with the old dimension in place. FinishDim then ties
 * the old index to the new one, and the new record is drawn last. The routines share the
 * out-of-memory flag, the erase mode, and the prompt, rubber-band and lock state of point input.
 */
#include "dimensions/dim_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dimensions/ang_dims.h"
#include "dimensions/dim_chain.h"
#include "dimensions/dim_layout.h"
#include "dimensions/rad_dims.h"
#include "dimensions/win_dims.h"
#include "edit/elem_dup.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/elem_action_inputs.h"
#include "tools/input_steps.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"
#include "tools/tool_dispatch.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kWindowTool = 5, kDoorTool = 6, kLinDimTool = 12, kRadDimTool = 13, kElDimTool = 15,
                  kAngDimTool = 16;
constexpr uint8_t kDimElemKind = 48, kDimElemKind2 = 49;

// Indices count from 1, and the range is tested before the record is fetched. A state of zero or
// less marks a record not in use.
bool Live(ElemTypeCode type, int32_t ind) {
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(type, ind);
  return h != nullptr && h->state > 0;
}

// Gives a private copy, so changes reach the table only through a later Put call. The index must
// already have passed Live, since the fetched pointer is not tested here.
template <typename T>
T Copy(ElemTypeCode type, int32_t ind) {
  T rec;
  std::memcpy(&rec, GetElemRec(type, ind), sizeof rec);
  return rec;
}

// Must run while the old record still exists, so callers place it ahead of the matching Rmve call.
// The caller's erase mode is put back afterwards.
void DrawAway(ElemTypeCode type, int32_t ind) {
  const uint8_t saved = EraseMode();
  EraseMode() = 1;
  DrwElem(type, ind);
  EraseMode() = saved;
}

// A zero, negative or non-finite factor becomes 1.0, because callers divide by the result.
double Scale() {
  const double f = CurDrawScale().factor;
  return std::isfinite(f) && f > 0.0 ? f : 1.0;
}

// A quarter turn counterclockwise with the length kept: (1, 0) gives (0, 1). The sign of every
// across-the-line offset in these routines follows from it.
Coord Perp(Coord dir) { return {-dir.y, dir.x}; }
double Dot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }
Coord Minus(Coord a, Coord b) { return {a.x - b.x, a.y - b.y}; }

// The old dimension's end: the map, the removal and the log of the new one.
void FinishDim(ElemTypeCode type, int32_t old, int32_t now, int16_t change) {
  MapElemIndex(type, old, now);
  SetElemSelFlag(type, old, true);
  LogElemChange(change, now);
}

// How far the measured place of a point lies across its line, measured along u; for a witness of
// mode 2 on a wall face, the nearer of the wall's two nodes.
double WitnessDistance(const DimElem& e, Coord u) {
  double c = Dot(u, Minus(e.measuredPt, e.pt));
  if (e.witnessStyle == 2 && e.ref.kind == 2 && (e.ref.part == 10 || e.ref.part == 20) && Live(kWallType, e.ref.index)) {
    const Wall* w = reinterpret_cast<const Wall*>(GetElemRec(kWallType, e.ref.index));
    if (Live(kNodeType, w->begNode) && Live(kNodeType, w->endNode)) {
      const double a = Dot(u, Minus(NodePos(w->begNode), e.pt));
      const double b = Dot(u, Minus(NodePos(w->endNode), e.pt));
      // Sizes are compared but the signed value is kept, since WitnessLenAfterMove needs the side:
      // a = -30 and b = 50 give -30.
      c = std::fabs(a) < std::fabs(b) ? a : b;
    }
  }
  return c;
}

}  // namespace

double WitnessLenAfterMove(uint8_t mode, double c, double d, double len) {
  if (mode == 2) {
    // With c = 30: a move of -10 leads away from the measured place and gives 30, a move of 40
    // reaches past it and gives 0, and a move of 10 gives the remaining 20.
    if (c * d <= 0.0) return std::fabs(c);
    if (std::fabs(c) <= std::fabs(d)) return 0.0;
    return std::fabs(c - d);
  }
  if (mode == 3) {
    if (c * d > 0.0001) return std::fabs(d);
    if (c * d >= -0.0001) return d;
    return -std::fabs(d);
  }
  return len;
}

void AdjustWitnessLine(int32_t dimElem, double offset) {
  if (!Live(kDimElemType, dimElem)) return;
  DimElem e = Copy<DimElem>(kDimElemType, dimElem);
  if (!Live(kDimType, e.dim)) return;
  const Coord u = Perp(reinterpret_cast<const Dim*>(GetElemRec(kDimType, e.dim))->dir);
  const double c = WitnessDistance(e, u);
  e.witnessLen = WitnessLenAfterMove(e.witnessStyle, c, offset, e.witnessLen);
  // pt has not changed here; only the start of the witness line is recomputed from the new length.
  // A caller that then shifts pt has to recompute it again, as MoveDimLine does.
  UpdDimElemPos(&e);
  PutDimElemRec(dimElem, &e);
}

// Pairs the points by position and stops at the shorter chain. MoveDimLine calls it before
// RmveDim, while the old chain can still be walked.
void MapDimElemCopy(int32_t oldDim, int32_t newDim) {
  const std::vector<int32_t> a = DimChainPoints(oldDim), b = DimChainPoints(newDim);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) MapElemIndex(kDimElemType, a[i], b[i]);
}

void MoveDimLine(int32_t dim) {
  if (!Live(kDimType, dim)) return;
  const std::vector<int32_t> chain = DimChainPoints(dim);
  if (chain.size() < 2) return;
  const Coord first = reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, chain.front()))->pt;
  const Coord last = reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, chain.back()))->pt;
  Coord p{};
  if (!PointFromSegment(12, false, first, last, &p)) return;
  int32_t now = dim;
  DupDimChain(&now, false, true, false);
  if (now <= 0 || MemFullFlag() != 0) return;
  const std::vector<int32_t> copies = DimChainPoints(now);
  // The loops below use one position for both chains, so a copy with a different number of points
  // cannot be used.
  if (copies.size() != chain.size()) {
    SetMemFullFlag();
    return;
  }
  const Coord u = Perp(reinterpret_cast<const Dim*>(GetElemRec(kDimType, now))->dir);
  const Coord base = reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, copies.front()))->pt;
  // Only the part of the pick across the line counts. With the line along (1, 0), the first foot
  // at (0, 0) and a pick at (35, 12), the offset is 12.
  const double offset = Dot(u, Minus(p, base));
  MapDimElemCopy(dim, now);
  // Which copies keep their witness lines: the whole dimension selected, or single points of it
  // (a point selected by its segment also takes the point it links to).
  std::vector<bool> keep(copies.size(), false);
  // The selection still names the old records, so it is matched against the old chain, and keep is
  // filled by the position both chains share.
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem s{};
    if (!GetSelItem(pos, &s) || s.kind == 0) continue;
    if (KindToTypeCode(s.kind) == kDimType && s.index == dim) std::fill(keep.begin(), keep.end(), true);
    if (s.kind != kDimElemKind && s.kind != kDimElemKind2) continue;
    for (size_t i = 0; i < chain.size(); ++i) {
      if (chain[i] != s.index) continue;
      keep[i] = true;
      if (s.kind == kDimElemKind && i + 1 < chain.size()) keep[i + 1] = true;
    }
  }
  for (size_t i = 0; i < copies.size(); ++i) {
    if (keep[i]) AdjustWitnessLine(copies[i], offset);
    // Read only after AdjustWitnessLine has stored its result; a copy taken earlier would write
    // the former witness length back over it.
    DimElem e = Copy<DimElem>(kDimElemType, copies[i]);
    // Every foot moves by the same offset, selected or not, so the points stay on one line.
    e.pt = {e.pt.x + u.x * offset, e.pt.y + u.y * offset};
    UpdDimElemPos(&e);
    PutDimElemRec(copies[i], &e);
  }
  // Moving across the line leaves the distances alone, but the notes are placed from the first
  // foot and therefore have to follow it.
  UpdDimTexts(now, 1);
  DrawAway(kDimType, dim);
  RmveDim(dim);
  FinishDim(kDimType, dim, now, kDimChange);
  DrwElem(kDimType, now);
}

void MoveElDimMarker(int32_t elDim) {
  if (!Live(kElDimType, elDim)) return;
  ElDim rec = Copy<ElDim>(kElDimType, elDim);
  if (!Live(kNoteType, rec.note)) return;
  Note note = Copy<Note>(kNoteType, rec.note);
  const double scale = Scale();
  // Half the length of the upright segment the point is dragged from. Scale 50 and note size 3
  // give 450 to each side of the marker.
  const double k = scale * note.size * 3.0;
  Coord p{};
  if (!PointFromSegment(15, false, {rec.pt.x, rec.pt.y - k}, {rec.pt.x, rec.pt.y + k}, &p)) return;
  const double m = p.x - rec.pt.x;
  // Only the sideways part of the pick is used, and its sign chooses which extension changes; the
  // other keeps its value. At scale 50, m = -200 sets extLeft to 4.
  if (m > 0) rec.extRight = m / scale;
  else rec.extLeft = std::fabs(m) / scale;
  const int32_t newNote = NewNoteInd();
  // No dimension record is asked for when the note could not be had.
  const int32_t now = newNote > 0 ? NewElDimInd() : 0;
  if (now <= 0) {
    SetMemFullFlag();
    return;
  }
  // The note and the dimension refer to each other, so both links are changed to the new indices
  // before either record is stored.
  note.owner = now;
  rec.note = newNote;
  PutNoteRec(newNote, &note);
  PutElDimRec(now, &rec);
  DrawAway(kElDimType, elDim);
  RmveElDim(elDim);
  FinishDim(kElDimType, elDim, now, kElDimChange);
  DrwElem(kElDimType, now);
}

double WinDimDistAfterMove(int16_t sub, double dist, double v, double textSize) {
  if (sub != 7) return std::max(dist + v, 0.0);
  // Moving towards the far end brings the text closer, hence the minus. With dist 10 and text size
  // 3, v = 4 gives 6, while v = 9 would give 1 and is held at 1.5.
  return std::max(dist - v, textSize / 2.0);
}

void MoveWinDim(const SelItem& hit, int32_t opening) {
  const ElemTypeCode type = KindToTypeCode(hit.kind) == kWindType ? kWindType : kDoorType;
  if (!Live(type, opening)) return;
  // Doors are read through the Wind layout as well, which relies on winDim lying at the same place
  // in both records.
  const int32_t winDim = reinterpret_cast<const Wind*>(GetElemRec(type, opening))->winDim;
  if (!Live(kWinDimType, winDim)) return;
  WinDim rec = Copy<WinDim>(kWinDimType, winDim);
  Coord a{}, b{};
  CalcWinDimCoord(winDim, 1, &a);
  CalcWinDimCoord(winDim, 2, &b);
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  // Written this way round so that a length that is not a number is turned away along with zero,
  // before the division.
  if (!(len > 0.0)) return;
  const Coord u{(b.x - a.x) / len, (b.y - a.y) / len}, n = Perp(u);
  const double textSize = Live(kNoteType, rec.note1) ? reinterpret_cast<const Note*>(GetElemRec(kNoteType, rec.note1))->size : 0.0;
  const double scale = Scale();
  const Coord base = hit.part == 7 ? a : b;
  const double h = std::max(textSize, 5.0) * scale;
  Coord p{};
  if (!PointFromSegment(407, false, {base.x + n.x * h, base.y + n.y * h}, {base.x - n.x * h, base.y - n.y * h}, &p)) return;
  // Measured along the line from the end being dragged, then divided by the scale to match the
  // stored distances.
  const double v = Dot(u, Minus(p, base)) / scale;
  if (hit.part == 7) rec.value213 = WinDimDistAfterMove(7, rec.value213, v, textSize);
  else rec.value214 = WinDimDistAfterMove(hit.part, rec.value214, v, textSize);
  int32_t now = winDim;
  DupWinDim(&now, opening, false);
  if (now <= 0 || MemFullFlag() != 0) {
    SetMemFullFlag();
    return;
  }
  DrawAway(kWinDimType, winDim);
  WinDim* c = reinterpret_cast<WinDim*>(GetElemRec(kWinDimType, now));
  // Only the two distances are taken over, so whatever else DupWinDim put into the copy stays as
  // it is.
  c->value213 = rec.value213;
  c->value214 = rec.value214;
  // The opening is pointed at the copy before the old record goes, so it does not keep the index
  // of a removed one.
  SetWindDoorField(opening, 1211, &now, type == kWindType ? 2 : 1);
  RmveWinDim(winDim);
  UpdWinDim(now);
  FinishDim(kWinDimType, winDim, now, kWinDimChange);
  DrwElem(kWinDimType, now);
}

bool InputAngDimPoint(const AngDim& rec, Coord* out, int16_t sub) {
  *out = sub <= 2 ? rec.leg1End : rec.textPt;
  if (sub <= 2) {
    // The arc's radius follows the cursor.
    PushPrompt(545, 34, 0);
    RubberCircle().centre = rec.vertex;
    RubberCircle().radius = rec.radius;
    RubberModes().arcRadius = 1;
  } else {
    PushPrompt(545, 35, 0);
  }
  PointInputKind() = 2;
  SnapInfo snap{};
  const Coord from = sub <= 2 ? rec.vertex : rec.textPt;
  *out = sub <= 2 ? rec.leg1End : rec.textPt;
  const bool done = InputPointFrom(from, out, SnapInfo{}, &snap, nullptr) != 0;
  // Point input reads shared state, so the kind and the arc rubber band are reset whether or not a
  // point was given. The one PopPrompt matches the push made in either branch.
  PointInputKind() = 0;
  RubberModes().arcRadius = 0;
  PopPrompt();
  return done && MemFullFlag() == 0;
}

void MoveAngDimPart(const SelItem& hit, int32_t index) {
  if (!Live(kAngDimType, index)) return;
  // Kind 19 counts as part 0 and so moves the arc, as parts 1 and 2 do; from 3 on the text moves.
  // InputAngDimPoint splits the parts the same way.
  const int16_t sub = hit.kind == 19 ? 0 : hit.part;
  AngDim rec = Copy<AngDim>(kAngDimType, index);
  Coord p{};
  if (!InputAngDimPoint(rec, &p, sub)) return;
  int32_t now = 0;
  DupAngDim(index, &now, false, false);
  if (now <= 0 || now == index || MemFullFlag() != 0) {
    SetMemFullFlag();
    return;
  }
  DrawAway(kAngDimType, index);
  RmveAngDim(index);
  AngDim c = Copy<AngDim>(kAngDimType, now);
  if (sub < 3) {
    const AngDim before = c;
    // When the point gives no usable angle the copy falls back to its state before the attempt,
    // and the edit still finishes with it.
    if (!CalcAngDimFromPt(&c, &p)) c = before;
  } else {
    c.textPt = p;
  }
  if (Live(kNoteType, c.noteInd)) {
    Note note = Copy<Note>(kNoteType, c.noteInd);
    if (sub < 3) PlaceAngDimArc(&c, &note);
    PlaceAngDimText(&c, &note);
    PutNoteRec(c.noteInd, &note);
  }
  PutAngDimRec(now, &c);
  FinishDim(kAngDimType, index, now, kAngDimChange);
  DrwElem(kAngDimType, now);
}

bool InputRadDimPoint(const RadDim& rec, Coord* out, int16_t sub) {
  if (sub == 1) {
    PushPrompt(545, 32, 0);
    LockFromPoint(3, rec.pt4, rec.radius);
    *out = rec.pt1;
  } else {
    PushPrompt(545, 33, 0);
    // The factor is 180 / pi, turning the direction from pt1 to pt2 from radians into degrees for
    // the lock.
    LockFromPoint(4, rec.pt1, CalcSegAng(LineSeg{rec.pt1, rec.pt2}) * 57.29577951308232);
    *out = rec.pt2;
  }
  PointInputKind() = 2;
  SnapInfo snap{};
  const Coord from = *out;
  const bool done = InputPointFrom(from, out, SnapInfo{}, &snap, nullptr) != 0;
  PointInputKind() = 0;
  UnlockFromPoint();
  PopPrompt();
  return done && MemFullFlag() == 0;
}

void MoveRadDimPart(const SelItem& hit, int32_t index) {
  if (!Live(kRadDimType, index)) return;
  RadDim rec = Copy<RadDim>(kRadDimType, index);
  Coord p{};
  if (!InputRadDimPoint(rec, &p, hit.part)) return;
  int32_t now = 0;
  DupRadDim(index, &now, false, false);
  if (now <= 0 || now == index || MemFullFlag() != 0) {
    SetMemFullFlag();
    return;
  }
  RadDim c = Copy<RadDim>(kRadDimType, now);
  if (hit.part == 1) {
    // Only the direction from pt4 to the pick is used, so pt1 stays at the radius however far out
    // the pick lies.
    PolarCoord(&c.pt4, &c.pt1, c.radius, CalcAng(&c.pt4, &p));
    RecalcRadDim(&c, false);
  } else {
    const double r = DistCoord(&c.pt4, &p);
    // Signed distance beyond pt1, seen from pt4. With pt1 at 50, a pick at 70 stores 20 and a pick
    // at 35 stores -15.
    c.kneeDist = r - DistCoord(&c.pt4, &c.pt1);
  }
  PutRadDimRec(now, &c);
  // Works by index on the stored record, so the changed copy has to be put back first.
  UpdRadDim(now);
  DrawAway(kRadDimType, index);
  RmveRadDim(index);
  FinishDim(kRadDimType, index, now, kRadDimChange);
  DrwElem(kRadDimType, now);
}

void EditDimension(const SelItem& hit) {
  switch (ToolCode()) {
    case kLinDimTool: {
      int32_t dim = hit.index;
      if (KindToTypeCode(hit.kind) == kDimElemType) {
        // A point that is no longer live yields 0, which MoveDimLine turns away.
        dim = Live(kDimElemType, hit.index) ? reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, hit.index))->dim : 0;
      } else if (KindToTypeCode(hit.kind) != kDimType) {
        return;
      }
      MoveDimLine(dim);
      break;
    }
    case kElDimTool:
      if (KindToTypeCode(hit.kind) == kElDimType) MoveElDimMarker(hit.index);
      break;
    case kWindowTool:
    case kDoorTool:
      if (hit.part >= 7 && hit.part <= 20) MoveWinDim(hit, hit.index);
      break;
    case kAngDimTool:
      if (KindToTypeCode(hit.kind) == kAngDimType) MoveAngDimPart(hit, hit.index);
      break;
    case kRadDimTool:
      if (KindToTypeCode(hit.kind) == kRadDimType) MoveRadDimPart(hit, hit.index);
      break;
    default: break;
  }
}
