/*
 * Works out, for the transform commands, what the selection holds and how much of the drawing it
 * accounts for. GetDragMode combines the selection flags, the running transform's state and a snap
 * at the reference point into one operation code, of the kind XformSelection branches on. In a
 * resize that snap also leaves the dragged side in gOpeningSide, so it has to run before
 * XformOpeningInWall reads the side. Separately, CountDrawItems sets the entries of the drawing
 * lists against a weighted estimate for the selected elements.
 */
#include "edit/xform_sel_tests.h"

#include <cstring>
#include <initializer_list>

#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/opening_chain.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/error_alerts.h"
#include "edit/edit_xform.h"
#include "geom/wall_geometry.h"
#include "plandraw/disp_list.h"
#include "tools/cursor_snap.h"

namespace {

// Keeps its value until the next resize snap. True means the begin side: with a width of 1.0 and a
// movement of 0.2 along a straight wall, XformOpeningInWall gives 0.8 when true and 1.2 when
// false.
bool gOpeningSide = false;

// A given array starts at kFirstElemType, hence the shift. XformSelection passes the counts it
// saved before making copies.
int32_t CountOf(ElemTypeCode type, const int32_t* counts) {
  return counts != nullptr ? counts[type - kFirstElemType] : GetElemCount(type, nullptr, false);
}

tb::Handle Flags(ElemTypeCode type) { return GetSelFlagsOfType(type, nullptr); }

bool AnyOf(std::initializer_list<ElemTypeCode> types) {
  for (ElemTypeCode t : types) {
    if (AnySelFlag(Flags(t), GetElemCount(t, nullptr, false))) return true;
  }
  return false;
}

// The 23 tested types besides doors and windows.
constexpr std::initializer_list<ElemTypeCode> kOtherTested = {
    kWallType, kWall2Type, kColuType, kSymbType,   kLightType, kVirtSyType, kCeilType, kOldRoofType,
    kNewRoofType, kRoomType, kHatchType, kLineType, kArcType, kCircType, kSplineType, kWordType,
    kPictObjType, kHotType, kCutPlaneType, kCameraType, kLabelType, kNoteType, kElDimType};

// The label index of a record that has one by its type, 0 otherwise.
int32_t LabelOf(ElemTypeCode type, const ElemHead* r) {
  switch (type) {
    case kWallType: return reinterpret_cast<const Wall*>(r)->label;
    case kWall2Type: return reinterpret_cast<const Wall2*>(r)->label;
    case kWindType:
    case kDoorType: return reinterpret_cast<const Wind*>(r)->label;
    case kSymbType:
    case kLightType:
    case kVirtSyType: return reinterpret_cast<const Symb*>(r)->label;
    case kOldRoofType: return reinterpret_cast<const OldRoof*>(r)->label;
    case kNewRoofType: return reinterpret_cast<const NewRoof*>(r)->label;
    case kCeilType: return reinterpret_cast<const Ceil*>(r)->label;
    case kHatchType: return reinterpret_cast<const Hatch*>(r)->label;
    case kColuType: return reinterpret_cast<const Colu*>(r)->label;
    default: return 0;
  }
}

}  // namespace

bool& XformOpeningSide() { return gOpeningSide; }

void CountListEntries(int32_t* count, tb::Handle block, int32_t used) {
  if (count == nullptr || block == nullptr || *block == nullptr || used <= 0) return;
  const int32_t size = GetHdlSize(block);
  if (used > size) used = size;
  int32_t at = 0;
  // What remains must hold a whole DispRec, or the read would run past the used bytes.
  while (used - at >= static_cast<int32_t>(sizeof(DispRec))) {
    const DispRec h = ReadDispRec<DispRec>(*block + at);
    if (h.size <= 0) {
      ErrorAlert(708, 4, 0);
      return;
    }
    // Counted before its length is checked against the rest, so a last entry that overruns the
    // used bytes still counts once and then ends the walk.
    ++*count;
    if (h.size > used - at) return;
    at += h.size;
  }
}

int32_t CountTypeDrawItems(int32_t count, tb::Handle flags, ElemTypeCode type) {
  int32_t n = 0;
  const int32_t labels = GetElemCount(kLabelType, nullptr, false);
  // Saved counts may exceed the present table, and GetElemRec is called for the indices up to this
  // bound.
  if (count > GetElemCount(type, nullptr, false)) count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    if (flags != nullptr && !IsFlagSet(flags, i)) continue;
    const ElemHead* r = GetElemRec(type, i);
    ++n;
    // The opening labels are drawn with their openings (their label text, 4 entries more).
    if (type == kWindType) n += 4;
    if (type == kHatchType && reinterpret_cast<const Hatch*>(r)->areaNote > 0) n += 2;
    const int32_t label = LabelOf(type, r);
    // The weights add up per record: a window with a framed label counts 1 + 4 + 8 = 13, a hatch
    // with an area note and an unframed label 1 + 2 + 4 = 7.
    if (label >= 1 && label <= labels) n += reinterpret_cast<const Label*>(GetElemRec(kLabelType, label))->frame ? 8 : 4;
  }
  return n;
}

int32_t CountSelDrawItems(const int32_t* counts, bool allTypes) {
  int32_t n = 0;
  auto add = [&](ElemTypeCode t, int32_t weight) { n += weight * CountTypeDrawItems(CountOf(t, counts), Flags(t), t); };
  auto addPlain = [&](ElemTypeCode t, int32_t weight) {
    tb::Handle f = Flags(t);
    for (int32_t i = 1; i <= CountOf(t, counts); ++i) {
      if (IsFlagSet(f, i)) n += weight;
    }
  };
  if (allTypes) {
    for (ElemTypeCode t : {kCeilType, kColuType, kWallType, kDoorType, kWindType, kSymbType, kLightType, kVirtSyType,
                           kOldRoofType, kNewRoofType, kNoteType, kRoomType}) {
      add(t, 1);
    }
    tb::Handle dims = Flags(kDimType);
    for (int32_t d = 1; d <= CountOf(kDimType, counts) && d <= GetElemCount(kDimType, nullptr, false); ++d) {
      if (!IsFlagSet(dims, d)) continue;
      ++n;
      ForEachChainDimElem(reinterpret_cast<const Dim*>(GetElemRec(kDimType, d))->firstDimElem,
                          [&n, d](int32_t, const DimElem& de) {
                            // Only live points that name this dimension as their owner count, so a
                            // dimension with three such points adds 4 in all.
                            if (de.head.state > 0 && de.dim == d) ++n;
                          });
    }
    for (ElemTypeCode t : {kRadDimType, kLevDimType, kElDimType, kAngDimType}) addPlain(t, 2);
    addPlain(kCutPlaneType, 1);
    addPlain(kCameraType, 1);
    addPlain(kLabelType, 4);
  }
  for (ElemTypeCode t : {kHatchType, kLineType, kWordType, kArcType, kCircType, kSplineType, kPictObjType, kHotType}) {
    add(t, 1);
  }
  return n;
}

// Either result may be left out with null. XformSelection redraws in-place changes one by one only
// while the estimate is below half of the drawn count: with 1000 drawn, 499 still does and 500
// redraws the window.
void CountDrawItems(const int32_t* counts, int32_t* drawn, int32_t* selEstimate, bool allTypes) {
  if (drawn != nullptr) {
    *drawn = 0;
    DispList lists[kDispListCount];
    GetDispLists(lists);
    for (const DispList& l : lists) CountListEntries(drawn, l.data, l.used);
  }
  if (selEstimate != nullptr) *selEstimate = CountSelDrawItems(counts, allTypes);
}

bool AnyOpeningSel() { return AnyOf({kWindType, kDoorType}); }

// The linear, radial, level and angle dimension types are not among those tested, so one selected
// beside a door does not make this false.
bool OnlyOpeningsSel() { return AnyOpeningSel() && !AnyOf(kOtherTested); }

bool NothingSel() { return !AnyOpeningSel() && !AnyOf(kOtherTested); }

namespace {
SnapRef SnapUnder(Coord pt, std::initializer_list<int16_t> kinds) {
  TypeSet set;
  EmptyTypeSet(&set);
  for (int16_t k : kinds) AddToTypeSet(&set, k);
  tb::Point pix = CoordToPt(pt);
  // The snap works on a copy of the point, and the zeroed hit lets callers read kind 0 as nothing
  // found.
  Coord c = pt;
  SnapRef hit{};
  SnapCursorPt(&pix, &c, nullptr, &set, &hit, true, false);
  return hit;
}
}  // namespace

bool FindOpeningUnderCursor(int32_t* opening, int16_t* kind, Coord pt) {
  const SnapRef hit = SnapUnder(pt, {4, 5, 7, 8});
  if (hit.kind == 0) return false;
  // Snap kinds 4 and 5 give opening kind 2 (window), 7 and 8 give kind 1 (door).
  if (kind != nullptr) *kind = hit.kind == 4 || hit.kind == 5 ? 2 : 1;
  if (opening != nullptr) *opening = hit.index;
  if (CurEditXform().kind == kXformResize) {
    const SnapRef edge = SnapUnder(pt, {5, 8});
    // No edge that can be dragged: the index becomes 0 but the result stays true, which
    // GetDragMode turns into kXformOpNone.
    if (edge.kind == 0 || edge.sub > 3) {
      if (opening != nullptr) *opening = 0;
    }
    gOpeningSide = edge.sub == 0 || edge.sub == 3;
  }
  return true;
}

int32_t FindWallUnderCursor(Coord pt) {
  const SnapRef hit = SnapUnder(pt, {1, 2, 3});
  return hit.kind != 0 ? hit.index : 0;
}

int16_t GetDragMode(int32_t* opening, int16_t* kind, Coord refPt, int32_t* wall) {
  if (wall != nullptr) *wall = 0;
  const XformOpState& op = XformOp();
  // Comes before the selection tests, so several stories or a polygon marquee give the general
  // operation even when only openings or dimensions are selected.
  if (op.firstStory != op.lastStory || op.marqueePoly) return kXformOpGeneral;
  if (NothingSel()) return kXformOpDims;
  // A hole of one polygon element picked alone (its edge or vertex) is transformed by itself.
  const EditXform& xf = CurEditXform();
  const int32_t single = FindSelEntry(true, true, false);
  SelItem item{};
  if (single > 0 && GetSelItem(single, &item) && item.inHole != 0 && xf.kind != kXformElevate) return kXformOpContour;
  switch (xf.kind) {
    case kXformMove:
    case kXformResize: {
      if (!AnyOpeningSel()) return kXformOpGeneral;
      int32_t o = 0;
      int16_t k = 0;
      // The opening found need not be selected itself; it supplies the wall along which the
      // selected openings move. With other elements selected too, a hit still chooses the openings
      // operation, and XformSelection then leaves those others where they are.
      if (FindOpeningUnderCursor(&o, &k, refPt)) {
        if (opening != nullptr) *opening = o;
        if (kind != nullptr) *kind = k;
        if (o == 0) return kXformOpNone;
        if (wall != nullptr) *wall = GetOpeningWall(o, k);
        return kXformOpOpenings;
      }
      return OnlyOpeningsSel() ? kXformOpNone : kXformOpGeneral;
    }
    case kXformRotate:
    // The wall stays 0 here, so XformOpeningInWall looks up each opening's own wall.
    case kXformElevate: return OnlyOpeningsSel() ? kXformOpOpenings : kXformOpGeneral;
    case kXformMirror:
      if (OnlyOpeningsSel()) {
        // With no wall under the point this is 0, and the openings are then flipped without their
        // positions being reflected along a wall.
        if (wall != nullptr) *wall = FindWallUnderCursor(refPt);
        return kXformOpOpenings;
      }
      return kXformOpGeneral;
    default: return kXformOpGeneral;
  }
}
