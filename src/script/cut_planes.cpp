#include "script/cut_planes.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "base/dyn_arrays.h"
#include "geom/transformations.h"
#include "script/attr_defs.h"
#include "script/cmd_calls.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr double kMinShape = 0.00001;

// The record at 1-based place i of the list. The list's block moves when it grows: a CutRec holds
// only plain values and the two owning pointers of its arrays, which stay valid wherever the bytes go.
m3d::CutRec* RecAt(BodyBuildState* st, int32_t i) {
  return reinterpret_cast<m3d::CutRec*>(*st->cutPlanes.hdl + static_cast<size_t>(i) * kCutRecordSize);
}

// A direction as a plane normal through the run transformation, made unit length; (0, 0, 1) for one
// that vanishes.
Coord3D CutDir(const Transf* tr, Coord3D v) {
  TransfVect3D(tr, &v.x, &v.y, &v.z);
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 1e-10) || !std::isfinite(len)) return Coord3D{0, 0, 1};
  return Coord3D{v.x / len, v.y / len, v.z / len};
}

// The body so far is closed, then a new record that cuts nothing is appended: its place in the list.
// -1 when the flush fails or the list cannot grow.
int32_t PushRecord(BodyBuildState* st) {
  if (FlushBodyNow() != 0) return -1;
  if (st->cutPlanes.hdl == nullptr && InitCutPlaneList(st) != 0) return -1;
  if (st->cutPlanes.elemSize != kCutRecordSize) return -1;
  const int32_t i = NewDynArrItem(&st->cutPlanes);
  if (i < 1) return -1;
  m3d::CutRec* rec = new (RecAt(st, i)) m3d::CutRec();
  rec->kind = m3d::kCutOff;
  return i;
}

// The polygon of CUTPOLY checked, ordered and brought into model coordinates; the host's check of
// the prism. 0, or -1 after a warning.
int16_t PreparePolygon(RunBlock* blk, int32_t* n, Coord3D* points, Coord3D* dir, double a, double b, double c,
                       double d) {
  const HostCallbacks& h = blk->env.callbacks;
  std::vector<double> x, y;
  try {
    x.resize(static_cast<size_t>(*n));
    y.resize(static_cast<size_t>(*n));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t i = 0; i < *n; i++) x[static_cast<size_t>(i)] = points[i].x, y[static_cast<size_t>(i)] = points[i].y;
  int32_t count = *n;
  PolyCheck check;
  uint8_t reversed = 0;
  if (RunPolyCheck(&count, x.data(), y.data(), check, &reversed) != 0) return -1;
  if (count < 0 || count > *n) return -1;
  const bool reverse = dir->z < 0;
  for (int32_t i = 0; i < count; i++) {
    const size_t k = static_cast<size_t>(reverse ? count - 1 - i : i);
    points[i] = Coord3D{x[k], y[k], 0};
  }
  *n = count;
  const Transf* tr = &blk->transf;
  *dir = CutDir(tr, *dir);
  for (int32_t i = 0; i < count; i++) TransfCoord3D(tr, &points[i].x, &points[i].y, &points[i].z);
  if (h.CutWithPlanes != nullptr) {
    int16_t problem = 0;
    if (h.CutWithPlanes(count, points, a, b, c, d, dir, &problem) != 0) {
      ReportQZLWarning(problem >= 1 && problem <= 6 ? static_cast<int16_t>(1125 + problem) : 1132);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int16_t InitCutPlaneList(BodyBuildState* st) {
  return InitDynArr(&st->cutPlanes, 10, kCutRecordSize) == 0 ? 0 : kFail;
}

m3d::CutRec* CutPlaneRecs(BodyBuildState* st) {
  if (st->cutPlanes.count < 1 || st->cutPlanes.hdl == nullptr || st->cutPlanes.elemSize != kCutRecordSize)
    return nullptr;
  return RecAt(st, 1);
}

void FreeCutPlaneList(BodyBuildState* st) {
  if (st->cutPlanes.hdl != nullptr && st->cutPlanes.elemSize == kCutRecordSize) {
    for (int32_t i = 1; i <= st->cutPlanes.count; i++) RecAt(st, i)->~CutRec();
  }
  FreeDynArr(&st->cutPlanes);
}

int16_t PushPlaneCutRec(BodyBuildState* st, int16_t pen, int16_t material, double a, double b, double c, double d) {
  if (st->cutPlanes.hdl == nullptr && InitCutPlaneList(st) != 0) return kFail;
  if (st->cutPlanes.elemSize != kCutRecordSize) return kFail;
  const int32_t i = NewDynArrItem(&st->cutPlanes);
  if (i < 1) return kFail;
  m3d::CutRec* rec = new (RecAt(st, i)) m3d::CutRec();
  m3d::InitCutPlaneRec(rec, a, b, c, d);
  m3d::SetCutRecAttrs(rec, false, pen, material, material);
  return 0;
}

void PopCutRec(BodyBuildState* st) {
  if (CutPlaneRecs(st) == nullptr) return;
  const int32_t last = st->cutPlanes.count;
  RecAt(st, last)->~CutRec();
  DeleteDynArrItem(&st->cutPlanes, last);
}

int16_t CmdCutPlane(int32_t n, Coord3D* points, double a, double b, double c, double d, const Coord3D* direction,
                    double s) {
  return AddScriptCut(n, points, a, b, c, d, direction, s);
}

int16_t PushInertCut() { return PushRecord(&GetRunBlock()->build) < 1 ? -1 : 0; }

int16_t AddScriptCut(int32_t n, Coord3D* points, double a, double b, double c, double d, const Coord3D* direction,
                     double s) {
  RunBlock* blk = GetRunBlock();
  BodyBuildState* st = &blk->build;
  const int32_t place = PushRecord(st);
  if (place < 1) return -1;
  // The plane into model coordinates, as a x + b y + c z = d; a transformation without an inverse
  // leaves the record cutting nothing.
  if (TransfPlaneInv(&blk->transf, &a, &b, &c, &d) != 0) return 0;
  m3d::CutRec work;
  if (n != 0 && direction != nullptr && points != nullptr) {
    Coord3D dir = *direction;
    if (PreparePolygon(blk, &n, points, &dir, a, b, c, d) != 0) return -1;
    if (m3d::InitCutPolyRec(&work, n, a, b, c, d, points, dir) < 0) return -1;
  } else if (std::fabs(s) >= kMinShape) {
    // The slab of CUTSHAPE lies along the script's x axis from its origin.
    const Coord3D dir = CutDir(&blk->transf, Coord3D{1, 0, 0});
    Coord3D origin{0, 0, 0};
    TransfCoord3D(&blk->transf, &origin.x, &origin.y, &origin.z);
    if (s > 0) m3d::InitCutShapeRec(&work, a, b, c, d, dir, origin, s);
    else m3d::InitCutShapeNegRec(&work, a, b, c, d, dir, origin);
  } else {
    m3d::InitCutPlaneRec(&work, a, b, c, d);
  }
  m3d::SetCutPlaneAttrs(&work, 0, blk->pen, ResolveMatRef(&blk->curMaterial), 1);
  *RecAt(st, place) = std::move(work);
  return 0;
}

int16_t CmdCutEnd() {
  BodyBuildState* st = &GetRunBlock()->build;
  if (CutPlaneRecs(st) == nullptr) return 0;
  const int16_t r = FlushBodyNow();
  const int32_t last = st->cutPlanes.count;
  RecAt(st, last)->~CutRec();
  DeleteDynArrItem(&st->cutPlanes, last);
  return r != 0 ? -1 : 0;
}
