#include "scripthost/wall3d_region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/dyn_arrays.h"
#include "base/fail_code.h"

namespace {

constexpr double kTol = 0.00001;
constexpr uint16_t kHoleContourGiven = 256;

// One crossing of a region segment with a side of the opening being cut.
struct Crossing {
  int32_t coord;    // the crossing segment's coordinate index
  int32_t contour;  // its contour
  double pos;       // where it crosses, along the side
  uint16_t word;    // kCrossUsed once the walk has taken it
};
constexpr uint16_t kCrossUsed = 0x100;

enum Side { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

// The region's arrays, twice: a cut reads the current buffer and writes the other one.
struct Buffer {
  DynArr coords, contours, refs, polys;
};
Buffer gBuf[2];
int16_t gCur = 0;
DynArr gCross[4];
bool gFailed = false;

// The opening being cut: its extent, and per side (top, left, bottom, right) its coordinate and flags.
struct Opening {
  double xmin, xmax, zmin, zmax;
  double sidePos[4];
  uint16_t sideWord[4];
};
Opening gHole;

template <class T>
T* At(const DynArr& a, int32_t i) {
  return reinterpret_cast<T*>(DynArrItemPtr(&a, i));
}

template <class T>
int32_t Append(DynArr& a, T v) {  // by value: v may live in the array that grows
  int32_t i = NewDynArrItem(&a);
  if (i < 0) {
    gFailed = true;
    return 0;
  }
  *At<T>(a, i) = v;
  return i;
}

Buffer& Cur() { return gBuf[gCur]; }
Buffer& Other() { return gBuf[1 - gCur]; }

RegionCoord& CoordAt(Buffer& b, int32_t i) { return *At<RegionCoord>(b.coords, i); }
RegionContour& ContourAt(Buffer& b, int32_t i) { return *At<RegionContour>(b.contours, i); }
RegionPoly& PolyAt(Buffer& b, int32_t i) { return *At<RegionPoly>(b.polys, i); }
int32_t& RefAt(Buffer& b, int32_t i) { return *At<int32_t>(b.refs, i); }

// The coordinate index k places after i in its contour, cyclically.
int32_t Step(const RegionContour& c, int32_t i, int32_t k) {
  const int32_t m = c.last - c.first + 1;
  return c.first + ((i - c.first + k) % m + m) % m;
}

// Vertex V(i) of a contour.
void VertexOf(Buffer& b, const RegionContour& c, int32_t i, double* x, double* z) {
  const double a = CoordAt(b, i).value, n = CoordAt(b, Step(c, i, 1)).value;
  if ((i - c.first) % 2 == 0) {
    *x = a;
    *z = n;
  } else {
    *x = n;
    *z = a;
  }
}

bool InsideWide(double x, double z) {
  return x > gHole.xmin - kTol && x < gHole.xmax + kTol && z > gHole.zmin - kTol && z < gHole.zmax + kTol;
}
bool InsideNarrow(double x, double z) {
  return x > gHole.xmin + kTol && x < gHole.xmax - kTol && z > gHole.zmin + kTol && z < gHole.zmax - kTol;
}

// Appends a contour with its coordinates to buffer b; its index.
int32_t AppendContour(Buffer& b, const std::vector<RegionCoord>& coords, uint16_t word) {
  int32_t first = 0, last = -1;
  for (const RegionCoord& c : coords) {
    int32_t i = Append(b.coords, c);
    if (first == 0) first = i;
    last = i;
  }
  return Append(b.contours, RegionContour{first, last, word});
}

// Counts the horizontal segments of contour c that cross the vertical line through x, below z and at
// or above it.
void CountCrossings(Buffer& b, int32_t contour, double x, double z, int32_t* below, int32_t* above) {
  const RegionContour c = ContourAt(b, contour);
  for (int32_t i = c.first; i <= c.last; i += 2) {
    const double a = CoordAt(b, i).value, e = CoordAt(b, Step(c, i, 2)).value, h = CoordAt(b, Step(c, i, 1)).value;
    if (std::fmin(a, e) - kTol < x && x < std::fmax(a, e)) (h < z ? *below : *above) += 1;
  }
}

bool InsideContour(Buffer& b, int32_t contour, double x, double z) {
  int32_t below = 0, above = 0;
  CountCrossings(b, contour, x, z, &below, &above);
  return (below % 2) == 1 && (above % 2) == 1;
}

// Where (x, z) lies in the current region: -2 inside a hole contour, 1 inside the outer contour of a
// polygon (the last such polygon goes out), -1 on an edge, 0 outside.
int16_t LocatePoint(double x, double z, int32_t* poly) {
  Buffer& b = Cur();
  bool odd = false, inHole = false;
  int32_t found = 0;
  for (int32_t p = 1; p <= b.polys.count; p++) {
    const RegionPoly pg = PolyAt(b, p);
    for (int32_t r = pg.first; r <= pg.last; r++) {
      int32_t below = 0, above = 0;
      CountCrossings(b, RefAt(b, r), x, z, &below, &above);
      if ((below + above) % 2 == 1) odd = true;
      if (below % 2 == 1 && above % 2 == 1) {
        if (r == pg.first) found = p;
        else inHole = true;
      }
    }
  }
  *poly = found;
  if (inHole) return -2;
  if (found != 0) return 1;
  return odd ? -1 : 0;
}

// Side flag words of the opening from its flag byte: first- and second-face edges per side, the side
// polygon, and the corner bit at the corner that ends the side on a clockwise walk.
void SetUpSides(uint16_t flagByte) {
  // Flag byte order of the sides: bottom, right, top, left.
  const int byteSide[4] = {kBottom, kRight, kTop, kLeft};
  bool face1[4] = {}, face2[4] = {};
  for (int k = 0; k < 4; k++) {
    face2[byteSide[k]] = (flagByte >> k) & 1;
    face1[byteSide[k]] = (flagByte >> (k + 4)) & 1;
  }
  for (int s = 0; s < 4; s++) {
    // The side that begins where side s ends, walking clockwise: top -> right -> bottom -> left.
    const int next = (s + 3) % 4;
    const int shown = face1[s] + face2[s] + face1[next] + face2[next];
    const int shown1 = face1[s] + face1[next];
    const bool corner = shown >= 3 || (shown == 2 && shown1 == 1);
    gHole.sideWord[s] = static_cast<uint16_t>(kRegionSidePgon | (face1[s] ? kRegionFace1Edge : 0) |
                                              (face2[s] ? kRegionFace2Edge : 0) | (corner ? kRegionAcrossEdge : 0));
  }
  gHole.sidePos[kTop] = gHole.zmax;
  gHole.sidePos[kLeft] = gHole.xmin;
  gHole.sidePos[kBottom] = gHole.zmin;
  gHole.sidePos[kRight] = gHole.xmax;
}

bool ContourCovered(Buffer& b, int32_t contour) {
  const RegionContour c = ContourAt(b, contour);
  for (int32_t i = c.first; i <= c.last; i++) {
    double x, z;
    VertexOf(b, c, i, &x, &z);
    if (!InsideWide(x, z)) return false;
  }
  return true;
}

// Removes the contours the opening covers: a covered outer contour takes its polygon with it.
void DropCoveredContours() {
  Buffer& b = Cur();
  for (int32_t p = 1; p <= b.polys.count;) {
    RegionPoly pg = PolyAt(b, p);
    if (ContourCovered(b, RefAt(b, pg.first))) {
      DeleteDynArrItem(&b.polys, p);
      continue;
    }
    for (int32_t r = pg.first + 1; r <= pg.last;) {
      if (!ContourCovered(b, RefAt(b, r))) {
        r++;
        continue;
      }
      for (int32_t k = r; k < pg.last; k++) RefAt(b, k) = RefAt(b, k + 1);
      pg.last--;
    }
    PolyAt(b, p) = pg;
    p++;
  }
}

void AddCrossing(int side, int32_t coord, int32_t contour, double pos) {
  Append(gCross[side], Crossing{coord, contour, pos, 0});
}

// Finds where the region's segments cross the opening's sides; true when any does.
bool CollectCrossings() {
  Buffer& b = Cur();
  for (DynArr& list : gCross) ResetDynArr(&list);
  const double t = kTol;
  for (int32_t p = 1; p <= b.polys.count; p++) {
    const RegionPoly pg = PolyAt(b, p);
    for (int32_t r = pg.first; r <= pg.last; r++) {
      const int32_t contour = RefAt(b, r);
      const RegionContour c = ContourAt(b, contour);
      for (int32_t i = c.first; i <= c.last; i++) {
        const double a = CoordAt(b, i).value, e = CoordAt(b, Step(c, i, 2)).value;
        const double at = CoordAt(b, Step(c, i, 1)).value;
        const int dir = CoordAt(b, i).flags & kRegionDirMask;
        const bool horizontal = (i - c.first) % 2 == 0;
        bool enters = false;
        if (horizontal) {
          if (!(at > gHole.zmin - t && at < gHole.zmax + t)) continue;
          if (dir == 0) {
            if (a - t < gHole.xmin && gHole.xmin < e + t) enters = true, AddCrossing(kLeft, i, contour, at);
            if (a - t < gHole.xmax && gHole.xmax < e + t) AddCrossing(kRight, i, contour, at);
          } else {
            if (e - t < gHole.xmax && gHole.xmax < a + t) enters = true, AddCrossing(kRight, i, contour, at);
            if (e - t < gHole.xmin && gHole.xmin < a + t) AddCrossing(kLeft, i, contour, at);
          }
        } else {
          if (!(at > gHole.xmin - t && at < gHole.xmax + t)) continue;
          if (dir == 1) {
            if (a - t < gHole.zmin && gHole.zmin < e + t) enters = true, AddCrossing(kBottom, i, contour, at);
            if (a - t < gHole.zmax && gHole.zmax < e + t) AddCrossing(kTop, i, contour, at);
          } else {
            if (e - t < gHole.zmax && gHole.zmax < a + t) enters = true, AddCrossing(kTop, i, contour, at);
            if (e - t < gHole.zmin && gHole.zmin < a + t) AddCrossing(kBottom, i, contour, at);
          }
        }
        if (enters) CoordAt(b, i).flags |= kRegionEntering;
      }
    }
  }
  // Each side's list in the order a clockwise walk round the opening meets its crossings.
  bool any = false;
  for (int s = 0; s < 4; s++) {
    DynArr& list = gCross[s];
    if (list.count == 0) continue;
    any = true;
    Crossing* first = At<Crossing>(list, 1);
    const bool ascending = s == kTop || s == kLeft;
    std::stable_sort(first, first + list.count, [ascending](const Crossing& x, const Crossing& y) {
      return ascending ? x.pos < y.pos : x.pos > y.pos;
    });
  }
  return any;
}

// Drops a trailing odd coordinate and merges zero-length runs: where a coordinate equals the one two
// places on, its segment has no length, and it goes with the coordinate after it; the coordinate
// before them then runs to a new successor of its axis and takes its direction from it. False when
// less than a rectangle's worth of coordinates remains.
bool TidyContour(std::vector<RegionCoord>* v) {
  if (v->size() % 2 == 1) v->pop_back();
  size_t i = 0;
  while (v->size() >= 4 && i < v->size()) {
    const size_t m = v->size();
    if (std::fabs((*v)[i].value - (*v)[(i + 2) % m].value) >= kTol) {
      i++;
      continue;
    }
    size_t before;
    if (i + 1 < m) {
      v->erase(v->begin() + static_cast<std::ptrdiff_t>(i), v->begin() + static_cast<std::ptrdiff_t>(i + 2));
      before = (i + v->size() - 1) % v->size();
    } else {
      // The run wraps: the last coordinate and the first go.
      v->pop_back();
      v->erase(v->begin());
      before = v->size() - 1;
      i = 0;
    }
    if (v->size() < 4) break;
    RegionCoord& c = (*v)[before];
    const double succ = (*v)[(before + 2) % v->size()].value;
    c.flags = static_cast<uint16_t>(c.value > succ ? (c.flags | 2) : (c.flags & ~2));
  }
  return v->size() >= 4;
}

// Traces one new contour of the current buffer from coordinate start of contour startContour,
// walking round the opening where the region enters it.
bool TraceContour(int32_t startContour, int32_t start, std::vector<RegionCoord>* out) {
  Buffer& b = Cur();
  out->clear();
  int32_t contour = startContour;
  RegionContour c = ContourAt(b, contour);
  int32_t i = start;
  // A sound region comes back to its start after visiting each coordinate at most twice and each
  // side of the opening a few times; beyond that the trace is abandoned.
  const int64_t limit = 4 * int64_t{b.coords.count} + 16 * (int64_t{gCross[0].count} + gCross[1].count +
                                                             gCross[2].count + gCross[3].count) + 64;
  int64_t steps = 0;
  auto copy = [&](int32_t k, bool visit) {
    RegionCoord& src = CoordAt(b, k);
    if (visit) src.flags |= kRegionVisited;
    out->push_back(RegionCoord{src.value, static_cast<uint16_t>(src.flags & kRegionKeptBits)});
  };
  do {
    if (++steps > limit) return false;
    copy(i, true);
    const uint16_t enterFlags = CoordAt(b, i).flags;
    if ((enterFlags & kRegionEntering) == 0) {
      i = Step(c, i, 1);
      continue;
    }
    // The coordinate after an entering one gives the entry point its other coordinate. Its own
    // vertex is not reached here (the walk goes round the opening instead), so it stays free to
    // start a trace of its own: a segment passing through the opening leaves a piece beyond it.
    const int32_t follow = Step(c, i, 1);
    copy(follow, false);
    int side = ((enterFlags & kRegionDirMask) + 1) % 4;
    DynArr* list = &gCross[side];
    int32_t pos = 0;
    for (int32_t r = 1; r <= list->count && pos == 0; r++) {
      if (At<Crossing>(*list, r)->coord == i) pos = r;
    }
    if (pos == 0) {
      // No record of this entry (the mark is stale): go on along the contour.
      i = Step(c, follow, 1);
      continue;
    }
    At<Crossing>(*list, pos)->word |= kCrossUsed;
    out->back().flags = static_cast<uint16_t>((gHole.sideWord[side] & ~(kRegionAcrossEdge | kRegionDirMask)) | side |
                                              (((gHole.sideWord[side] | enterFlags) & 0x14) ? kRegionAcrossEdge : 0));
    bool left = false;
    int32_t from = pos + 1;
    for (int sides = 0; sides < 5 && !left; sides++) {
      out->push_back(RegionCoord{gHole.sidePos[side], 0});
      const size_t appended = out->size() - 1;
      list = &gCross[side];
      for (int32_t r = from; r <= list->count; r++) {
        Crossing* rec = At<Crossing>(*list, r);
        if (rec->word & kCrossUsed) continue;
        rec->word |= kCrossUsed;
        const uint16_t segFlags = CoordAt(b, rec->coord).flags;
        if ((segFlags & kRegionDirMask) == (side + 1) % 4) {
          (*out)[appended].flags =
              static_cast<uint16_t>((segFlags & kRegionKeptBits & ~kRegionAcrossEdge) |
                                    (((gHole.sideWord[side] | segFlags) & 0x14) ? kRegionAcrossEdge : 0));
          contour = rec->contour;
          c = ContourAt(b, contour);
          i = Step(c, rec->coord, 1);
          left = true;
          break;
        }
        CoordAt(b, rec->coord).flags &= static_cast<uint16_t>(~kRegionEntering);
      }
      if (left) break;
      // On round the corner to the next side clockwise: the corner's across edge is the one of the
      // side that ends there.
      const int next = (side + 3) % 4;
      (*out)[appended].flags = static_cast<uint16_t>((gHole.sideWord[next] & ~(kRegionAcrossEdge | kRegionDirMask)) |
                                                     next | (gHole.sideWord[side] & kRegionAcrossEdge));
      side = next;
      from = 1;
    }
    if (!left) i = Step(c, follow, 1);
  } while (!(contour == startContour && i == start));
  return true;
}

// Traces every new contour starting on contour `contour` and appends them to the other buffer; their
// indexes go to made.
void TraceFrom(int32_t contour, std::vector<int32_t>* made) {
  Buffer& b = Cur();
  const RegionContour c = ContourAt(b, contour);
  std::vector<RegionCoord> coords;
  for (int32_t i = c.first; i <= c.last; i += 2) {
    const RegionCoord& k = CoordAt(b, i);
    if (k.flags & kRegionVisited) continue;
    double x, z;
    VertexOf(b, c, i, &x, &z);
    if (InsideNarrow(x, z)) {
      CoordAt(b, i).flags |= kRegionVisited;
      continue;
    }
    if (InsideWide(x, z)) continue;
    if (!TraceContour(contour, i, &coords) || !TidyContour(&coords)) continue;
    made->push_back(AppendContour(Other(), coords, 0));
  }
}

bool HoleInOuter(Buffer& b, int32_t hole, int32_t outer) {
  const RegionContour h = ContourAt(b, hole);
  double x, z;
  VertexOf(b, h, h.first, &x, &z);
  return InsideContour(b, outer, x, z);
}

void ClearBuffer(Buffer& b) {
  ResetDynArr(&b.coords);
  ResetDynArr(&b.contours);
  ResetDynArr(&b.refs);
  ResetDynArr(&b.polys);
}

// Rebuilds every polygon of the current buffer into the other one, cut by the opening.
void RebuildRegion() {
  Buffer& b = Cur();
  Buffer& o = Other();
  for (int32_t p = 1; p <= b.polys.count; p++) {
    const RegionPoly pg = PolyAt(b, p);
    std::vector<int32_t> outers, holes;
    TraceFrom(RefAt(b, pg.first), &outers);
    for (int32_t r = pg.first + 1; r <= pg.last; r++) TraceFrom(RefAt(b, r), &holes);
    std::vector<bool> given(holes.size(), false);
    for (size_t k = 0; k < outers.size(); k++) {
      const int32_t first = Append(o.refs, outers[k]);
      int32_t last = first;
      for (size_t h = 0; h < holes.size(); h++) {
        if (given[h]) continue;
        if (outers.size() > 1 && !HoleInOuter(o, holes[h], outers[k])) continue;
        given[h] = true;
        ContourAt(o, holes[h]).word = kHoleContourGiven;
        last = Append(o.refs, holes[h]);
      }
      Append(o.polys, RegionPoly{first, last});
    }
  }
  ClearBuffer(b);
  gCur = static_cast<int16_t>(1 - gCur);
}

// An opening that crosses nothing: a hole of the polygon holding it, if any.
void InsertInnerHole() {
  int32_t poly = 0;
  int16_t where = LocatePoint(gHole.xmin, gHole.zmin, &poly);
  if (where == -1) where = LocatePoint(gHole.xmax, gHole.zmax, &poly);
  if (where != 1) return;
  Buffer& b = Cur();
  const uint16_t* w = gHole.sideWord;
  const uint16_t keep = 0x34;
  const std::vector<RegionCoord> coords = {
      {gHole.xmin, static_cast<uint16_t>((w[kTop] & keep) | (w[kLeft] & kRegionAcrossEdge) | 0)},
      {gHole.zmax, static_cast<uint16_t>((w[kRight] & keep) | (w[kTop] & kRegionAcrossEdge) | 3)},
      {gHole.xmax, static_cast<uint16_t>((w[kBottom] & keep) | (w[kRight] & kRegionAcrossEdge) | 2)},
      {gHole.zmin, static_cast<uint16_t>((w[kLeft] & keep) | (w[kBottom] & kRegionAcrossEdge) | 1)},
  };
  const int32_t contour = AppendContour(b, coords, 0);
  RegionPoly pg = PolyAt(b, poly);
  if (pg.last != b.refs.count) {
    // The polygon's references move to the end of the array so that the new one can follow them.
    const int32_t first = b.refs.count + 1;
    for (int32_t r = pg.first; r <= pg.last; r++) Append(b.refs, RefAt(b, r));
    pg.last = first + (pg.last - pg.first);
    pg.first = first;
  }
  pg.last = Append(b.refs, contour);
  PolyAt(b, poly) = pg;
}

void CutOpening(const double* rec, uint16_t flagByte) {
  gHole.xmin = std::fmin(rec[0], rec[2]);
  gHole.xmax = std::fmax(rec[0], rec[2]);
  gHole.zmin = std::fmin(rec[1], rec[3]);
  gHole.zmax = std::fmax(rec[1], rec[3]);
  SetUpSides(flagByte);
  DropCoveredContours();
  if (CollectCrossings()) RebuildRegion();
  else InsertInnerHole();
}

}  // namespace

int16_t InitFaceRegion(int32_t holeCount) {
  if (holeCount < 0) holeCount = 0;
  const int32_t n = holeCount > 1000000 ? 1000000 : holeCount;
  bool ok = true;
  for (Buffer& b : gBuf) {
    ok = InitDynArr(&b.coords, 4 * n + 4, sizeof(RegionCoord)) == 0 && ok;
    ok = InitDynArr(&b.contours, n + 1, sizeof(RegionContour)) == 0 && ok;
    ok = InitDynArr(&b.refs, n + 1, sizeof(int32_t)) == 0 && ok;
    ok = InitDynArr(&b.polys, n + 1, sizeof(RegionPoly)) == 0 && ok;
  }
  for (DynArr& list : gCross) ok = InitDynArr(&list, 2 * (n + 1), sizeof(Crossing)) == 0 && ok;
  gCur = 0;
  gFailed = false;
  if (!ok) {
    FreeFaceRegion();
    return kFail;
  }
  return 0;
}

void FreeFaceRegion() {
  for (Buffer& b : gBuf) {
    FreeDynArr(&b.coords);
    FreeDynArr(&b.contours);
    FreeDynArr(&b.refs);
    FreeDynArr(&b.polys);
  }
  for (DynArr& list : gCross) FreeDynArr(&list);
  gCur = 0;
}

int16_t BuildFaceRegion(uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4, double xmin, double xmax,
                        double zmin, double zmax, int32_t holeCount, const double* holes, const uint16_t* holeFlags) {
  gFailed = false;
  Buffer& b = Cur();
  if (b.coords.hdl == nullptr) return kFail;
  auto side = [](uint16_t mask) { return static_cast<uint16_t>(((mask & 15) << 2) | kRegionOutline); };
  uint16_t bottom = static_cast<uint16_t>(side(mask1) | 0);
  if ((mask1 & 2) == 0) bottom |= kRegionLowEndHidden;
  if ((mask2 & 2) == 0) bottom |= kRegionHighEndHidden;
  uint16_t top = static_cast<uint16_t>(side(mask3) | 2);
  if ((mask3 & 2) == 0) top |= kRegionHighEndHidden;
  if ((mask4 & 2) == 0) top |= kRegionLowEndHidden;
  const std::vector<RegionCoord> outline = {
      {xmin, bottom}, {zmin, static_cast<uint16_t>(side(mask2) | 1)}, {xmax, top}, {zmax, static_cast<uint16_t>(side(mask4) | 3)}};
  const int32_t contour = AppendContour(b, outline, 0);
  const int32_t ref = Append(b.refs, contour);
  Append(b.polys, RegionPoly{ref, ref});
  for (int32_t h = 0; h < holeCount && holes != nullptr && !gFailed; h++) {
    const double* rec = holes + 4 * static_cast<size_t>(h);
    if (!(std::isfinite(rec[0]) && std::isfinite(rec[1]) && std::isfinite(rec[2]) && std::isfinite(rec[3]))) continue;
    CutOpening(rec, holeFlags != nullptr ? static_cast<uint16_t>(holeFlags[h] & 0xFF) : 0xFF);
  }
  return gFailed ? kFail : 0;
}

int32_t FaceRegionPolyCount() { return gBuf[gCur].polys.hdl == nullptr ? 0 : gBuf[gCur].polys.count; }
RegionPoly GetFaceRegionPoly(int32_t i) { return PolyAt(Cur(), i); }
int32_t GetFaceRegionRef(int32_t i) { return RefAt(Cur(), i); }
RegionContour GetFaceRegionContour(int32_t i) { return ContourAt(Cur(), i); }
RegionCoord GetFaceRegionCoord(int32_t i) { return CoordAt(Cur(), i); }

int32_t FaceRegionCoordTotal() {
  int32_t n = 0;
  for (int32_t p = 1; p <= FaceRegionPolyCount(); p++) {
    const RegionPoly pg = GetFaceRegionPoly(p);
    for (int32_t r = pg.first; r <= pg.last; r++) {
      const RegionContour c = GetFaceRegionContour(GetFaceRegionRef(r));
      n += c.last - c.first + 1;
    }
  }
  return n;
}

FlatFaceRegion ReadFlatFaceRegion() {
  FlatFaceRegion r;
  for (int32_t p = 1; p <= FaceRegionPolyCount(); p++) {
    const RegionPoly pg = GetFaceRegionPoly(p);
    r.polys.emplace_back();
    for (int32_t ref = pg.first; ref <= pg.last; ref++) {
      const RegionContour c = GetFaceRegionContour(GetFaceRegionRef(ref));
      const int32_t start = static_cast<int32_t>(r.coords.size()), len = c.last - c.first + 1;
      for (int32_t i = c.first; i <= c.last; i++) {
        const RegionCoord k = GetFaceRegionCoord(i);
        r.coords.push_back(FlatRegionCoord{k.value, k.flags, start, len, p - 1});
      }
      r.polys.back().emplace_back(start, len);
    }
  }
  return r;
}
