/*
 * Keeps the points of a linear dimension as a linked chain and copies, transforms, sorts and trims
 * it. The Dim record names the first point, nextLink leads on to 0, and prevLink leads back,
 * except that the first point holds the negated point count there. Moved points are projected onto
 * the dimension line through the first point, then the chain is sorted, recalculated and given its
 * texts, in that order. Methods that remove points can drop the whole dimension, so callers have
 * to check that it is still live.
 */
#include "dimensions/dim_chain.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_refs.h"
#include "edit/edit_xform.h"
#include "walls/wall2_draw.h"
#include "walls/wall_poly_corners.h"

namespace {

// Measured along the dimension line: a point nearer than this to the last kept one is merged into
// it.
constexpr double kMergeDist = 0.0004;
// These negative values stand in prevLink2 where no point index fits: the first for the head of a
// chain, the second for a point whose predecessor was left out of a copy.
constexpr int32_t kFirstTextPrev = -32767;
constexpr int32_t kGapTextPrev = -1000;

DimElem* PointAt(int32_t ind) { return reinterpret_cast<DimElem*>(GetDimElemRec(ind)); }
Dim* DimAt(int32_t ind) { return reinterpret_cast<Dim*>(GetDimRec(ind)); }

bool LiveDim(int32_t ind) { return IsInElemTable(kDimType, ind) && GetDimRec(ind)->state > 0; }
bool LivePoint(int32_t ind) { return IsInElemTable(kDimElemType, ind) && GetDimElemRec(ind)->state > 0; }


void FreeRec(ElemTypeCode type, int32_t ind) {
  // Freeing only sets the state to 0; the links stay readable. Indexes outside the table are
  // ignored, so a Note index of 0 can be passed without a test.
  if (IsInElemTable(type, ind)) GetElemRec(type, ind)->state = 0;
}

// Code 1220 writes the link to the previous point, 1221 the link to the next.
void SetLink(int32_t point, int16_t code, int32_t value) { SetDimElemField(point, code, &value); }

bool IsFacePoint(const DimRef& r) { return (r.kind == 2 || r.kind == 21) && (r.part == 10 || r.part == 20); }

// A copy of a Note for a new owner (with a new unique id when asked); 0 when none could be had.
int32_t CopyNoteFor(int32_t note, int32_t owner, bool newId) {
  if (!IsInElemTable(kNoteType, note)) return 0;
  Note copy;
  // The Note is copied out before a new record is requested, so nothing depends on the table
  // pointer staying valid across that call.
  std::memcpy(&copy, GetNoteRec(note), sizeof copy);
  const int32_t ind = NewNoteInd();
  if (ind == 0) return 0;
  copy.owner = owner;
  if (newId) copy.head.unId = GetNewUnId();
  PutNoteRec(ind, &copy);
  return ind;
}

// Removes a detached point from its chain with its Notes; false when the dimension is dropped.
bool RemovePoint(int32_t pi) {
  DimElem p;
  std::memcpy(&p, PointAt(pi), sizeof p);
  const int32_t dimInd = p.dim;
  FreeRec(kDimElemType, pi);
  const bool hasNext = LivePoint(p.nextLink);
  // When the first point goes, its negative count passes to its successor this way. From -4 the
  // successor gets -4, and the step at the end makes it -3.
  if (hasNext) SetLink(p.nextLink, 1220, p.prevLink);
  int32_t first = IsInElemTable(kDimType, dimInd) ? DimAt(dimInd)->firstDimElem : 0;
  if (p.prevLink > 0) {
    if (IsInElemTable(kDimElemType, p.prevLink)) SetLink(p.prevLink, 1221, p.nextLink);
    FreeRec(kNoteType, p.note1);
    FreeRec(kNoteType, p.note2);
  } else {
    FreeRec(kNoteType, p.note1);
    FreeRec(kNoteType, p.note2);
    first = hasNext ? p.nextLink : 0;
    if (IsInElemTable(kDimType, dimInd)) {
      Dim d;
      std::memcpy(&d, DimAt(dimInd), sizeof d);
      d.firstDimElem = first;
      PutDimRec(dimInd, &d);
    }
    // A first point has no segment before it, so the Notes of the new first point lose their
    // purpose and are freed.
    if (first != 0) {
      DimElem f;
      std::memcpy(&f, PointAt(first), sizeof f);
      FreeRec(kNoteType, f.note1);
      FreeRec(kNoteType, f.note2);
      f.note1 = 0;
      f.note2 = 0;
      f.prevLink2 = kFirstTextPrev;
      PutDimElemRec(first, &f);
    }
  }
  if (!LivePoint(first)) {
    FreeRec(kDimType, dimInd);
    return false;
  }
  DimElem f;
  std::memcpy(&f, PointAt(first), sizeof f);
  f.prevLink += 1;
  // The count is negated, so adding 1 takes one point off. From -3 it becomes -2 and two points
  // remain; from -2 it becomes -1, and a single point cannot form a dimension.
  const bool dropped = f.prevLink > -2;
  PutDimElemRec(first, &f);
  if (dropped) {
    FreeRec(kDimElemType, first);
    FreeRec(kNoteType, f.note1);
    FreeRec(kNoteType, f.note2);
    FreeRec(kDimType, dimInd);
    return false;
  }
  return true;
}

// An angle brought into 0 .. 2 pi.
double Wrapped(double a) { return WrapAng2Pi(a); }

}  // namespace

std::vector<int32_t> DimChainPoints(int32_t dimInd) {
  if (!IsInElemTable(kDimType, dimInd)) return {};
  // The list is a snapshot of indexes, which lets callers relink or free points while they loop
  // over it.
  return DimChainPointList(DimAt(dimInd)->firstDimElem);
}

bool UpdDimPoint(DimElem* p, bool followRefs, bool transform, bool rigid) {
  if (p == nullptr || !IsInElemTable(kDimType, p->dim)) return false;
  const int32_t pi = p->head.index;
  // Only the record inside the table is accepted, not a local copy, because the position and
  // reference are changed through p before it is written back.
  if (!IsInElemTable(kDimElemType, pi) || PointAt(pi) != p) return false;
  const int32_t dimInd = p->dim;
  const Dim* dim = DimAt(dimInd);
  const Coord dir = dim->dir;
  const int32_t firstInd = dim->firstDimElem;
  // The first point fixes where the line lies. When p is the first point itself it slides along
  // its own line, so the line keeps its place for the points after it.
  const Coord base = LivePoint(firstInd) ? PointAt(firstInd)->pt : p->pt;
  const EditXform& xf = CurEditXform();
  bool detached = false;
  if (followRefs) {
    detached = !RecalcRefPoint(&p->ref, &p->refValid, &p->measuredPt, p);
  } else {
    if (transform) {
      // Outline corners are read afresh from the wall, which is why the step that transforms
      // measured points leaves out kinds 3 and 56.
      if (p->ref.kind == 3) GetWallPolyCorner(p->ref.index, p->ref.part, &p->measuredPt);
      if (p->ref.kind == 56) GetWall2PolyCorner(p->ref.index, p->ref.part, &p->measuredPt);
      if (xf.kind == kXformMirror && (p->ref.kind == 2 || p->ref.kind == 21)) {
        // Mirroring swaps the two faces: part 10 becomes 20 and 20 becomes 10.
        p->ref.part = static_cast<int16_t>(30 - p->ref.part);
      }
    }
    // True when only one of the two turns, the elements or the dimension line. A face point then
    // loses its direction unless the turn keeps the line parallel to itself: a rotation by pi
    // passes, one by pi / 2 detaches.
    if (transform != rigid && IsFacePoint(p->ref)) {
      if (xf.kind == kXformRotate) {
        constexpr double kPi = 3.14159265358979323846;
        const double a = Wrapped(xf.rotAngle);
        if (a > 0.001 && a < 2 * kPi - 0.001 && std::fabs(a - kPi) > 0.001) detached = true;
      } else if (xf.kind == kXformMirror) {
        const double dot = dir.x * xf.axisDir.x + dir.y * xf.axisDir.y;
        const double cross = dir.x * xf.axisDir.y - dir.y * xf.axisDir.x;
        // The products are both clear of zero only when the axis is oblique to the line. An axis
        // along or across the line at most reverses its direction, so the point stays attached.
        if (std::fabs(dot) > 0.001 && std::fabs(cross) > 0.001) detached = true;
      }
    }
    if (transform && !detached && p->ref.kind != 3 && p->ref.kind != 56) {
      XformCoord(&p->measuredPt);
      if (p->ref.kind == 29 && p->ref.part >= 1 && p->ref.part <= 4 && IsInElemTable(kCircType, p->ref.index)) {
        const auto* c = reinterpret_cast<const Circ*>(GetCircRec(p->ref.index));
        const Coord m = c->centre;
        const double r = c->radius;
        // The four points sit at fixed directions from the centre and do not turn with the circle,
        // so they are taken again from it. Centre (10, 0), radius 5 and part 2 give (10, 5).
        const Coord q[4] = {{m.x + r, m.y}, {m.x, m.y + r}, {m.x - r, m.y}, {m.x, m.y - r}};
        p->measuredPt = q[p->ref.part - 1];
      }
    }
  }
  if (detached) {
    UpdElemCheckSum(p, true);
    return RemovePoint(pi);
  }
  const Coord m = p->measuredPt;
  // The distance along the line is the dot product with dir, which has to be of unit length. With
  // base (0, 0), dir (1, 0) and measured point (3, 4), t is 3 and the point lands at (3, 0).
  const double t = (m.y - base.y) * dir.y + (m.x - base.x) * dir.x;
  p->pt = Coord{base.x + t * dir.x, base.y + t * dir.y};
  UpdDimElemPos(p);
  if (rigid && IsInElemTable(kNoteType, p->note1) && p->note1 > 0) {
    Note n;
    std::memcpy(&n, GetNoteRec(p->note1), sizeof n);
    XformUprightAngle(&n);
    PutNoteRec(p->note1, &n);
  }
  // Clearing the flag marks the point as done, so a later pass over flagged points passes it by.
  p->linkChanged = 0;
  PutDimElemRec(pi, p);
  return true;
}

void UpdDimPoints(int32_t dimInd, bool allPoints, bool followRefs, bool transform, bool rigid) {
  if (!LiveDim(dimInd)) return;
  for (int32_t pi : DimChainPoints(dimInd)) {
    // An earlier turn of this loop may have freed points that are still in the list.
    if (!LivePoint(pi)) continue;
    DimElem* p = PointAt(pi);
    if (!allPoints && p->linkChanged == 0) continue;
    // False means that the dimension is gone or the point was unusable, so neither sorting nor
    // texts follow.
    if (!UpdDimPoint(p, followRefs, transform, rigid)) return;
  }
  if (SortDimChain(dimInd)) {
    RecalcDimChain(dimInd);
    UpdDimTexts(dimInd, 1);
  }
}

void DupDimChain(int32_t* dimInd, bool remapRefs, bool allPoints, bool newIds) {
  // Leaving *dimInd unchanged tells the caller to work on the original.
  if (dimInd == nullptr || !IsUndoLogging()) return;
  const int32_t src = *dimInd;
  if (!IsInElemTable(kDimType, src)) {
    *dimInd = 0;
    SetMemFullFlag();
    return;
  }
  const std::vector<int32_t> chain = DimChainPoints(src);
  const int32_t newDim = NewDimInd();
  *dimInd = newDim;
  if (newDim == 0) {
    SetMemFullFlag();
    return;
  }
  Dim d;
  std::memcpy(&d, DimAt(src), sizeof d);
  // A copy that replaces its original keeps the unique id; one that stands beside it needs its
  // own.
  if (newIds) d.head.unId = GetNewUnId();
  d.firstDimElem = 0;
  int32_t count = 0, prevCopy = 0, firstCopy = 0;
  bool skipped = false, failed = false;
  std::vector<int32_t> made;
  for (int32_t si : chain) {
    DimElem c;
    std::memcpy(&c, PointAt(si), sizeof c);
    if (!allPoints && c.linkChanged == 0) {
      skipped = true;
      continue;
    }
    const int32_t ci = NewDimElemInd();
    if (ci == 0) {
      failed = true;
      break;
    }
    int32_t n1 = 0, n2 = 0;
    // The first point of the copy gets no Notes. Every later one must have a value Note, so a
    // missing one counts as a failure, while note2 is optional.
    if (count > 0) {
      n1 = CopyNoteFor(c.note1, ci, newIds);
      if (n1 == 0) {
        FreeRec(kDimElemType, ci);
        failed = true;
        break;
      }
      if (c.note2 > 0) {
        n2 = CopyNoteFor(c.note2, ci, newIds);
        if (n2 == 0) {
          FreeRec(kNoteType, n1);
          FreeRec(kDimElemType, ci);
          failed = true;
          break;
        }
      }
    }
    c.dim = newDim;
    if (newIds) c.head.unId = GetNewUnId();
    if (remapRefs) RemapDimRef(&c.ref);
    c.nextLink = 0;
    c.note1 = n1;
    c.note2 = n2;
    if (count == 0) {
      c.prevLink2 = kFirstTextPrev;
      firstCopy = ci;
    } else {
      c.prevLink = prevCopy;
      // If B is left out of A, B, C, D, then C links back to A but gets the gap value here, and D
      // gets C as usual.
      c.prevLink2 = skipped ? kGapTextPrev : prevCopy;
    }
    PutDimElemRec(ci, &c);
    if (count > 0) SetLink(prevCopy, 1221, ci);
    made.push_back(ci);
    skipped = false;
    prevCopy = ci;
    ++count;
  }
  if (count < 2 || failed) {
    // A copy short of a point would lose it where the copy replaces the original: none is made.
    for (int32_t ci : made) {
      FreeRec(kNoteType, PointAt(ci)->note1);
      FreeRec(kNoteType, PointAt(ci)->note2);
      FreeRec(kDimElemType, ci);
    }
    // The reserved record is written back as dead while *dimInd still names it, so callers have to
    // test for a live record and not just for 0.
    d.head.state = 0;
    PutDimRec(newDim, &d);
    SetMemFullFlag();
    return;
  }
  SetLink(prevCopy, 1221, 0);
  // The final count is known only now: a copy of three points stores -3 in its first point.
  SetLink(firstCopy, 1220, -count);
  d.firstDimElem = firstCopy;
  PutDimRec(newDim, &d);
}

bool SortDimChain(int32_t dimInd) {
  if (!LiveDim(dimInd)) return false;
  const std::vector<int32_t> chain = DimChainPoints(dimInd);
  const size_t n = chain.size();
  if (n < 2) return false;
  Dim dim;
  std::memcpy(&dim, DimAt(dimInd), sizeof dim);
  // Positions are distances along dir from the former first point, so a point that moved in front
  // of it gets a negative value.
  const Coord base = PointAt(chain[0])->pt, dir = dim.dir;
  struct Entry {
    double t;
    int32_t point;
  };
  std::vector<Entry> e;
  e.reserve(n);
  for (int32_t pi : chain) {
    const Coord f = PointAt(pi)->pt;
    e.push_back({(f.x - base.x) * dir.x + (f.y - base.y) * dir.y, pi});
  }
  // Insertion by binary search: an entry equal to the first goes before it, one equal to another
  // entry after it.
  if (e[1].t < e[0].t) std::swap(e[0], e[1]);
  for (size_t k = 2; k < n; ++k) {
    const Entry x = e[k];
    size_t at;
    if (x.t <= e[0].t) {
      at = 0;
    } else if (e[k - 1].t <= x.t) {
      continue;
    } else {
      size_t lo = 0, hi = k;
      // The entry at lo is not beyond x and the one reached by hi is, so x goes behind its equals.
      // For 0, 4, 9 and a new 4 the search ends with hi at 2, between 4 and 9.
      while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (x.t < e[mid].t) hi = mid;
        else lo = mid;
      }
      at = hi;
    }
    for (size_t j = k; j > at; --j) e[j] = e[j - 1];
    e[at] = x;
  }
  const int32_t oldFirst = chain[0], newFirst = e[0].point;
  if (newFirst != oldFirst) {
    // The new first point hands its value Note to the former first point.
    DimElem nf;
    std::memcpy(&nf, PointAt(newFirst), sizeof nf);
    DimElem of;
    std::memcpy(&of, PointAt(oldFirst), sizeof of);
    of.note1 = nf.note1;
    // The Note's owner has to change with it, or it would still name the new first point, which
    // carries no Notes.
    if (IsInElemTable(kNoteType, nf.note1) && nf.note1 > 0) SetNoteField(nf.note1, 1211, &oldFirst);
    FreeRec(kNoteType, nf.note2);
    nf.note1 = 0;
    nf.note2 = 0;
    PutDimElemRec(oldFirst, &of);
    PutDimElemRec(newFirst, &nf);
  }
  dim.firstDimElem = newFirst;
  std::vector<int32_t> kept{newFirst};
  size_t j = 0;
  for (size_t k = 1; k < n; ++k) {
    const int32_t pk = e[k].point;
    // The comparison is with the last kept point, not the neighbour. Of 0, 0.0003 and 0.0006 the
    // second is dropped and the third is kept, being 0.0006 from the first.
    if (e[k].t - e[j].t < kMergeDist) {
      const DimElem* p = PointAt(pk);
      FreeRec(kNoteType, p->note1);
      FreeRec(kNoteType, p->note2);
      FreeRec(kDimElemType, pk);
      continue;
    }
    DimElem* p = PointAt(pk);
    p->prevLink = e[j].point;
    PointAt(e[j].point)->nextLink = pk;
    kept.push_back(pk);
    j = k;
  }
  // All points fell together, so the last one and the dimension are given up.
  if (kept.size() < 2) {
    FreeRec(kDimElemType, newFirst);
    dim.head.state = 0;
    PutDimRec(dimInd, &dim);
    return false;
  }
  PointAt(kept.back())->nextLink = 0;
  DimElem* f = PointAt(newFirst);
  f->prevLink = -static_cast<int32_t>(kept.size());
  f->prevLink2 = kFirstTextPrev;
  PutDimRec(dimInd, &dim);
  // The links above were written straight into the table records, so the checksums are brought up
  // to date once all of them are final.
  for (int32_t pi : kept) UpdElemCheckSum(PointAt(pi), false);
  return true;
}

void XformWholeDim(int32_t dimInd, bool movePoints, bool reSort) {
  if (!LiveDim(dimInd)) return;
  EditXform& xf = CurEditXform();
  Dim dim;
  std::memcpy(&dim, DimAt(dimInd), sizeof dim);
  const int32_t first = dim.firstDimElem;
  if (!LivePoint(first)) return;
  if (xf.kind == kXformRotate || xf.kind == kXformMirror) {
    // Direction and first point are turned before the other points are updated, because
    // UpdDimPoint projects onto the line those two define.
    XformDir(&dim.dir.x, &dim.dir.y);
    PutDimRec(dimInd, &dim);
    DimElem f;
    std::memcpy(&f, PointAt(first), sizeof f);
    XformCoord(&f.pt);
    PutDimElemRec(first, &f);
    UpdDimPoints(dimInd, false, false, movePoints, true);
    return;
  }
  if (xf.kind != kXformMove) return;
  if (movePoints) {
    DimElem f;
    std::memcpy(&f, PointAt(first), sizeof f);
    XformCoord(&f.pt);
    PutDimElemRec(first, &f);
    UpdDimPoints(dimInd, false, false, true, true);
    return;
  }
  // Only the line moves, across itself.
  const Coord saved = xf.vector;
  const Coord perp{-dim.dir.y, dim.dir.x};
  // Takes the part of the move that is square to the line. With dir (1, 0) and vector (3, 4), perp
  // is (0, 1), across is 4 and the line moves by (0, 4).
  const double across = perp.x * saved.x + perp.y * saved.y;
  // The shared transformation is changed for the loop because XformCoord and XformNoteAt work from
  // it, and it has to be restored before the method ends. An early return added in between would
  // leave the wrong vector behind.
  xf.vector = Coord{perp.x * across, perp.y * across};
  for (int32_t pi : DimChainPoints(dimInd)) {
    DimElem p;
    std::memcpy(&p, PointAt(pi), sizeof p);
    p.linkChanged = 0;
    XformCoord(&p.pt);
    // For styles 2 and 3 the witness line is worked out again from the new position; for the
    // others its start shifts with the line.
    if (p.witnessStyle == 2 || p.witnessStyle == 3) UpdDimElemPos(&p);
    else XformCoord(&p.witnessStart);
    PutDimElemRec(pi, &p);
    XformNoteAt(p.note1);
    XformNoteAt(p.note2);
  }
  xf.vector = saved;
  // The flags were cleared in the loop, so no point is recomputed here; the call serves to sort
  // the chain and renew its values and texts.
  if (reSort) UpdDimPoints(dimInd, false, false, false, true);
}

void XformFreeDim(int32_t dimInd) {
  if (!LiveDim(dimInd)) return;
  Dim dim;
  std::memcpy(&dim, DimAt(dimInd), sizeof dim);
  // A move does not change the direction of the line, so only the other transformations turn it.
  if (CurEditXform().kind != kXformMove) XformDir(&dim.dir.x, &dim.dir.y);
  PutDimRec(dimInd, &dim);
  for (int32_t pi : DimChainPoints(dimInd)) {
    DimElem p;
    std::memcpy(&p, PointAt(pi), sizeof p);
    // Free points have no element to be measured from again, so the measured point is carried
    // along with the line and the distances stay the same under a move, rotation or mirror.
    XformCoord(&p.measuredPt);
    XformCoord(&p.witnessStart);
    XformCoord(&p.pt);
    PutDimElemRec(pi, &p);
    XformNoteAt(p.note1);
  }
  UpdDimTexts(dimInd, 1);
}
