/*
 * Keeps a radius dimension and its value Note in step with the arc they measure. A reference is
 * first turned into an arc, the arc gives back the point, knee, centre and radius, and only then
 * are the text and the leader renewed from the stored records. That order matters: the text writer
 * reads the radius from the stored record, and the leader is measured by the width in the stored
 * Note. One update path works on copies and leaves the old records to the undo log, while the
 * story update changes records in place. Both drop a dimension whose arc can't be found.
 */
#include "dimensions/rad_dims.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/plan_db.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_refs.h"
#include "dimensions/dim_texts.h"
#include "edit/edit_xform.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/geom_tolerances.h"
#include "database/window_services.h"
#include "database/elem_ind_checks.h"

namespace {

RadDim* RadAt(int32_t i) { return reinterpret_cast<RadDim*>(GetRadDimRec(i)); }

double DirAng(Coord from, Coord to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  if (a < 0.0) a += kTwoPi;
  // Adding a full turn to a tiny negative angle such as -1e-20 rounds to exactly 2 pi, so that
  // case is folded to 0 and the result stays in [0, 2 pi).
  return a >= kTwoPi ? 0.0 : a;
}
Coord Polar(Coord c, double r, double a) { return Coord{c.x + r * std::cos(a), c.y + r * std::sin(a)}; }

double PaperFactor() { return CurDrawScale().factor; }

// Text positions other than 0, 1 and 2 count as 0; directions other than 1 and 2 as along the radius.
uint8_t TextPosOf(const RadDim& d) { return d.textPos <= 2 ? d.textPos : 0; }
uint8_t TextDirOf(const RadDim& d) { return d.textDir == 1 || d.textDir == 2 ? d.textDir : 4; }

// The element edge a reference of one of the polygon or wall kinds names, as a counter-clockwise arc.
bool EdgeArc(const DimRef& ref, ElemEdge* arc) {
  const ElemTypeCode type = DimRefTableType(ref.kind);
  if (type == 0 || !IsLiveElem(type, ref.index)) return false;
  if (type == kWallType) {
    const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(ref.index));
    // The edge is computed only for a wall whose two nodes are in the node table.
    if (!IsInElemTable(kNodeType, w->begNode) || !IsInElemTable(kNodeType, w->endNode)) return false;
  }
  uint32_t code = 0;
  // Relies on DimRef beginning with these fields packed in four bytes; reordering them would
  // change the edge code.
  std::memcpy(&code, &ref, sizeof code);  // kind, flag and part: the edge code of a selection entry
  LineSeg seg{};
  uint8_t isArc = 0;
  ElemEdge edge{};
  GetElemEdge(false, &seg, static_cast<int32_t>(code), ref.index, nullptr, &isArc, &edge);
  if (isArc == 0) return false;
  // Exchanging the ends turns a clockwise edge into the same curve run counter-clockwise. It must
  // come before the angles below, which are taken from the exchanged points.
  if (edge.clockwise != 0) {
    std::swap(edge.begPt, edge.endPt);
    edge.clockwise = 0;
  }
  edge.radius = std::hypot(edge.begPt.x - edge.centre.x, edge.begPt.y - edge.centre.y);
  edge.begAng = DirAng(edge.centre, edge.begPt);
  edge.endAng = DirAng(edge.centre, edge.endPt);
  *arc = edge;
  return edge.radius > 0.0;
}

void FreePair(int32_t radDim, int32_t note) {
  if (IsInElemTable(kRadDimType, radDim)) GetRadDimRec(radDim)->state = 0;
  if (IsInElemTable(kNoteType, note)) GetNoteRec(note)->state = 0;
}

// The reference still names its element (a split element resolved to its piece).
bool RefStillThere(RadDim* d) {
  // The recomputed point goes to a scratch copy, because RecalcRadDim without keepRel still needs
  // the old pt1 to measure the offset from.
  Coord scratch = d->pt1;
  return RecalcRefPoint(&d->ref, &d->refValid, &scratch, nullptr);
}

}  // namespace

bool GetRadDimArc(const RadDim* d, ElemEdge* arc) {
  const DimRef& ref = d->ref;
  switch (ref.kind) {
    case 2:
    case 12:
    case 16:
    case 21:
    case 23: return EdgeArc(ref, arc);
    case 28:
      if (!IsLiveElem(kArcType, ref.index)) return false;
      // The Arc and Circle records are read as beginning with the layout of an ElemEdge, so those
      // fields must stay first and in the same order.
      std::memcpy(arc, GetArcRec(ref.index), sizeof *arc);
      return arc->radius > 0.0;
    case 30:
      if (!IsLiveElem(kCircType, ref.index)) return false;
      std::memcpy(arc, GetCircRec(ref.index), sizeof *arc);
      arc->begAng = 0.0;
      arc->endAng = kTwoPi;
      arc->clockwise = 0;
      return arc->radius > 0.0;
    default: return false;
  }
}

void NormRadDimPos(RadDim* d, const ElemEdge* arc) {
  // Both s and x are signed angles from the arc's begin, negative along a clockwise arc, so the
  // caller must pass arcOffset with the matching sign. On return the offset is a size without
  // sign. With a sweep of 2.0 and an offset of 1.5 from the begin, x is past the half at 1.0, so
  // it is stored as 0.5 from the end.
  const double s = ArcRelAng(arc, arc->endAng);
  double x = d->fromBeg != 0 ? d->arcOffset : s - d->arcOffset;
  if ((x > 0.0) != (s > 0.0) || std::fabs(x) > std::fabs(s)) x = s / 2.0;
  const double as = std::fabs(s), ax = std::fabs(x);
  if (as / 2.0 >= ax) {
    d->fromBeg = 1;
    d->arcOffset = ax;
  } else {
    d->fromBeg = 0;
    d->arcOffset = as - ax;
  }
}

// With keepRel the result also depends on the current edit transform: a mirror there changes the
// stored position before the point is rebuilt. The text end pt3 is not touched here; UpdRadDim
// sets it.
bool RecalcRadDim(RadDim* d, bool keepRel) {
  if (d == nullptr) return false;
  if (d->ref.index == 0) return true;
  ElemEdge arc{};
  if (!GetRadDimArc(d, &arc)) {
    d->ref.kind = 0;
    return false;
  }
  // Only an Arc element can come back clockwise, since GetRadDimArc turns element edges round and
  // gives circles a fixed direction.
  const bool clockwise = d->ref.kind == 28 && arc.clockwise != 0;
  if (keepRel) {
    const double sweep = std::fabs(ArcRelAng(&arc, arc.endAng));
    const EditXform& xf = CurEditXform();
    if (xf.kind == kXformMirror) {
      if (d->ref.kind == 2 || d->ref.kind == 21 || d->ref.kind == 28) {
        d->fromBeg = d->fromBeg != 0 ? 0 : 1;
        // The offset may not pass the middle of the present sweep: 0.8 on a sweep of 1.0 becomes
        // 0.5, counted from the begin.
        if (d->arcOffset > sweep / 2.0) {
          d->arcOffset = sweep / 2.0;
          d->fromBeg = 1;
        }
      } else if (d->ref.kind == 30) {
        double a = d->fromBeg != 0 ? d->arcOffset : kTwoPi - d->arcOffset;
        // Reflection in an axis at angle m takes the angle a to 2m - a. With m = 0 and a = 1 this
        // wraps to 2 pi - 1, which is beyond pi and is stored as 1 counted back from the end.
        a = WrapAng2Pi(2.0 * xf.axisAngle - a);
        if (a <= kPi) {
          d->fromBeg = 1;
          d->arcOffset = a;
        } else {
          d->fromBeg = 0;
          d->arcOffset = kTwoPi - a;
        }
      }
    }
    // The stored offset is a size; along a clockwise arc the distances from its begin are negative.
    if (clockwise) d->arcOffset = -d->arcOffset;
  } else {
    const double sweep = ArcRelAng(&arc, arc.endAng);
    // The old point need not lie on the new arc; only its direction from the centre counts.
    const double c = ArcRelAng(&arc, DirAng(arc.centre, d->pt1));
    d->arcOffset = d->fromBeg != 0 ? c : sweep - c;
  }
  NormRadDimPos(d, &arc);
  double a;
  // NormRadDimPos has made the offset positive, so the direction of the arc has to be put back by
  // the sign here.
  if (clockwise) a = d->fromBeg != 0 ? arc.begAng - d->arcOffset : arc.endAng + d->arcOffset;
  else a = d->fromBeg != 0 ? arc.begAng + d->arcOffset : arc.endAng - d->arcOffset;
  d->radius = arc.radius;
  d->pt4 = arc.centre;
  d->pt1 = Polar(arc.centre, arc.radius, a);
  d->pt2 = Polar(arc.centre, arc.radius + d->kneeDist, a);
  return true;
}

void UpdRadDim(int32_t index) {
  if (!IsLiveElem(kRadDimType, index)) return;
  RadDim d;
  std::memcpy(&d, RadAt(index), sizeof d);
  if (!IsInElemTable(kNoteType, d.note) || d.note <= 0) return;
  Note note;
  std::memcpy(&note, GetNoteRec(d.note), sizeof note);
  const double pf = PaperFactor();
  const uint8_t pos = TextPosOf(d);
  const double size = note.size * pf;
  // Position 1 sets the text beyond a leader one text size long; otherwise the leader runs the
  // whole text width plus half a size at either end. With size 2.5, width 10 and factor 100 that
  // is 250 against 1250.
  const double len = pos == 1 ? size : (note.size + note.width) * pf;
  Coord r{d.pt2.x - d.pt1.x, d.pt2.y - d.pt1.y};
  const double rl = std::hypot(r.x, r.y);
  // A knee lying on the arc point gives no direction, so the leader then goes to the right.
  r = rl > 0.0 ? Coord{r.x / rl, r.y / rl} : Coord{1.0, 0.0};
  Coord u;
  switch (TextDirOf(d)) {
    // The small tolerance sends a practically vertical radius to the right, so rounding noise in
    // r.x doesn't flip the text.
    case 1: u = Coord{r.x > -0.0001 ? 1.0 : -1.0, 0.0}; break;
    case 2: u = Coord{0.0, r.y > -0.0001 ? 1.0 : -1.0}; break;
    default: u = r; break;
  }
  d.pt3 = Coord{d.pt2.x + u.x * len, d.pt2.y + u.y * len};
  const double t = DirAng(d.pt2, d.pt3);
  // A leader pointing left gets its text turned by half a turn, on the same side of the leader.
  const bool turned = t > kPi / 2 + 0.0001 && t < 3 * kPi / 2 + 0.0001;
  Coord n{-u.y, u.x};
  if (turned) n = Coord{-n.x, -n.y};
  const double along = size * (pos == 1 ? 1.5 : 0.5);
  // The shift is in text sizes along n. For a leader pointing left, n is flipped from (0, -1) to
  // (0, 1), and position 0 then uses 1.2 instead of 0.2.
  const double k = (pos == 0 ? 0.2 : pos == 1 ? -0.5 : -1.2) + (turned ? 1.0 : 0.0);
  const double across = size * k;
  SetNoteUpright(&note, Coord{d.pt2.x + u.x * along + n.x * across, d.pt2.y + u.y * along + n.y * across}, t);
  UpdRadDimBox(&d);
  PutNoteRec(d.note, &note);
  PutRadDimRec(index, &d);
}

void SetRadDimText(int32_t index, const char* prefix) {
  if (!IsInElemTable(kRadDimType, index)) return;
  const RadDim* d = RadAt(index);
  const double radius = d->radius;
  const int32_t ni = d->note;
  if (!IsInElemTable(kNoteType, ni) || ni <= 0) return;
  Note note;
  std::memcpy(&note, GetNoteRec(ni), sizeof note);
  // The extra byte keeps the prefix terminated even when it fills the whole text field.
  char pre[sizeof note.text + 1] = {};
  if (prefix != nullptr) {
    std::strncpy(pre, prefix, sizeof pre - 1);
  } else {
    // The old text must be saved before the field is cleared below.
    std::memcpy(pre, note.text, sizeof note.text);
    CutTextAtDigit(pre);
  }
  // The mark in front tells the value writer to keep the prefix before the value.
  std::memset(note.text, 0, sizeof note.text);
  note.text[0] = static_cast<char>(kNotePrefixMark);
  std::memcpy(note.text + 1, pre, std::min<size_t>(std::strlen(pre), kNoteTextMax - 1));
  std::memset(note.suffix, 0, sizeof note.suffix);
  DimStandard standard;
  GetCurDimStandard(&standard);
  FormatDimValue(&standard.entries[kDimUseRadial], &standard.angle, radius, &note, nullptr);
  PutNoteRec(ni, &note);
}

void DupRadDim(int32_t index, int32_t* newInd, bool remapRefs, bool newIds) {
  if (newInd == nullptr) return;
  // Without logging there is no old state to keep, so the caller gets the same index and
  // overwrites the record.
  if (!IsUndoLogging()) {
    *newInd = index;
    return;
  }
  *newInd = 0;
  if (!IsLiveElem(kRadDimType, index)) return;
  RadDim copy;
  std::memcpy(&copy, RadAt(index), sizeof copy);
  if (!IsInElemTable(kNoteType, copy.note) || copy.note <= 0) return;
  const int32_t r = NewRadDimInd();
  if (r == 0) return;
  const int32_t n = NewNoteInd();
  if (n == 0) {
    // Gives the dimension slot back, so that no dimension is left without its Note.
    FreePair(r, 0);
    return;
  }
  Note note;
  std::memcpy(&note, GetNoteRec(copy.note), sizeof note);
  copy.note = n;
  // The pair is linked both ways: the copy names the new Note and the Note names the new
  // dimension.
  note.owner = r;
  if (newIds) {
    copy.head.index = 0, copy.head.unId = GetNewUnId();
    note.head.index = 0, note.head.unId = GetNewUnId();
  }
  copy.linkChanged = 0;
  if (remapRefs) RemapDimRef(&copy.ref);
  PutNoteRec(n, &note);
  PutRadDimRec(r, &copy);
  SetIndexMapEntry(kRadDimType, index, r);
  *newInd = r;
}

void UpdRadDims(bool followRefs, bool makeCopies, int32_t count) {
  // The limit is fixed before the loop adds copies, and each copy has its link flag cleared, so
  // copies are not updated a second time.
  count = std::min(count, GetElemCount(kRadDimType, nullptr, false));
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!IsLiveElem(kRadDimType, i) || RadAt(i)->linkChanged == 0) continue;
    if (!makeCopies) DrawDimElem(kRadDimType, i, true);
    int32_t n = 0;
    DupRadDim(i, &n, followRefs, makeCopies);
    if (n == 0) {
      SetMemFullFlag();
      break;
    }
    // When n equals i the dimension is being updated in place and must not be removed.
    if (!makeCopies && n != i) RmveRadDim(i);
    RadDim d;
    std::memcpy(&d, RadAt(n), sizeof d);
    const double oldRadius = d.radius;
    bool ok;
    if (followRefs) {
      // Read before RefStillThere, which may replace the negative index by that of the piece.
      const bool keepRel = d.ref.index >= 0;  // a split element: the offset follows the point
      ok = RefStillThere(&d) && RecalcRadDim(&d, keepRel);
    } else {
      // The transformed point decides the new place on the arc, so the offset is measured afresh
      // from it.
      XformCoord(&d.pt1);
      ok = RecalcRadDim(&d, false);
    }
    if (!ok) {
      // The dimension can no longer be built from its element: it leaves the plan.
      FreePair(n, d.note);
      continue;
    }
    d.linkChanged = 0;
    PutRadDimRec(n, &d);
    // The record has to be stored by now, as SetRadDimText takes the radius from it. A null prefix
    // keeps the wording in front of the number.
    if (std::fabs(d.radius - oldRadius) > 0.0001) SetRadDimText(n, nullptr);
    UpdRadDim(n);
    LogElemChange(kRadDimChange, n);
    DrawDimElem(kRadDimType, n, false);
  }
}

void UpdStoryRadDims(bool followRefs, bool newTexts, int32_t oldScale, int16_t story) {
  const int32_t count = GetElemCount(kRadDimType, nullptr, false);
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!IsLiveElem(kRadDimType, i)) continue;
    if (story != kNoStory && GetRadDimRec(i)->story != story) continue;
    RadDim d;
    std::memcpy(&d, RadAt(i), sizeof d);
    // The state before the recalculation is kept to tell afterwards whether the radius or the
    // points changed.
    const RadDim old = d;
    if (followRefs && !(RefStillThere(&d) && RecalcRadDim(&d, true))) {
      FreePair(i, d.note);
      continue;
    }
    PutRadDimRec(i, &d);
    const bool radiusChanged = std::fabs(d.radius - old.radius) > 1e-6;
    // A moved arc moves the point and the knee: the leader and the text follow them as well.
    const bool moved = std::memcmp(&d.pt1, &old.pt1, sizeof d.pt1) != 0 || std::memcmp(&d.pt2, &old.pt2, sizeof d.pt2) != 0;
    if (newTexts || (followRefs && radiusChanged)) SetRadDimText(i, nullptr);
    // Text sizes are multiplied by the drawing scale, so another scale moves the leader end and
    // the Note even where the arc is unchanged.
    if (newTexts || (followRefs && (radiusChanged || moved)) || CurDrawScale().denom != oldScale) UpdRadDim(i);
  }
}
