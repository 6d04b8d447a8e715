/*
 * Keeps a cut kind and angle for the edges of a roof, lets the user choose them for a clicked
 * edge, and trims one roof to the plane of another. The side data has one entry per polygon point
 * after an unused entry 0, and a summary kind tells whether the entries need reading. Geometry is
 * worked out on the top surfaces in space and written back as plan points. Edits go to a duplicate
 * of the record, which takes the old one's place in the last steps.
 */
#include "tools/roof_sides.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "dialogs/click_dialogs.h"
#include "geom/elem_extents.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "tools/point_in_poly.h"
#include "tools/poly_edge_offset.h"
#include "tools/poly_elem_edit.h"
#include "tools/poly_overlap.h"
#include "tools/tool_dispatch.h"

namespace {

constexpr int16_t kRoofStep = 1012;
constexpr uint8_t kRoofEdgeKind = 16;
constexpr double kRoofSidesDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kEps = 0.0001;
constexpr double kHeightTol = 0.02;

bool IsNewRoofKind(uint8_t k) { return k >= 15 && k <= 17; }

bool LiveRoof(int32_t ind) {
  if (ind < 1 || ind > GetElemCount(kNewRoofType, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(kNewRoofType, ind);
  return h != nullptr && h->state > 0;
}

// Returns a copy, so later changes to the record do not reach it. The lookup result is used
// directly, so the index has to name a live roof.
NewRoof ReadRoof(int32_t ind) {
  NewRoof r;
  std::memcpy(&r, GetElemRec(kNewRoofType, ind), sizeof r);
  return r;
}

Coord3D Sub(Coord3D a, Coord3D b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D Cross(Coord3D a, Coord3D b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(Coord3D a) { return std::sqrt(Dot(a, a)); }

// The height of the roof's top surface over a plan point.
double TopAt(const NewRoof& roof, Coord p) {
  double z = 0.0;
  GetNewRoofElev(&roof, &z, p.x, p.y, nullptr);
  return z + roof.thick;
}

}  // namespace

bool ReadRoofSideEntries(int32_t memo, int32_t pointCount, std::vector<uint8_t>* out) {
  // Cleared first, so every false return leaves the array empty. A block whose size does not fit
  // the point count is refused, as its entries could not be matched to edges.
  out->clear();
  if (memo <= 0) return false;
  tb::Handle h = nullptr;
  if (!GetRoofSideMemo(memo, &h) || h == nullptr) {
    if (h != nullptr) KillHandle(&h);
    return false;
  }
  const int32_t size = tb::GetHandleSize(h);
  const bool sized = size == (static_cast<int64_t>(pointCount) + 1) * kRoofSideEntryBytes;
  if (sized) out->assign(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + size);
  KillHandle(&h);
  return sized;
}

namespace {

bool ReadSideEntries(int32_t memo, int32_t pointCount, std::vector<uint8_t>* out) {
  return ReadRoofSideEntries(memo, pointCount, out);
}

// The points first .. last of the contour holding point p (last the closing point).
void ContourOf(const PolyBufs& poly, int32_t p, int32_t* first, int32_t* last) {
  int32_t c = 1;
  while (c < poly.ContourCount() && p > poly.ends[c]) ++c;
  *first = poly.ends[c - 1] + 1;
  *last = poly.ends[c];
}

// The first point of the edge after the one that ends at p (for a closing point, the contour's first).
int32_t Wrapped(const PolyBufs& poly, int32_t p) {
  // In a contour of points 1 to 5, point 5 gives 1, so its edge ends at 2, while the edge from 4
  // ends at the closing point 5.
  int32_t first = 0, last = 0;
  ContourOf(poly, p, &first, &last);
  return p >= last ? first : p;
}

// The point the edge beginning at p ends at.
int32_t EdgeEnd(const PolyBufs& poly, int32_t p) { return Wrapped(poly, p) + 1; }

bool EdgeIsArc(const PolyBufs& poly, int32_t p) {
  return std::any_of(poly.arcs.begin(), poly.arcs.end(), [&](const PolyArc& a) { return a.begInd == p; });
}

// Two straight segments meet: they cross, or they lie on one line and overlap.
bool SegmentsMeet(LineSeg a, LineSeg b) {
  Coord x{};
  if (SegSegIntersTol(&a, &b, &x, kEps)) return true;
  const Coord u{a.end.x - a.beg.x, a.end.y - a.beg.y};
  const double len = std::hypot(u.x, u.y);
  if (!(len > kEps)) return false;
  // Both measures are divided by len and so are plan distances. The spans may miss each other by
  // up to kEps, so segments on one line that touch end to end still meet.
  auto off = [&](Coord p) { return std::fabs(u.x * (p.y - a.beg.y) - u.y * (p.x - a.beg.x)) / len; };
  if (off(b.beg) > kEps || off(b.end) > kEps) return false;
  auto along = [&](Coord p) { return (u.x * (p.x - a.beg.x) + u.y * (p.y - a.beg.y)) / len; };
  const double t0 = std::min(along(b.beg), along(b.end)), t1 = std::max(along(b.beg), along(b.end));
  return t1 >= -kEps && t0 <= len + kEps;
}

void WriteEntry(std::vector<uint8_t>* entries, int32_t p, int16_t kind, double angle) {
  uint8_t* e = entries->data() + static_cast<size_t>(p) * kRoofSideEntryBytes;
  // The whole entry is cleared, so an angle from an earlier kind does not stay behind. The kind
  // sits at byte 6 and the angle at byte 8, where RoofSideKindAt and RoofSideAngleAt read them.
  std::memset(e, 0, kRoofSideEntryBytes);
  std::memcpy(e + 6, &kind, 2);
  if (kind == kRoofSideAngled) std::memcpy(e + 8, &angle, 8);
}

// Writes the side data of a roof record's own RSID block back (its check value updated).
bool StoreSideEntries(int32_t memo, const std::vector<uint8_t>& entries) {
  const int32_t n = static_cast<int32_t>(entries.size()) / kRoofSideEntryBytes - 1;
  if (!ReplaceRoofSideMemo(memo, entries.data(), n)) return false;
  UpdMemoCheckSum(memo);
  return true;
}

// The roof's side data made sound for an edit: its own block, or a new one of kind 0 entries.
bool EnsureSideBlock(NewRoof* roof) {
  std::vector<uint8_t> entries;
  // A block of the wrong size counts as unusable and its number is replaced. The roof has to be
  // the record itself, not a copy, for the new number to last.
  if (roof->roofSide > 0 && ReadSideEntries(roof->roofSide, roof->poly.pointCount, &entries)) return true;
  const int32_t memo = NewRoofSideMemo(roof->poly.pointCount);
  if (memo <= 0) return false;
  roof->roofSide = memo;
  return true;
}

}  // namespace

int16_t RoofSideKindAt(const std::vector<uint8_t>& entries, int32_t p) {
  int16_t kind = 0;
  if (p >= 0 && static_cast<size_t>(p + 1) * kRoofSideEntryBytes <= entries.size()) {
    std::memcpy(&kind, entries.data() + static_cast<size_t>(p) * kRoofSideEntryBytes + 6, 2);
  }
  return kind;
}

double RoofSideAngleAt(const std::vector<uint8_t>& entries, int32_t p) {
  double angle = 0.0;
  if (p >= 0 && static_cast<size_t>(p + 1) * kRoofSideEntryBytes <= entries.size()) {
    std::memcpy(&angle, entries.data() + static_cast<size_t>(p) * kRoofSideEntryBytes + 8, 8);
  }
  // A stored value that is not finite reads as 0, so callers get a usable number.
  return std::isfinite(angle) ? angle : 0.0;
}

// Returns the summary: the kind itself when all entries share it, otherwise kRoofSideAngled, which
// sends readers to the single entries. With 5 points of kind 0, setting edge 2 to kind 1 gives the
// angled summary. Entries of closing points are compared too.
int16_t SetRoofSideKindIn(std::vector<uint8_t>* entries, int32_t edge, int16_t kind, double angle, bool all,
                          int32_t from, int32_t to) {
  const int32_t count = static_cast<int32_t>(entries->size()) / kRoofSideEntryBytes;
  if (all) {
    // A level cut suits only edges parallel to the pivot line, so for a whole contour it becomes
    // kind 0.
    if (kind == 2) kind = 0;
    from = std::max<int32_t>(1, from);
    to = std::min<int32_t>(count - 1, to);
    for (int32_t p = from; p <= to; ++p) WriteEntry(entries, p, kind, angle);
  } else if (edge >= 1 && edge < count) {
    WriteEntry(entries, edge, kind, angle);
  }
  int16_t summary = kind;
  if (kind != kRoofSideAngled) {
    for (int32_t p = 1; p < count; ++p) {
      if (RoofSideKindAt(*entries, p) != kind) {
        summary = kRoofSideAngled;
        break;
      }
    }
  }
  return summary;
}

bool SetRoofSideKind(int32_t memo, int16_t* summary, const SelItem& hit, const PolySubRec& poly, int16_t kind,
                     double angle, bool all) {
  std::vector<uint8_t> entries;
  PolyBufs bufs;
  if (!ReadSideEntries(memo, poly.pointCount, &entries) || !ReadPolyBufs(poly, &bufs)) {
    SetMemFullFlag();
    return false;
  }
  int32_t from = 1, to = poly.pointCount;
  // With all set, a click on a hole changes that hole's contour only, while a click on the outline
  // changes every entry, holes included.
  if (all && hit.inHole != 0 && hit.part >= 1 && hit.part <= poly.pointCount) ContourOf(bufs, hit.part, &from, &to);
  *summary = SetRoofSideKindIn(&entries, hit.part, kind, angle, all, from, to);
  if (!StoreSideEntries(memo, entries)) {
    SetMemFullFlag();
    return false;
  }
  return true;
}

int32_t NewRoofSideMemo(int32_t pointCount) {
  if (pointCount < 0 || MemFullFlag() != 0) return 0;
  const std::vector<uint8_t> zero(static_cast<size_t>(pointCount + 1) * kRoofSideEntryBytes, 0);
  const int32_t memo = NewPolyMemoInd();
  if (memo <= 0 || !PutRoofSideMemoFrom(memo, zero.data(), pointCount)) {
    SetMemFullFlag();
    return 0;
  }
  return memo;
}

RoofEdgeLine RoofEdgeLine3D(const NewRoof& roof, Coord a, Coord b) {
  RoofEdgeLine l;
  l.beg = {a.x, a.y, TopAt(roof, a)};
  l.end = {b.x, b.y, TopAt(roof, b)};
  const Coord3D d = Sub(l.end, l.beg);
  const double len = Len(d);
  l.dir = len > 0.0 ? Coord3D{d.x / len, d.y / len, d.z / len} : Coord3D{1.0, 0.0, 0.0};
  return l;
}

Coord3D RoofPlaneNormal(const NewRoof& roof) {
  Coord u{roof.pivotEnd.x - roof.pivotBeg.x, roof.pivotEnd.y - roof.pivotBeg.y};
  const double len = std::hypot(u.x, u.y);
  u = len > 0.0 ? Coord{u.x / len, u.y / len} : Coord{1.0, 0.0};
  const double s = roof.slopeAngle * kRadPerDeg;
  const double c = roof.side < 0 ? -1.0 : 1.0;
  // With side 0 or more and the pivot line along +x, a slope of 30 degrees gives (0, -0.5, 0.866):
  // the plane rises towards +y, left of the line. A negative side mirrors it. The result has unit
  // length, which RoofBisectAngle and RoofPlanesLine rely on.
  return {c * std::sin(s) * u.y, -c * std::sin(s) * u.x, std::cos(s)};
}

double RoofBisectAngle(const NewRoof& a, const NewRoof& b, Coord3D edgeDir) {
  const Coord3D na = RoofPlaneNormal(a), nb = RoofPlaneNormal(b);
  const Coord3D x = Cross(na, nb);
  // asin covers only 0 to 90 degrees, so a negative dot product mirrors the angle beyond 90. The
  // minimum keeps a length that rounding pushed over 1 within asin's range.
  double between = std::fabs(std::asin(std::min(1.0, Len(x)))) * kRoofSidesDegPerRad;
  if (Dot(na, nb) < 0.0) between = 180.0 - between;
  double cut = (180.0 - between) / 2.0;
  // Two 30 degree slopes meeting at a ridge have normals 60 degrees apart, so the cut is 60, or
  // 120 when the edge runs against the cross product. Roofs in one plane give 90.
  if (Dot(edgeDir, x) < 0.0) cut = 180.0 - cut;
  return cut;
}

bool EdgesHeightsMatch(const RoofEdgeLine& a, const RoofEdgeLine& b) {
  const double dx = a.end.x - a.beg.x, dy = a.end.y - a.beg.y;
  const double len2 = dx * dx + dy * dy;
  if (!(len2 > 0.0)) return false;
  for (const Coord3D& p : {b.beg, b.end}) {
    // b's ends are projected onto a in plan and compared with a's height there. t is not limited
    // to 0 to 1, so a longer b is held against a's extension. If a rises from 0 to 3, an end
    // halfway along has to lie between 1.48 and 1.52.
    const double t = ((p.x - a.beg.x) * dx + (p.y - a.beg.y) * dy) / len2;
    const double z = a.beg.z + t * (a.end.z - a.beg.z);
    if (std::fabs(z - p.z) > kHeightTol) return false;
  }
  return true;
}

// Intersects the line of the clicked roof's edge with the other roof's top plane. The line is
// endless, so the hit may lie outside the edge: one rising from 0 to 2 over 4 in plan meets a
// level top at height 3 at t 1.5, that is 6 along.
bool RoofEdgePlaneHit(const NewRoof& other, const NewRoof& clicked, Coord a, Coord b, Coord* out) {
  PolyBufs poly;
  if (!ReadPolyBufs(other.poly, &poly)) return false;
  // A point of the other roof off its pivot line fixes its plane with the pivot line's two ends.
  int32_t off = 0;
  for (int32_t p = 1; p < poly.PointCount() && off == 0; ++p) {
    double z = 0.0, side = 0.0;
    GetNewRoofElev(&other, &z, poly.coords[p].x, poly.coords[p].y, &side);
    if (std::fabs(side) > kEps) off = p;
  }
  if (off == 0) return false;
  const Coord q = poly.coords[off];
  const Coord3D p0{q.x, q.y, TopAt(other, q)};
  const Coord3D p1{other.pivotBeg.x, other.pivotBeg.y, TopAt(other, other.pivotBeg)};
  const Coord3D p2{other.pivotEnd.x, other.pivotEnd.y, TopAt(other, other.pivotEnd)};
  const Coord3D n = Cross(Sub(p1, p0), Sub(p2, p0));
  if (!(Len(n) > 0.0)) return false;
  const RoofEdgeLine l = RoofEdgeLine3D(clicked, a, b);
  const Coord3D d = Sub(l.end, l.beg);
  const double denom = Dot(n, d);
  // The limit scales with both lengths, so an edge almost parallel to the plane is refused
  // whatever the size of the roofs.
  if (std::fabs(denom) < 1e-12 * Len(n) * std::max(1.0, Len(d))) return false;
  const double t = Dot(n, Sub(p0, l.beg)) / denom;
  if (!std::isfinite(t)) return false;
  *out = {l.beg.x + t * d.x, l.beg.y + t * d.y};
  return std::isfinite(out->x) && std::isfinite(out->y);
}

bool RoofPlanesLine(const NewRoof& a, const NewRoof& b, Coord3D* dir) {
  const Coord3D x = Cross(RoofPlaneNormal(a), RoofPlaneNormal(b));
  const double len = Len(x);
  // The normals have unit length, so len is the sine of the angle between the planes. Parallel
  // planes share no single line.
  if (len < kEps) return false;
  *dir = {x.x / len, x.y / len, x.z / len};
  return true;
}

void SetPolyVertex(PolyBufs* p, int32_t v, Coord pt) {
  if (v < 1 || v > p->PointCount()) return;
  int32_t first = 0, last = 0;
  ContourOf(*p, v, &first, &last);
  p->coords[v] = pt;
  // The closing point repeats the first, so moving one moves the other; otherwise the contour
  // would open.
  if (v == first) p->coords[last] = pt;
  if (v == last) p->coords[first] = pt;
}

void DropEdgeArcs(PolyBufs* p, int32_t v) {
  if (v < 1 || v > p->PointCount()) return;
  int32_t first = 0, last = 0;
  ContourOf(*p, v, &first, &last);
  // Moving the clicked edge also changes its two neighbours, so arcs on all three are dropped. In
  // a contour of points 1 to 5, v 4 clears the arcs beginning at 3, 4 and 1, and v 1 those at 4, 1
  // and 2.
  const int32_t at = Wrapped(*p, v);
  const int32_t before = at == first ? last - 1 : at - 1;
  const int32_t after = at + 1 >= last ? first : at + 1;
  p->arcs.erase(std::remove_if(p->arcs.begin(), p->arcs.end(),
                               [&](const PolyArc& a) { return a.begInd == before || a.begInd == at || a.begInd == after; }),
                p->arcs.end());
}

bool InputRoofSideKind(Coord click, bool* found, SelItem* hit, int32_t index, SelItem* otherHit, int16_t* kind,
                       double* angle, bool* all) {
  *found = false;
  // Shifts part to the edge's first point in the caller's hit too, even when the call then fails.
  // SetRoofSideKind takes part without a shift, so the hit can be passed on as it is.
  hit->part = static_cast<int16_t>(hit->part - 1);
  *otherHit = SelItem{};
  if (!LiveRoof(index)) return false;
  const NewRoof roof = ReadRoof(index);
  PolyBufs poly;
  if (!ReadPolyBufs(roof.poly, &poly) || hit->part < 1 || hit->part >= poly.PointCount()) return false;
  const int32_t p = hit->part;
  const Coord a = poly.coords[p], b = poly.coords[EdgeEnd(poly, p)];
  const bool arc = EdgeIsArc(poly, p);
  const RoofEdgeLine line = RoofEdgeLine3D(roof, a, b);
  NewRoof other{};
  if (!arc) {
    // Another selected roof whose straight edge lies under the click and runs the other way at the
    // same heights.
    for (int32_t pos = 1; pos <= SelListCount() && !*found; ++pos) {
      SelItem s{};
      if (!GetSelItem(pos, &s) || !IsNewRoofKind(s.kind) || s.index == index || !LiveRoof(s.index)) continue;
      if (CheckElemEditRight(kNewRoofType, s.index, 0, false) != 0) continue;
      const NewRoof r = ReadRoof(s.index);
      int32_t edge = 0;
      if (PtInPolyRef(&r.poly, click, &edge) != kPtOnEdge) continue;
      PolyBufs rp;
      if (!ReadPolyBufs(r.poly, &rp) || edge < 1 || edge >= rp.PointCount() || EdgeIsArc(rp, edge)) continue;
      const Coord ra = rp.coords[edge], rb = rp.coords[EdgeEnd(rp, edge)];
      if (!SegmentsMeet(LineSeg{a, b}, LineSeg{ra, rb})) continue;
      const RoofEdgeLine rl = RoofEdgeLine3D(r, ra, rb);
      if (!EdgesHeightsMatch(line, rl) || Dot(line.dir, rl.dir) > 0.0) continue;
      *found = true;
      *otherHit = SelItem{s.kind, 0, static_cast<int16_t>(edge), s.index};
      other = r;
    }
  }
  const tb::Point at = CoordToPt(click);
  if (*found) {
    bool plain = true;
    if (!ClickFlagDlg(&plain, at)) return false;
    *kind = plain ? 0 : kRoofSideAngled;
    *angle = RoofBisectAngle(roof, other, line.dir);
    *all = false;
    return true;
  }
  std::vector<uint8_t> entries;
  const bool hasEntries = ReadSideEntries(roof.roofSide, roof.poly.pointCount, &entries);
  // A summary of 0 or 1 holds for every edge, so the entry is read only for other values.
  // Unreadable side data leaves kind 0 and angle 0 as the proposal.
  const int16_t summary = roof.rsv228[0];
  int16_t present = 0;
  double presentAngle = 0.0;
  if (summary == 0 || summary == 1) {
    present = summary;
  } else if (hasEntries) {
    present = RoofSideKindAt(entries, p);
    presentAngle = RoofSideAngleAt(entries, p);
  }
  // Kind 2 cuts level: only along a straight edge parallel to the pivot line.
  const Coord u{b.x - a.x, b.y - a.y}, w{roof.pivotEnd.x - roof.pivotBeg.x, roof.pivotEnd.y - roof.pivotBeg.y};
  const double lu = std::hypot(u.x, u.y), lw = std::hypot(w.x, w.y);
  // Dividing by both lengths leaves the sine of the angle, so the test does not depend on how long
  // the edge is.
  const bool parallel = lu > 0.0 && lw > 0.0 && std::fabs(u.x * w.y - u.y * w.x) / (lu * lw) < kEps;
  int16_t choice = present;
  double length = presentAngle;
  bool check = false;
  if (!ClickOptionsDlg(&choice, &length, &check, arc, parallel, at)) return false;
  *kind = choice;
  *angle = length;
  *all = check;
  return true;
}

// Cuts the matching edge of the other roof on a duplicate of its record. otherHit.part has to be
// the edge's first point, as InputRoofSideKind leaves it. A false return comes before the old roof
// is redrawn or removed. No undo step is opened here, unlike in TrimRoofToRoof.
bool SetNeighbourRoofSide(int16_t kind, const SelItem& otherHit, int32_t otherIndex, double angle) {
  if (!LiveRoof(otherIndex)) return false;
  const int32_t now = DupPolyElemForEdit(kNewRoofType, otherIndex);
  if (now <= 0) return false;
  NewRoof* r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
  if (!EnsureSideBlock(r)) return false;
  // Looked up anew after the block calls, here and below, so that r does not rest on an address
  // from before them.
  r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
  int16_t summary = 0;
  SelItem edge = otherHit;
  edge.inHole = 0;
  if (!SetRoofSideKind(r->roofSide, &summary, edge, r->poly, kind, angle, false)) return false;
  r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
  RoofSideSummary(r) = summary;
  UpdNewRoofExtent(r);
  DrwReplacedPolyElem(kNewRoofType, otherIndex);
  RmveReplacedPolyElem(kNewRoofType, otherIndex);
  return true;
}

// Finds where the edges before and after the clicked one meet the top plane of the last selected
// roof; these points become the clicked edge's new ends. The selected roof stays as it is and the
// one under the cursor changes. True means at least one point was found, so the flags decide which
// may be used.
bool CalcRoofTrimPoints(Coord* p1, Coord* p2, bool* found1, bool* found2) {
  *found1 = *found2 = false;
  SelItem last{};
  if (!GetSelItem(GetLastSelInd(), &last) || !IsNewRoofKind(last.kind) || !LiveRoof(last.index)) return false;
  const SelItem hit = CursorHit();
  if (hit.kind != kRoofEdgeKind || hit.index == last.index || !LiveRoof(hit.index)) return false;
  if (CheckElemEditRight(kNewRoofType, hit.index, 0, false) != 0) return false;
  const NewRoof clicked = ReadRoof(hit.index), selected = ReadRoof(last.index);
  PolyBufs poly;
  if (!ReadPolyBufs(clicked.poly, &poly)) return false;
  const int32_t v = hit.part;
  if (v < 1 || v >= poly.PointCount()) return false;
  int32_t first = 0, lastPt = 0;
  ContourOf(poly, v, &first, &lastPt);
  // A triangle has 4 points with its closing point, so contours with fewer corners are refused, as
  // is a closing point for the edge's start.
  if (lastPt - first + 1 <= 3 || v >= lastPt) return false;
  // With points 1 to 5, v 4 gives before 3, end 5 and after 2, and v 1 gives before 4, end 2 and
  // after 3.
  const int32_t before = v == first ? lastPt - 1 : v - 1;
  const int32_t end = v + 1;               // the clicked edge's end (a closing point stands for the first)
  const int32_t after = EdgeEnd(poly, end);  // the end of the edge after it
  // A hit at the neighbour's far end would shrink that edge to nothing, so it does not count as
  // found, though p1 is written.
  if (RoofEdgePlaneHit(selected, clicked, poly.coords[before], poly.coords[v], p1)) {
    *found1 = !EqualCoord(p1, &poly.coords[before]);
  }
  if (RoofEdgePlaneHit(selected, clicked, poly.coords[end], poly.coords[after], p2)) {
    *found2 = !EqualCoord(p2, &poly.coords[after]);
  }
  return *found1 || *found2;
}

void TrimRoofToRoof() {
  Coord p1{}, p2{};
  bool found1 = false, found2 = false;
  // A copy, because CursorHit gets the duplicate's number further down while hit.index still has
  // to name the old roof.
  const SelItem hit = CursorHit();
  if (!CalcRoofTrimPoints(&p1, &p2, &found1, &found2) ||
      (GroupsInForce() && GetElemTopGroup(kNewRoofType, hit.index) > 0)) {
    tb::SysBeep(1);
    return;
  }
  SelItem last{};
  GetSelItem(GetLastSelInd(), &last);
  const int32_t old = hit.index;
  BegUndoStep(kRoofStep);
  // From here on every return has to close the undo step.
  if (MemFullFlag() != 0) {
    EndUndoStep(kRoofStep);
    return;
  }
  const int32_t now = DupPolyElemForEdit(kNewRoofType, old);
  NewRoof* r = now > 0 ? reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now)) : nullptr;
  PolyBufs poly;
  if (r == nullptr || !EnsureSideBlock(r)) {
    EndUndoStep(kRoofStep);
    return;
  }
  r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
  if (!ReadPolyBufs(r->poly, &poly)) {
    SetMemFullFlag();
    EndUndoStep(kRoofStep);
    return;
  }
  CursorHit().index = now;
  const int32_t v = hit.part;
  const Coord oldBeg = poly.coords[v], oldEnd = poly.coords[v + 1];
  if (found1) SetPolyVertex(&poly, v, p1);
  if (found2) SetPolyVertex(&poly, v + 1, p2);
  if (found1 && found2) {
    const NewRoof selected = ReadRoof(last.index);
    // A clicked edge that shrank to a point is laid along the line where the two roofs meet.
    Coord3D dir{};
    // Both neighbours reaching the plane at one point would leave the edge without length, so its
    // old ends are projected onto the roofs' common line through that point. A nearly vertical
    // common line has no direction in plan and is not used.
    if (EqualCoord(&p1, &p2) && RoofPlanesLine(*r, selected, &dir) && std::hypot(dir.x, dir.y) > kEps) {
      const Coord d{dir.x, dir.y};
      const Coord to{p1.x + d.x, p1.y + d.y};
      Coord a{}, b{};
      ProjToLine(&a, oldBeg, p1, to);
      ProjToLine(&b, oldEnd, p1, to);
      SetPolyVertex(&poly, v, a);
      SetPolyVertex(&poly, v + 1, b);
    }
  }
  DropEdgeArcs(&poly, v);
  if (!ReplacePolyMemo(r->poly.poly, poly.coords.data(), poly.ends.data(), poly.arcs.empty() ? nullptr : poly.arcs.data(),
                       poly.PointCount(), poly.ContourCount(), poly.ArcCount())) {
    SetMemFullFlag();
    EndUndoStep(kRoofStep);
    return;
  }
  UpdMemoCheckSum(r->poly.poly);
  r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
  // Vertices are moved but not added or removed, so the record's point and contour counts still
  // hold and only the arc count can change.
  r->poly.arcCount = poly.ArcCount();
  // With a single end moved, the edge as a whole is not laid on the selected roof's plane, and it
  // keeps its kind.
  if (found1 && found2) {
    // The clicked edge is cut at half the angle between the two roofs.
    const NewRoof selected = ReadRoof(last.index);
    // Built from the moved vertices, since the edge's direction decides between an angle and 180
    // minus it.
    const RoofEdgeLine line = RoofEdgeLine3D(*r, poly.coords[v], poly.coords[v + 1]);
    int16_t summary = 0;
    SelItem edge = hit;
    edge.inHole = 0;
    if (SetRoofSideKind(r->roofSide, &summary, edge, r->poly, kRoofSideAngled,
                        RoofBisectAngle(*r, selected, line.dir), false)) {
      r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
      RoofSideSummary(r) = summary;
    }
  }
  // The extent depends on the final outline, so it is worked out last and stored before the
  // duplicate is drawn.
  NewRoof done = ReadRoof(now);
  UpdNewRoofExtent(&done);
  PutNewRoofRec(now, &done);
  DrwReplacedPolyElem(kNewRoofType, old);
  RmveReplacedPolyElem(kNewRoofType, old);
  EndUndoStep(kRoofStep);
}
