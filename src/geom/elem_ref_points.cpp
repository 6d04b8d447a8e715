/*
 * Works out the plan points of stored elements: corners of symbols and pictures, legs of angle
 * dimensions, depth lines of section markers, camera handles and the point a selection item refers
 * to. Box hotspots sit in a relocatable handle that is filled point by point and then rewritten in
 * order, so points must be added before the ordering. The camera functions start at the current
 * set, follow its chain and join the hold counts in the records with the shared animation settings
 * to get frame numbers. GetElemRefCoord chooses the routine by element kind.
 */
#include "geom/elem_ref_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "geom/snap_resolved.h"
#include "geom/transformations.h"
#include "base/screen_mapping.h"

namespace ef = elemfields;

namespace {

constexpr double kHotspotSame = 0.0001;  // two hotspots within this on both axes are one
constexpr double kHotspotNear = 0.05;    // nearness to the box's edges and corners
constexpr int32_t kHotspotGrowth = 30;   // entries added when a hotspot handle is full
constexpr double kNoRefX = 1100000000.0;

// The camera line's percentage is the tension of the path handles (0 counts as 100): a handle is
// drawn at its stored length times it, and a dragged handle stores its distance divided by it.
constexpr uint8_t kDefaultTension = 100;
CamAnimSettings gAnim{0, 0, 0, kDefaultTension, nullptr};

// ---------------------------------------------------------------------------------------------
// Point handles

int32_t HandleEntries(tb::Handle h) {
  return h == nullptr || *h == nullptr ? 0 : GetHdlSize(h) / static_cast<int32_t>(sizeof(Coord));
}

// Dereferences the handle afresh on each call, because its block can move when the handle is
// resized. The index is not checked here; callers keep it below HandleEntries.
Coord ReadPt(tb::Handle h, int32_t i) {
  Coord c;
  std::memcpy(&c, *h + static_cast<size_t>(i) * sizeof(Coord), sizeof c);
  return c;
}

void WritePt(tb::Handle h, int32_t i, Coord c) {
  std::memcpy(*h + static_cast<size_t>(i) * sizeof(Coord), &c, sizeof c);
}

// The listed points, no more than the handle really holds.
std::vector<Coord> ReadPts(tb::Handle h, int32_t count) {
  std::vector<Coord> v;
  const int32_t n = std::min(std::max(count, 0), HandleEntries(h));
  v.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v.push_back(ReadPt(h, i));
  return v;
}

// Makes room for need entries, growing by steps of 30; false when the handle cannot grow.
bool EnsureCapacity(tb::Handle h, int32_t need, int32_t* capacity) {
  if (h == nullptr) return false;
  // The smaller of the noted capacity and the real size counts, so a stale capacity cannot lead to
  // writes past the block. With 30 entries and a need of 31 the handle grows to 60; the noted
  // capacity changes only after the resize succeeded.
  int32_t cap = std::min(*capacity, HandleEntries(h));
  if (need <= cap) return true;
  int32_t grown = cap;
  while (grown < need) grown += kHotspotGrowth;
  const int32_t bytes = grown * static_cast<int32_t>(sizeof(Coord));
  if (SetHdlSize(h, bytes) != bytes) return false;
  *capacity = grown;
  return true;
}

// Writes behind the last valid point. When the handle cannot grow, neither the count nor the
// stored points change.
bool AppendPt(tb::Handle h, int32_t* count, int32_t* capacity, Coord pt) {
  const int32_t at = std::min(std::max(*count, 0), HandleEntries(h));
  if (!EnsureCapacity(h, at + 1, capacity)) return false;
  WritePt(h, at, pt);
  *count = at + 1;
  return true;
}

// Compares each axis by itself and strictly: points 0.00009 apart on both axes are equal at a
// tolerance of 0.0001, although their distance is larger than that.
bool Near(Coord a, Coord b, double tol) {
  return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// ---------------------------------------------------------------------------------------------
// Records

const Symb* SymbOf(const void* rec) { return static_cast<const Symb*>(rec); }

// Covers the same kinds as ObjRec below. GetVisObjCorners relies on this: once a slot is found it
// uses the record without a null test, so a kind added here must be added there too.
int16_t SlotOfObjKind(int16_t kind) {
  switch (kind) {
    case 3: return kSymbSlot;
    case 4: return kLightSlot;
    case 5: return kVirtSySlot;
    case 6: return kRoomSlot;
    default: return -1;
  }
}

ElemHead* ObjRec(int16_t kind, int32_t ind) {
  switch (kind) {
    case 3: return GetSymbRec(ind);
    case 4: return GetLightRec(ind);
    case 5: return GetVirtSyRec(ind);
    case 6: return GetRoomRec(ind);
    default: return nullptr;
  }
}

// A set number outside 1 to the number of sets gives null, which the callers treat as having no
// current set.
const CamSet* CurCamSetRec() {
  const int32_t set = GetCurCamSet();
  if (set < 1 || set > GetElemCount(kCamSetType, nullptr, false)) return nullptr;
  return reinterpret_cast<const CamSet*>(GetCamSetRec(set));
}

int32_t CameraCount() { return GetElemCount(kCameraType, nullptr, false); }

const Camera* CameraRec(int32_t ind) { return reinterpret_cast<const Camera*>(GetCameraRec(ind)); }

// A negative stored count is taken as 0. The camera number is not checked, so it has to come from
// a checked chain such as the one SetCameras returns.
int32_t HoldFrames(int32_t cam) {
  return std::max<int32_t>(0, ef::Read<int16_t>(GetCameraRec(cam), ef::kCameraHoldFrames));
}

// The cameras of the current set in order, first camera then next links, at most one pass over
// the table.
std::vector<int32_t> SetCameras() {
  std::vector<int32_t> cams;
  const CamSet* set = CurCamSetRec();
  if (set == nullptr) return cams;
  const int32_t count = CameraCount();
  int32_t cam = set->firstCam;
  // The size test stops a looping chain: with 4 cameras in the table and links 1, 2, 1, the result
  // is 1, 2, 1, 2 and not an endless list.
  while (cam >= 1 && cam <= count && static_cast<int32_t>(cams.size()) < count) {
    cams.push_back(cam);
    cam = CameraRec(cam)->nextCam;
  }
  return cams;
}

Coord Plan(const Coord3D& c) { return {c.x, c.y}; }

// The left normal of the section marker's first segment, towards the side of its depth.
Coord CutPlaneNormal(const CutPlane* cp) {
  const int32_t n = std::clamp<int32_t>(cp->pointCount, 1, 10);
  Coord p1 = cp->pts[0], p2 = n >= 2 ? cp->pts[1] : cp->pts[0], u;
  UnitVect(&u, p2.x - p1.x, p2.y - p1.y);
  Coord normal{-u.y, u.x};
  // For a first segment from (0,0) to (5,0) the left normal is (0,1); a side byte of 0 turns it to
  // (0,-1), the right of the segment.
  if (ef::Read<uint8_t>(cp, ef::kCutPlaneSide) == 0) normal = {-normal.x, -normal.y};
  return normal;
}

Coord CutPlaneLast(const CutPlane* cp) { return cp->pts[std::clamp<int32_t>(cp->pointCount, 1, 10) - 1]; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Library-part elements

void TransfBoxCorners(const Box* box, const Transf* transf, Coord corners[4]) {
  // Scales the box, turns it about the origin and moves it last; another order would turn the
  // offset or scale it as well. Exchanging x1 and x2 for a mirrored transformation changes only
  // which corner comes first, not the four positions.
  double angle, sx, sy, tx, ty;
  DecompTransf2D(transf, &angle, &sx, &sy, &tx, &ty);
  double x1 = box->xMin * sx, x2 = box->xMax * sx;
  if ((transf->status & kTransfMirror) != 0) std::swap(x1, x2);
  const double y1 = box->yMin * sy, y2 = box->yMax * sy;
  const Coord local[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  const double s = std::sin(angle), c = std::cos(angle);
  for (int i = 0; i < 4; ++i) {
    RotVect(&local[i], &corners[i], s, c);
    corners[i].x += tx;
    corners[i].y += ty;
  }
}

bool CalcVisObjCorners(int32_t ind, const void* rec, int16_t kind, Coord corners[4]) {
  if (rec == nullptr) rec = ObjRec(kind, ind);
  const Coord pos = rec != nullptr ? SymbOf(rec)->pos : Coord{0.0, 0.0};
  // Every corner starts at the element's position, or at (0,0) without a record, so the output is
  // defined even when the function returns false.
  for (int i = 0; i < 4; ++i) corners[i] = pos;
  if (kind < 3 || kind > 6) return false;
  Symb obj;
  std::memcpy(&obj, rec, sizeof obj);
  double sx = obj.mirror != 0 ? -obj.sizeX : obj.sizeX;
  double sy = obj.sizeY;
  // A virtual symbol draws its own image: its box is asked for without a part.
  const int32_t libInd = kind == 5 ? 0 : obj.libInd;
  Box box;
  const CoreHooks& hooks = GetCoreHooks();
  if (!hooks.libPart2DBox(libInd, kind == 5 ? 0 : ind, rec, kind, &box)) return false;
  // A box already in real size must not be multiplied by the element's size again, so only the
  // mirror sign remains. With sizeX 2, a box 3 wide stays 3 wide here, while in the other case it
  // becomes 6.
  if (hooks.isLibPartBoxRealSize(libInd)) {
    sx = obj.mirror != 0 ? -1.0 : 1.0;
    sy = 1.0;
  }
  Transf tr;
  BuildSymbolTransf(&obj.pos, &tr, obj.angle, sx, sy);
  TransfBoxCorners(&box, &tr, corners);
  return true;
}

bool GetVisObjCorners(int32_t ind, int16_t kind, Coord corners[4]) {
  const int16_t slot = SlotOfObjKind(kind);
  if (slot < 0) return false;
  tb::Handle table = ElemHdls()[slot];
  if (table == nullptr) return false;
  // The table stays locked while the record pointer is in use, since the hooks called by
  // CalcVisObjCorners could otherwise move it. Every path after this line has to reach
  // RestoreHdlState.
  const tb::SignedByte state = LockHdlState(table);
  bool ok = false;
  const ElemHead* rec = ObjRec(kind, ind);
  if (rec->state > 0) {
    const char* layer = GetAttrRec(kAttrLayer, rec->layer);
    int16_t flags = 0;
    // Without a layer record the flags stay 0 and the element counts as visible. For a hidden
    // layer or a record state of 0 or less the corners are left untouched.
    if (layer != nullptr) std::memcpy(&flags, layer + offsetof(AttrRecHeader, flags), sizeof flags);
    if ((flags & kLayerHidden) == 0) ok = CalcVisObjCorners(ind, rec, kind, corners);
  }
  RestoreHdlState(table, state);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Box hotspots

void BoxCornersAndCenter(const Box* box, Coord out[5]) {
  // Runs from the lower left corner up and around clockwise, then the center. AddMissingBoxCorners
  // and OrderBoxHotspots go counter-clockwise, so indices cannot be carried over between them.
  const Box b = *box;
  out[0] = {b.xMin, b.yMin};
  out[1] = {b.xMin, b.yMax};
  out[2] = {b.xMax, b.yMax};
  out[3] = {b.xMax, b.yMin};
  out[4] = {(b.xMin + b.xMax) / 2.0, (b.yMin + b.yMax) / 2.0};
}

void AddBoxEdgePoint(const Coord* pt, const Box* box, int32_t* count, int32_t* capacity,
                     tb::Handle handle) {
  const Coord p = *pt;
  // In a box from 0 to 1 on both axes (0.5, 0.5) is dropped and (0.5, 0.03) is kept. Points
  // outside the box pass this test as well.
  if (p.x > box->xMin + kHotspotNear && p.x < box->xMax - kHotspotNear && p.y > box->yMin + kHotspotNear &&
      p.y < box->yMax - kHotspotNear) {
    return;  // well inside the box
  }
  for (const Coord& q : ReadPts(handle, *count)) {
    if (Near(p, q, kHotspotSame)) return;
  }
  AppendPt(handle, count, capacity, p);
}

void AddMissingBoxCorners(const Box* box, int32_t* count, int32_t* capacity, tb::Handle handle) {
  const std::vector<Coord> pts = ReadPts(handle, *count);
  // With fewer than three points no corners are added, which leaves a one-point or two-point
  // symbol to the small frame that OrderBoxHotspots builds.
  if (pts.size() < 3) return;
  const Coord corners[4] = {{box->xMin, box->yMin}, {box->xMax, box->yMin}, {box->xMax, box->yMax},
                            {box->xMin, box->yMax}};
  for (const Coord& c : corners) {
    bool present = false;
    for (const Coord& q : pts) present = present || Near(c, q, kHotspotNear);
    if (!present && !AppendPt(handle, count, capacity, c)) return;
  }
}

// Gives one or two points an outline with some area. At least one point must be present, since
// points[0] is read even for n of 0.
void SmallPointFrame(int32_t n, const Coord* points, Coord out[4]) {
  const double d = kHotspotNear;
  if (n <= 1) {
    const Coord p = points[0];
    out[0] = {p.x - d, p.y - d};
    out[1] = {p.x + d, p.y - d};
    out[2] = {p.x + d, p.y + d};
    out[3] = {p.x - d, p.y + d};
    return;
  }
  const Coord p = points[0], q = points[1];
  // Across the direction in which the two points lie apart.
  const Coord off = std::fabs(q.y - p.y) >= std::fabs(q.x - p.x) ? Coord{d, 0.0} : Coord{0.0, d};
  // For (0,0) and (4,1) the x distance is the larger one, so off is (0, 0.05) and the frame is
  // (0,-0.05), (0,0.05), (4,1.05), (4,0.95), an outline that does not cross itself.
  out[0] = {p.x - off.x, p.y - off.y};
  out[1] = {p.x + off.x, p.y + off.y};
  out[2] = {q.x + off.x, q.y + off.y};
  out[3] = {q.x - off.x, q.y - off.y};
}

// Rewrites the handle as boundary ring, small frame if needed, points off the edges, edge
// midpoints and box center. The four corners of a box 4 by 2 at the origin become those corners,
// then (2,0), (4,1), (2,2), (0,1) and (2,1): nine points with a boundary of 4. False means either
// that the boundary has at most two points or that the handle could not grow; in the second case
// boundaryOut is not set.
bool OrderBoxHotspots(const Box* box, int32_t* count, int32_t* boundaryOut, int32_t* capacity,
                      tb::Handle handle, bool addCorners) {
  if (addCorners) AddMissingBoxCorners(box, count, capacity, handle);
  const Box b = *box;
  std::vector<Coord> pts = ReadPts(handle, *count);
  for (Coord& p : pts) {
    // Coordinates near an edge are set exactly onto it, because the edge tests below compare with
    // ==. Without this step a point 0.01 off the edge would end up among the inner points.
    if (std::fabs(p.y - b.yMin) < kHotspotNear) p.y = b.yMin;
    else if (std::fabs(p.y - b.yMax) < kHotspotNear) p.y = b.yMax;
    if (std::fabs(p.x - b.xMin) < kHotspotNear) p.x = b.xMin;
    else if (std::fabs(p.x - b.xMax) < kHotspotNear) p.x = b.xMax;
  }

  // The four edges in turn, each in its direction of travel around the box.
  struct Edge {
    bool (*on)(const Coord&, const Box&);
    bool (*before)(const Coord&, const Coord&);
  };
  const Edge edges[4] = {
      {[](const Coord& p, const Box& bx) { return p.y == bx.yMin; },
       [](const Coord& p, const Coord& q) { return p.x < q.x; }},
      {[](const Coord& p, const Box& bx) { return p.x == bx.xMax; },
       [](const Coord& p, const Coord& q) { return p.y < q.y; }},
      {[](const Coord& p, const Box& bx) { return p.y == bx.yMax; },
       [](const Coord& p, const Coord& q) { return p.x > q.x; }},
      {[](const Coord& p, const Box& bx) { return p.x == bx.xMin; },
       [](const Coord& p, const Coord& q) { return p.y > q.y; }},
  };
  // A corner lies on two edges; marking it when the first of them takes it keeps it from entering
  // the ring twice.
  std::vector<bool> placed(pts.size(), false);
  std::vector<Coord> boundary, mids;
  for (int e = 0; e < 4; ++e) {
    std::vector<size_t> fresh;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (!placed[i] && edges[e].on(pts[i], b)) fresh.push_back(i);
    }
    std::stable_sort(fresh.begin(), fresh.end(),
                     [&](size_t i, size_t j) { return edges[e].before(pts[i], pts[j]); });
    // The edge's points: a corner already placed by the previous edge, the new ones, and on the
    // last edge the first point of the ring when it closes there.
    std::vector<Coord> onEdge;
    // The corner that ended the previous edge also begins this one. In the box 4 by 2, (4,0) is
    // placed by the bottom edge and is needed again for the midpoint (4,1) of the right edge.
    const bool shared = !boundary.empty() && edges[e].on(boundary.back(), b);
    if (shared) onEdge.push_back(boundary.back());
    for (size_t i : fresh) onEdge.push_back(pts[i]);
    // The left edge ends where the ring began, so the first boundary point is its second end. If
    // the ring holds a single point that is already shared, adding it again would pair the point
    // with itself and yield a false midpoint.
    const bool closes = e == 3 && !boundary.empty() && edges[e].on(boundary.front(), b) &&
                        !(shared && boundary.size() == 1);
    if (closes) onEdge.push_back(boundary.front());
    for (size_t k = 0; k < fresh.size(); ++k) {
      // Marked even when the point is then left out of the boundary. With x at 0, 2 and 4 on the
      // bottom edge the middle point disappears altogether; unmarked, it would return among the
      // points off the edges.
      placed[fresh[k]] = true;
      // Of more than two points on an edge only its two ends stay.
      const size_t at = k + (shared ? 1 : 0);
      const bool end = at == 0 || at == onEdge.size() - 1;
      if (onEdge.size() <= 2 || end) boundary.push_back(pts[fresh[k]]);
    }
    // Only an edge with exactly two points gets a midpoint. The count includes a shared or closing
    // corner, so the left edge of a plain rectangle gets one although it has no new points.
    if (onEdge.size() == 2) {
      Coord m;
      mids.push_back(MidCoord(&onEdge[0], &onEdge[1], &m));
    }
  }
  mids.push_back({(b.xMin + b.xMax) / 2.0, (b.yMin + b.yMax) / 2.0});

  std::vector<Coord> out = boundary;
  // One or two boundary points enclose nothing, so four frame points follow them. They are not
  // part of boundaryOut, and the function still returns false.
  if (!boundary.empty() && boundary.size() <= 2) {
    Coord frame[4];
    SmallPointFrame(static_cast<int32_t>(boundary.size()), boundary.data(), frame);
    out.insert(out.end(), frame, frame + 4);
  }
  // Points off the box's edges keep their order behind the boundary.
  for (size_t i = 0; i < pts.size(); ++i) {
    if (!placed[i]) out.push_back(pts[i]);
  }
  out.insert(out.end(), mids.begin(), mids.end());
  // Nothing is written before the space is there, so a failed resize leaves the earlier points in
  // their earlier order.
  if (!EnsureCapacity(handle, static_cast<int32_t>(out.size()), capacity)) return false;
  for (size_t i = 0; i < out.size(); ++i) WritePt(handle, static_cast<int32_t>(i), out[i]);
  *count = static_cast<int32_t>(out.size());
  if (boundaryOut != nullptr) *boundaryOut = static_cast<int32_t>(boundary.size());
  return boundary.size() > 2;
}

// ---------------------------------------------------------------------------------------------
// Pictures, angle dimensions, section markers

Coord CalcPictObjCorner(const PictObj* pictObj, int16_t corner, Coord* out) {
  const Coord a = pictObj->anchor, o = pictObj->corner;
  Coord p;
  switch (corner) {
    case 1: p = {o.x, a.y}; break;
    case 2: p = o; break;
    case 3: p = {a.x, o.y}; break;
    // Corner 0 and every number outside 1 to 3 give the anchor, which neither mirroring nor
    // rotation about it can move.
    default: *out = a; return *out;
  }
  // Mirroring reflects x about the anchor, and corner 3 already has the anchor's x. With the
  // anchor at (2,1) and the opposite corner at (6,4), corner 2 moves to (-2,4). This happens
  // before the rotation, so the reflection runs along the picture's own axis.
  if (pictObj->mirror != 0 && (corner == 1 || corner == 2)) p.x = 2.0 * a.x - p.x;
  if (std::fabs(pictObj->angle) > 0.0001) {
    RotCoordAround(&a, &p, &p, std::sin(pictObj->angle), std::cos(pictObj->angle));
  }
  *out = p;
  return p;
}

Coord GetPictObjCorner(int32_t pictObjInd, int16_t corner, Coord* out) {
  PictObj rec;
  std::memcpy(&rec, GetPictObjRec(pictObjInd), sizeof rec);
  return CalcPictObjCorner(&rec, corner, out);
}

void GetPictObjCorners(const PictObj* pictObj, Coord corners[4]) {
  for (int16_t i = 0; i < 4; ++i) CalcPictObjCorner(pictObj, i, &corners[i]);
}

void GetAngDimLegs(const AngDim* angDim, Coord* leg1Out, Coord* leg2Out) {
  const Coord v = angDim->vertex, l1 = angDim->leg1End, l2 = angDim->leg2End;
  // The arc runs counter-clockwise from the first point returned to the second over the measured
  // angle: the smaller turn when belowPi is set, the reflex one otherwise.
  const bool ccw = CrossVect({l1.x - v.x, l1.y - v.y}, {l2.x - v.x, l2.y - v.y}) > 0.0;
  // With the vertex at (0,0) and legs at (1,0) and (0,1) the stored order turns counter-clockwise
  // by 90 degrees: it is kept when belowPi is set and exchanged for the 270 degree arc otherwise.
  // Legs on one line have a cross product of 0 and count as not counter-clockwise.
  const bool stored = ccw == (angDim->belowPi != 0);
  *leg1Out = stored ? l1 : l2;
  *leg2Out = stored ? l2 : l1;
}

// Places both ends at the same distance along the normal, measured from the first point, even if
// the last point is offset. With a normal of (0,1), the first point at (0,0), the last at (5,1)
// and a depth of 3, k is 2 and the line runs from (0,3) to (5,3).
void CalcCutPlaneDepthLine(const CutPlane* cutPlane, Coord* beg, Coord* end) {
  const Coord n = CutPlaneNormal(cutPlane);
  const Coord p1 = cutPlane->pts[0], last = CutPlaneLast(cutPlane);
  const double depth = cutPlane->depth;
  *beg = {p1.x + depth * n.x, p1.y + depth * n.y};
  // The foot of the last point on the depth line.
  const double k = depth - DotVect({last.x - p1.x, last.y - p1.y}, n);
  *end = {last.x + k * n.x, last.y + k * n.y};
}

void NormCutPlaneDepth(CutPlane* cutPlane) {
  const Coord n = CutPlaneNormal(cutPlane);
  const Coord p1 = cutPlane->pts[0];
  const int32_t count = std::clamp<int32_t>(cutPlane->pointCount, 1, 10);
  // Both limits start at 0, the offset of the first point itself. If another point lies at 2, a
  // depth of 1 is raised to 2.1; if one lies at -2, a depth of -1 becomes -2.1.
  double lo = 0.0, hi = 0.0;
  for (int32_t i = 1; i < count; ++i) {
    const double d = DotVect({cutPlane->pts[i].x - p1.x, cutPlane->pts[i].y - p1.y}, n);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  // The depth line stays at least 0.1 beyond every point of the marker, on its own side.
  if (cutPlane->depth <= -0.0001) cutPlane->depth = std::min(cutPlane->depth, lo - 0.1);
  else cutPlane->depth = std::max(cutPlane->depth, hi + 0.1);
  // Changing the sign together with the side byte leaves the depth line where it is, because
  // CutPlaneNormal reverses with that byte. The depth therefore ends up positive, and the stored
  // side carries the direction.
  if (cutPlane->depth < 0.0) {
    cutPlane->depth = -cutPlane->depth;
    const uint8_t side = ef::Read<uint8_t>(cutPlane, ef::kCutPlaneSide);
    ef::Write<uint8_t>(cutPlane, ef::kCutPlaneSide, side == 0 ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Cameras and animation frames

CamAnimSettings& CamAnim() { return gAnim; }

// The pathFrames handle is dropped from the settings, not disposed; ownership stays with the code
// that set it.
void ResetCamAnim() { gAnim = CamAnimSettings{0, 0, 0, kDefaultTension, nullptr}; }

int32_t GetCurCamSet() { return PlanStoryInfo().curCamSet; }

// For kind 10 only the direction to the target matters, so the point lies at a distance that
// follows the window scale. Other kinds use the target's own plan position.
Coord CalcCamDirCoord(Coord* out, const Camera* camera) {
  const Coord pos = Plan(camera->pos), target = Plan(camera->target);
  if (camera->kind != 10) {
    *out = target;
    return target;
  }
  const double dist = 30.0 * WinScaleX();
  return PolarVect(out, pos, CalcAng(&pos, &target), dist);
}

// The symbol angle is stored in degrees and needs converting, unlike the line angle in
// CalcCamLineEnds, which is already in radians.
Coord CalcCamAngleCoord(Coord* out, const Camera* camera) {
  const Coord from = camera->kind == 10 ? Plan(camera->pos) : Plan(camera->target);
  const double ang = ef::Read<double>(camera, ef::kCameraSymbolAngle) * kPi / 180.0;
  return PolarVect(out, from, ang, 100.0 * 0.4 * WinScaleX());
}

void CalcCamLineEnds(const Camera* camera, Coord* beg, Coord* end, bool full) {
  // With a tension of 50, a position of (1,0), an angle of 0 and a length of 4 ahead, the end is
  // at (3,0); with full set it is at (5,0).
  const double k = full ? 1.0 : (gAnim.camLinePercent == 0 ? 100 : gAnim.camLinePercent) * 0.01;
  const double a = ef::Read<double>(camera, ef::kCameraLineAngle);
  const double len1 = ef::Read<double>(camera, ef::kCameraLineLength1);
  const double len2 = ef::Read<double>(camera, ef::kCameraLineLength2);
  const Coord pos = Plan(camera->pos), dir{std::cos(a), std::sin(a)};
  *beg = {pos.x - k * len1 * dir.x, pos.y - k * len1 * dir.y};
  *end = {pos.x + k * len2 * dir.x, pos.y + k * len2 * dir.y};
}

CameraViewValues ReadCameraViewValues(const Camera* camera) {
  auto read = [camera](int at) {
    const double v = ef::Read<double>(camera, at);
    // Infinite or not-a-number values in the record become 0, so they do not spread into the view.
    return std::isfinite(v) ? v : 0.0;
  };
  return CameraViewValues{read(ef::kCameraSymbolAngle), read(ef::kCameraSunAltitude), read(ef::kCameraViewAngle),
                          read(ef::kCameraRollAngle)};
}

// Walks back over the previous links and counts the camera itself as 1. The walk ends at a link of
// 0 or less, the form in which a first camera may hold its negated last camera. In a chain 3, 5, 2
// camera 2 gets position 3. The bound on n ends a loop.
int32_t CountCamChain(int32_t camInd) {
  const int32_t count = CameraCount();
  if (camInd < 1) return 0;
  int32_t n = 1;
  int32_t prev = camInd <= count ? CameraRec(camInd)->prevCam : 0;
  while (prev >= 1 && prev <= count && n <= count) {
    ++n;
    prev = CameraRec(prev)->prevCam;
  }
  return n;
}

int32_t CountSetChainCameras() { return static_cast<int32_t>(SetCameras().size()); }

int32_t GetNthCamInSet(int32_t n) {
  if (n < 1) return 0;
  const std::vector<int32_t> cams = SetCameras();
  return n <= static_cast<int32_t>(cams.size()) ? cams[static_cast<size_t>(n - 1)] : 0;
}

bool IsCamInRange(int32_t camInd) {
  const CamSet* set = CurCamSetRec();
  if (set == nullptr) return false;
  if (set->kind == 10 || set->kind == 11) return true;
  if (gAnim.rangeOnly == 0) return false;
  const int32_t first = ef::Read<int32_t>(set, ef::kCamSetFirstLimit);
  const int32_t last = ef::Read<int32_t>(set, ef::kCamSetLastLimit);
  // The limits apply to this 1-based position and include both ends: with 2 and 4, positions 2, 3
  // and 4 are in range.
  const int32_t pos = CountCamChain(camInd);
  if (first != 0 && pos < first) return false;
  if (last != 0 && pos > last) return false;
  return true;
}

// Converts a frame number that counts held frames into one that counts each camera once. With
// holds of 2 and 0 and inBetween 3, frames 1 to 3 give 1, frames 4 and 5 give 2 and 3, and frame 6
// gives 4. Frame 7 gives -1 on an open path and 5 on a closed one. Without a set or below frame 1
// the result is 0.
int32_t GetCamOfFrame(int32_t frameNo) {
  if (frameNo < 1 || CurCamSetRec() == nullptr) return 0;
  const std::vector<int32_t> cams = SetCameras();
  // inBetween counts the steps from one camera to the next, so one frame fewer lies between them;
  // 0 and 1 both leave none.
  const int64_t gap = std::max<int64_t>(0, int64_t{gAnim.inBetween} - 1);
  int64_t in = 0, out = 0;  // frames used so far of the input and of the result numbering
  for (size_t i = 0; i < cams.size(); ++i) {
    const int64_t held = int64_t{HoldFrames(cams[i])} + 1;
    if (frameNo <= in + held) return static_cast<int32_t>(out + 1);
    in += held;
    out += 1;
    // Only a closed path has frames after its last camera, leading back to the first.
    if (i + 1 == cams.size() && gAnim.pathClosed == 0) break;
    if (frameNo <= in + gap) return static_cast<int32_t>(out + (frameNo - in));
    in += gap;
    out += gap;
  }
  return -1;
}

int32_t SumCamExtraFrames(int32_t n) {
  if (n < 1) return 0;
  const std::vector<int32_t> cams = SetCameras();
  // Summed in 64 bits and cut off at the largest int32, so large hold counts cannot wrap to a
  // negative number.
  int64_t sum = 0;
  for (size_t i = 0; i < cams.size() && static_cast<int32_t>(i) < n; ++i) sum += HoldFrames(cams[i]);
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

int32_t GetSetLastCamLink() {
  const CamSet* set = CurCamSetRec();
  if (set == nullptr || set->firstCam < 1 || set->firstCam > CameraCount()) return 0;
  const int32_t prev = CameraRec(set->firstCam)->prevCam;
  // The first camera's previous link holds the last camera negated: -7 gives 7. A positive link
  // gives 0, and INT32_MIN is excluded because its negation does not fit.
  return prev <= 0 && prev != INT32_MIN ? -prev : 0;
}

void GetAnimFrameRange(int32_t* firstOut, int32_t* lastOut, int32_t* totalOut, int32_t* setFirstOut,
                       int32_t* setLastOut, int32_t* lastCamOut) {
  const CamSet* set = CurCamSetRec();
  int32_t setFirst = set != nullptr ? ef::Read<int32_t>(set, ef::kCamSetFirstLimit) : 0;
  int32_t setLast = set != nullptr ? ef::Read<int32_t>(set, ef::kCamSetLastLimit) : 0;
  const int32_t lastCam = GetSetLastCamLink();
  // One path frame takes 80 bytes in the handle; no handle means no frames.
  const int32_t pathFrames = gAnim.pathFrames == nullptr ? 0 : GetHdlSize(gAnim.pathFrames) / 80;
  const int64_t total = int64_t{pathFrames} + SumCamExtraFrames(1000);
  const int64_t d = gAnim.inBetween;
  int64_t first, last;
  // Both limits must be set; a single one is ignored and the whole path is used. With inBetween
  // 10, limits 2 and 4 and a hold of 2 on camera 1 alone, the range is 13 to 33. The last frame
  // includes the hold of the last camera, while the first is where its camera begins.
  if (setFirst != 0 && setLast != 0) {
    first = int64_t{SumCamExtraFrames(setFirst - 1)} + d * (int64_t{setFirst} - 1) + 1;
    last = int64_t{SumCamExtraFrames(setLast)} + d * (int64_t{setLast} - 1) + 1;
  } else {
    first = total == 0 ? 0 : 1;
    last = total;
    setLast = lastCam;
    setFirst = lastCam == 0 ? 0 : 1;
  }
  int64_t tot = total;
  // Without a computed path the three frame results are 0, even if cameras have holds; the set
  // limits are still reported.
  if (pathFrames == 0) first = last = tot = 0;
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  if (firstOut != nullptr) *firstOut = clamp32(first);
  if (lastOut != nullptr) *lastOut = clamp32(last);
  if (totalOut != nullptr) *totalOut = clamp32(tot);
  if (setFirstOut != nullptr) *setFirstOut = setFirst;
  if (setLastOut != nullptr) *setLastOut = setLast;
  if (lastCamOut != nullptr) *lastCamOut = lastCam;
}

// ---------------------------------------------------------------------------------------------
// Element reference points

namespace {

// The hotspot n of the element's symbol (collected, not drawn); the first hotspot when n is not one
// of them; x = 1100000000 when the symbol has none.
void SymbolHotspot(Coord* out, int16_t libKind, int32_t ind, int32_t wallInd, int32_t n) {
  tb::Handle h = NewHdl(0);
  if (h == nullptr) {
    out->x = kNoRefX;
    return;
  }
  int32_t count = 0;
  GetCoreHooks().collectSymbolHotspots(libKind, ind, wallInd, &count, h);
  // The reported count is cut to what the handle really holds, so that ReadPt stays within the
  // block.
  count = std::min(count, HandleEntries(h));
  if (n >= 1 && n <= count) *out = ReadPt(h, n - 1);
  else if (count >= 1) *out = ReadPt(h, 0);
  else out->x = kNoRefX;
  DisposeHdl(h);
}

void OpeningRefCoord(Coord* out, int16_t kind, int32_t ind, int16_t sub) {
  const int32_t wallInd = GetOpeningWall(ind, kind);
  Wall wall;
  // Works on a copy of the wall, so the calls below do not depend on the record staying at its
  // address.
  std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
  Coord corners[4], reveal[8];
  int16_t count = 0;
  CalcOpeningCorners(ind, &wall, corners, &count, reveal, kind);
  const int32_t winDim = reinterpret_cast<const Wind*>(kind == 2 ? GetWindRec(ind) : GetDoorRec(ind))->winDim;
  if (sub >= 0 && sub <= 3) {
    *out = corners[sub];
  } else if (sub >= 21 && sub <= 26) {
    // Parts 21 to 26 name six of the eight outline points. If the outline begins at corner 0, f is
    // 1 and the indices are 1, 2, 3, 5, 6, 7; otherwise they are 0, 1, 2, 4, 5, 6.
    if (count == 8) {
      const int f = reveal[0].x == corners[0].x && reveal[0].y == corners[0].y ? 1 : 0;
      *out = reveal[(sub <= 23 ? sub - 21 : sub - 20) + f];
    } else {
      // A plain outline has no notch, so the six parts fall back on its corners: parts 21 and 22
      // both give corner 0, and part 23 gives corner 3.
      static const int kCorner[6] = {0, 0, 3, 2, 2, 1};
      *out = corners[kCorner[sub - 21]];
    }
  } else if (sub > 6 && winDim != 0) {
    // Part 8 asks for point 2 of the window dimension. Parts 21 to 26 were handled above and do
    // not get here.
    CalcWinDimCoord(winDim, static_cast<int16_t>(sub - 6), out);
  } else {
    // Parts 4 to 6, negative ones, and parts above 6 of an opening without a dimension use the
    // middle between corners 0 and 1.
    MidCoord(&corners[0], &corners[1], out);
  }
}

}  // namespace

// Fills out according to the item's kind and part. An unlisted kind returns early with both out
// and the resolved flag untouched, so a new kind needs a case that ends in break to be reported as
// resolved.
void GetElemRefCoord(Coord* out, const SelItem* item) {
  const int16_t sub = item->part;
  const int32_t ind = item->index;
  switch (item->kind) {
    case 3:
      GetCoreHooks().wallPolyCorner(ind, sub, out);
      break;
    case 4:
    case 7:
      SymbolHotspot(out, item->kind == 4 ? 2 : 1, ind, GetOpeningWall(ind, item->kind == 4 ? 2 : 1), sub);
      break;
    case 10:
    case 33:
    case 39:
    case 45: {
      const int16_t libKind = item->kind == 10 ? 3 : item->kind == 39 ? 4 : item->kind == 45 ? 5 : 6;
      // A negative part names a hotspot directly, so -3 is hotspot 3; other parts are shifted by
      // 5, so 0 is hotspot 5 and 2 is hotspot 7. Widening before the negation keeps the lowest
      // int16 value from overflowing.
      SymbolHotspot(out, libKind, ind, 0, sub < 0 ? -int32_t{sub} : int32_t{sub} + 5);
      break;
    }
    case 5:
    case 8:
      OpeningRefCoord(out, item->kind == 5 ? 2 : 1, ind, sub);
      break;
    case 52:
      GetColuPoint(ind, sub, out);
      break;
    case 56:
      GetCoreHooks().wall2PolyCorner(ind, sub, out);
      break;
    default:
      return;
  }
  SnapRefResolved() = 1;
}
