#include "views3d/passes/vis_pgons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "M/store/body_build.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_extents.h"
#include "M/store/model_files.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/dyn_arrays.h"
#include "base/user_break.h"
#include "geom/poly_ops.h"
#include "geom/poly_tests.h"
#include "views3d/passes/hline_bands.h"
#include "views3d/passes/hline_pieces.h"
#include "geom/view_projections.h"
#include "views3d/view_methods.h"

namespace hline {

namespace {

constexpr int16_t kVisBreak = -2222;
constexpr int16_t kVisFail = -1111;
constexpr int32_t kVisSplitVerts = 200;
constexpr uint16_t kVisEdgeHidden = 0x0001 | 0x0080;
constexpr uint16_t kVisPgonHidden = 0x0001;
constexpr uint16_t kVisPgonWhollyShadowed = 0x2000;
constexpr uint16_t kVisViewSoftEdges = 0x0010;

const PolyVertex* VisVertexAt(void* ctx, int32_t index) {
  auto* v = static_cast<std::vector<PolyVertex>*>(ctx);
  if (index < 1 || static_cast<size_t>(index) >= v->size()) return nullptr;
  return &(*v)[static_cast<size_t>(index)];
}

PolySource VisSource(VisPgonRec* rec, std::vector<PolyVertex>* verts) { return PolySource{rec, VisVertexAt, verts}; }

// The box (x, y, z) of the record's first contour.
void VisRecBox(VisPgonRec* rec, std::vector<PolyVertex>* verts) { DescBox(rec, VisVertexAt, verts); }

// The plane of the outline (Newell's normal over the first contour), turned towards the viewer.
bool VisRecPlane(VisPgonRec* rec, const std::vector<PolyVertex>& verts) {
  double nx = 0, ny = 0, nz = 0;
  int32_t end = rec->first;
  while (end < rec->last && (verts[static_cast<size_t>(end)].flags & kPolyVertContourEnd) == 0) ++end;
  for (int32_t i = rec->first; i <= end; ++i) {
    const PolyVertex& a = verts[static_cast<size_t>(i)];
    const PolyVertex& b = verts[static_cast<size_t>(i == end ? rec->first : i + 1)];
    nx += (a.y - b.y) * (a.z + b.z);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (a.x - b.x) * (a.y + b.y);
  }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 1e-12) || !std::isfinite(len)) return false;
  double s = 1.0 / len;
  if (nz < 0) s = -s;
  rec->plane[0] = nx * s, rec->plane[1] = ny * s, rec->plane[2] = nz * s;
  const PolyVertex& l = verts[static_cast<size_t>(end)];
  rec->plane[3] = rec->plane[0] * l.x + rec->plane[1] * l.y + rec->plane[2] * l.z;
  return true;
}

// The polygon's group word plus the base word of its body's extension record (the key the sun's
// shadow pass gives the shadow polygons lying on it).
int32_t VisGroupKey(int32_t body, const ModelPgon& pg) {
  if (pg.gpgonId == 0) return 0;
  int32_t base = 0;
  if (const BigArray* exts = m3d::CurArr(m3d::kArrBext); exts != nullptr && body >= 1 && body <= exts->count) {
    ModelBext* ext = nullptr;
    base = m3d::GetCurBext(&ext, body)->gpgon;
  }
  return pg.gpgonId + base;
}

bool BoxesMeet(const VisPgonRec& p, const VisPgonRec& q, double eps) {
  return p.xMin - eps <= q.xMax && q.xMin - eps <= p.xMax && p.yMin - eps <= q.yMax && q.yMin - eps <= p.yMax;
}

bool AreaMeets(const double area[4], const PolyDesc& p) {
  return p.xMin <= area[2] && area[0] <= p.xMax && p.yMin <= area[3] && area[1] <= p.yMax;
}

VisPgonUpdate gLastUpdate;
int32_t gListSerial = 0;

// What the list was made under: the model's bodies there were (without the view-derived ones) and
// the view's projection and image size. Bodies above that count are the ones a later build added;
// the kept bodies project where they did only under the same projection.
struct VisListView {
  bool valid = false;
  int32_t bodies = 0;
  int16_t width = 0, height = 0;
  unsigned char proj[sizeof(ViewProj)] = {};
};
VisListView gListView;

// Whether body i was derived from the model by a view pass (the hidden-line junction body, shadows,
// intersection lines) rather than built from an element. A build drops such bodies and the passes
// make them again after the model's bodies.
bool ViewDerivedBody(int32_t i) {
  ModelBody* bp = nullptr;
  const int16_t t = m3d::ResolvedType(i, *GetBody(&bp, i));
  return t == m3d::kTypeNoBox || t == m3d::kTypeShadow || t == m3d::kTypeShadowLines || t == m3d::kTypeLines;
}

// The number of bodies without the view-derived ones at the end: an incremental build puts its new
// bodies right after that count, where the derived bodies of the last drawing stood.
int32_t ModelProperBodies() {
  int32_t n = GetBodyNum();
  while (n > 0 && ViewDerivedBody(n)) --n;
  return n;
}

void NoteListView(bool valid) {
  gListView = VisListView{};
  gListView.valid = valid && CurViewProj() != nullptr;
  if (!gListView.valid) return;
  gListView.bodies = ModelProperBodies();
  GetView3DImageSize(&gListView.width, &gListView.height);
  std::memcpy(gListView.proj, CurViewProj(), sizeof gListView.proj);
}

bool SameListView() {
  if (!gListView.valid || CurViewProj() == nullptr) return false;
  int16_t w = 0, h = 0;
  GetView3DImageSize(&w, &h);
  return w == gListView.width && h == gListView.height &&
         std::memcmp(gListView.proj, CurViewProj(), sizeof gListView.proj) == 0;
}

// Appends a piece produced by a split (vertices 1..n of the DynArr) as a new record.
int32_t AppendPiece(const VisPgonRec& from, const PolyDesc& desc, const DynArr& pieceVerts,
                    std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts) {
  if (pieceVerts.count < 3) return 0;
  VisPgonRec r = from;
  static_cast<PolyDesc&>(r) = desc;
  r.first = static_cast<int32_t>(verts->size());
  for (int32_t i = 1; i <= pieceVerts.count; ++i) {
    PolyVertex v{};
    std::memcpy(&v, DynArrItemPtr(&pieceVerts, i), sizeof v);
    verts->push_back(v);
  }
  r.last = static_cast<int32_t>(verts->size()) - 1;
  r.flags = static_cast<int16_t>(from.flags & kPolyDescReversed);
  r.prev = r.next = -1;
  r.movedAt = -1;
  r.written = from.shadowKind == kVisAttachedShadow;
  r.shadowFirst = from.shadowFirst < 0 ? -1 : 0;
  r.shadowNext = 0;
  recs->push_back(r);
  VisRecBox(&recs->back(), verts);
  return static_cast<int32_t>(recs->size()) - 1;
}

void Attach(int32_t shadow, int32_t receiver, std::vector<VisPgonRec>* recs) {
  VisPgonRec& r = (*recs)[static_cast<size_t>(receiver)];
  VisPgonRec& s = (*recs)[static_cast<size_t>(shadow)];
  s.shadowNext = r.shadowFirst > 0 ? r.shadowFirst : 0;
  r.shadowFirst = shadow;
}

// The shadow chain of a polygon cut by the plane goes with its pieces: each shadow is cut by the same
// plane, a shadow wholly on one side goes to that side's piece.
void CarryShadows(int32_t first, const double plane[4], int32_t below, int32_t above, std::vector<VisPgonRec>* recs,
                  std::vector<PolyVertex>* verts) {
  std::vector<int32_t> chain;
  for (int32_t s = first; s > 0 && chain.size() < recs->size(); s = (*recs)[static_cast<size_t>(s)].shadowNext) {
    chain.push_back(s);
  }
  for (const int32_t s : chain) {
    VisPgonRec rec = (*recs)[static_cast<size_t>(s)];
    DynArr lo{}, hi{};
    InitDynArr(&lo, 50, sizeof(PolyVertex));
    InitDynArr(&hi, 50, sizeof(PolyVertex));
    PolyDesc loDesc{}, hiDesc{};
    int16_t code = 0;
    const int16_t rc = SplitPolyByPlane(VisSource(&rec, verts), plane[0], plane[1], plane[2], plane[3], &loDesc, &lo,
                                        &hiDesc, &hi, &code);
    if (rc == 0 && code == 4) {
      const int32_t a = lo.count >= 3 ? AppendPiece(rec, loDesc, lo, recs, verts) : 0;
      const int32_t b = hi.count >= 3 ? AppendPiece(rec, hiDesc, hi, recs, verts) : 0;
      if (a > 0) Attach(a, below, recs);
      if (b > 0) Attach(b, above, recs);
    } else if (rc == 0) {
      (*recs)[static_cast<size_t>(s)].shadowNext = 0;
      Attach(s, code == 1 ? above : below, recs);
    }
    FreeDynArr(&lo);
    FreeDynArr(&hi);
  }
}

// Cuts record index by the plane into its pieces (appended); *below and *above the new records (0
// none). false when the plane does not cut it (or the split failed).
bool SplitPgonByPlane(int32_t index, const double plane[4], std::vector<VisPgonRec>* recs,
                      std::vector<PolyVertex>* verts, int32_t* below, int32_t* above) {
  *below = *above = 0;
  DynArr lo{}, hi{};
  InitDynArr(&lo, 50, sizeof(PolyVertex));
  InitDynArr(&hi, 50, sizeof(PolyVertex));
  VisPgonRec rec = (*recs)[static_cast<size_t>(index)];
  PolyDesc loDesc{}, hiDesc{};
  int16_t code = 0;
  const int16_t rc = SplitPolyByPlane(VisSource(&rec, verts), plane[0], plane[1], plane[2], plane[3], &loDesc, &lo,
                                      &hiDesc, &hi, &code);
  bool cut = false;
  if (rc == 0 && code == 4 && lo.count >= 3 && hi.count >= 3) {
    *below = AppendPiece(rec, loDesc, lo, recs, verts);
    *above = AppendPiece(rec, hiDesc, hi, recs, verts);
    cut = *below > 0 && *above > 0;
  }
  FreeDynArr(&lo);
  FreeDynArr(&hi);
  if (cut) CarryShadows(rec.shadowFirst, plane, *below, *above, recs, verts);
  return cut;
}

// ---- Screen polygons ----
//
// Large front faces of walls and slabs that hide whole bodies: a body or polygon lying wholly inside
// one of them, behind it, is left out before it is collected. They live for one pass.

constexpr int16_t kScreenWallType = 3100;
constexpr int16_t kScreenSlabTypes[3] = {5413, 5423, 5456};
constexpr uint16_t kScreenFacePgon = 0x0100;
constexpr uint16_t kScreenLastHole = 0x0020;
constexpr uint16_t kScreenPartHole = 0x0010;
constexpr int32_t kScreenMaxEdges = 20;
constexpr double kScreenShare = 0.2;

struct ScreenPgon {
  VisPgonRec rec;
  double key;
  bool out;
};

struct ScreenState {
  std::vector<ScreenPgon> pgons;
  std::vector<PolyVertex> verts = std::vector<PolyVertex>(1);
};
ScreenState gScreens;

int16_t ScreenBodyType(int32_t body, const ModelBody& b) {
  if (b.type != m3d::kTypeInBext) return b.type;
  ModelBext* ext = nullptr;
  m3d::GetCurBext(&ext, body);
  return ext != nullptr ? ext->realType : b.type;
}

bool IsScreenSlabType(int16_t type) {
  return std::find(std::begin(kScreenSlabTypes), std::end(kScreenSlabTypes), type) != std::end(kScreenSlabTypes);
}

bool BoxMeetsArea(const float box[6], const double* area) {
  return area == nullptr || (box[0] <= area[2] && area[0] <= box[3] && box[1] <= area[3] && area[1] <= box[4]);
}

// Whether the screen polygon's x-y box holds the polygon's.
bool ScreenBoxHolds(const VisPgonRec& s, const PolyDesc& p) {
  return s.xMin <= p.xMin && s.yMin <= p.yMin && s.xMax >= p.xMax && s.yMax >= p.yMax;
}

// The screen polygons before limit (all: -1) that hide the polygon: one in front of it (its zMin at
// least the polygon's zMax) whose box holds the polygon's, the polygon not across the screen's plane
// and its outline inside the screen's. A screen polygon of the polygon's group key sets *partly
// only; the polygon's own body's are passed over.
bool ScreenHides(const PolySource& pgon, int32_t body, int32_t groupKey, int32_t limit, bool* partly) {
  const PolyDesc& p = *pgon.desc;
  const int32_t n = limit < 0 ? static_cast<int32_t>(gScreens.pgons.size()) : limit;
  for (int32_t i = 0; i < n; ++i) {
    ScreenPgon& s = gScreens.pgons[static_cast<size_t>(i)];
    if (s.out) continue;
    if (groupKey != 0 && s.rec.groupKey == groupKey) {
      if (partly != nullptr) *partly = true;
      continue;
    }
    if (s.rec.body == body) continue;
    if (s.rec.zMin < p.zMax || !ScreenBoxHolds(s.rec, p)) continue;
    const int16_t side = PolyPlaneSide(pgon, s.rec.plane[0], s.rec.plane[1], s.rec.plane[2], s.rec.plane[3]);
    if (side == 1 || side == 4) continue;
    int16_t relation = kPolyRelApart;
    if (PolyRelation(VisSource(&s.rec, &gScreens.verts), pgon, &relation) != 0) continue;
    if (relation == kPolyRelBInA || relation == kPolyRelSame) return true;
  }
  return false;
}

// The mean x-y box area of the wall and slab bodies: the screens' threshold is a share of it.
double ScreenThreshold() {
  double sum = 0;
  int32_t n = 0;
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, body);
    const int16_t type = ScreenBodyType(body, b);
    if (type != kScreenWallType && !IsScreenSlabType(type)) continue;
    m3d::UBodyRec* up = nullptr;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
    if ((u.status & m3d::kUBodyNoView) != 0) continue;
    sum += (static_cast<double>(u.box[3]) - u.box[0]) * (static_cast<double>(u.box[4]) - u.box[1]);
    ++n;
  }
  return n > 0 ? kScreenShare * sum / n : 0;
}

// The body's screen polygon, when it has one: its first face polygon (status 0x100) seen from the
// front, in front of the model's back fifth, large enough after its holes.
void AddBodyScreen(int32_t body, const ModelBody& b, const double* area, double threshold, const double zRange[2]) {
  const bool solid = (b.status & 0x0001) != 0;
  for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
    ModelPgon* pp = nullptr;
    const ModelPgon pg = *GetCurPgon(&pp, p);
    if ((pg.status & kScreenFacePgon) == 0) continue;
    const int16_t material = pg.iumat != 0 ? pg.iumat : b.iumat;
    if ((pg.status & kVisPgonHidden) != 0 || m3d::GetMatClass(material) > 0 ||
        pg.pedgLast - pg.pedgFirst + 1 > kScreenMaxEdges) {
      return;
    }
    std::vector<VisPgonRec> one(1);
    const size_t mark = gScreens.verts.size();
    if (!BuildPgonDesc(body, p, solid, &one, &gScreens.verts)) return;
    VisPgonRec& r = one.back();
    if (area != nullptr && (r.xMin > area[2] || area[0] > r.xMax || r.yMin > area[3] || area[1] > r.yMax)) {
      gScreens.verts.resize(mark);
      return;
    }
    const double depth = zRange[1] > zRange[0] ? ((r.zMin + r.zMax) / 2 - zRange[0]) / (zRange[1] - zRange[0]) : 1;
    double holes = 0;
    double a = std::fabs(PolyArea(VisSource(&r, &gScreens.verts), &holes)) / 2;
    if ((pg.status & kScreenLastHole) != 0) {
      // The last contour's area.
      int32_t start = r.last;
      while (start > r.first && (gScreens.verts[static_cast<size_t>(start)].flags & kPolyVertHoleStart) == 0) --start;
      if (start > r.first) {
        double s = 0;
        for (int32_t i = start; i <= r.last; ++i) {
          const PolyVertex& u = gScreens.verts[static_cast<size_t>(i)];
          const PolyVertex& v = gScreens.verts[static_cast<size_t>(i == r.last ? start : i + 1)];
          s += u.x * v.y - v.x * u.y;
        }
        a -= std::fabs(s) / 2;
      }
    } else if ((pg.status & kScreenPartHole) != 0) {
      a *= 0.9;
    }
    if (!(depth > kScreenShare) || a < threshold) {
      gScreens.verts.resize(mark);
      return;
    }
    gScreens.pgons.push_back(ScreenPgon{r, a * depth * depth, false});
    return;
  }
}

// ---- The depth list ----

struct VisList {
  std::vector<VisPgonRec>* recs;
  int32_t head = -1;
  VisPgonRec& R(int32_t i) const { return (*recs)[static_cast<size_t>(i)]; }
};

// Takes record i out of the depth list.
void UnlinkPgon(VisList* list, int32_t i) {
  VisPgonRec& r = list->R(i);
  if (r.prev != -1) list->R(r.prev).next = r.next;
  else list->head = r.next;
  if (r.next != -1) list->R(r.next).prev = r.prev;
  r.prev = r.next = -1;
}

// Links record i in front of record at (-1: at the end).
void LinkPgonBefore(VisList* list, int32_t i, int32_t at) {
  VisPgonRec& r = list->R(i);
  r.next = at;
  r.prev = at != -1 ? list->R(at).prev : -1;
  if (at != -1) list->R(at).prev = i;
  if (r.prev != -1) list->R(r.prev).next = i;
  else list->head = i;
}

// Puts record i in front of the first polygon whose zMin is larger (after those of equal zMin).
void InsertPgonByDepth(VisList* list, int32_t i) {
  int32_t at = list->head, last = -1;
  while (at != -1 && list->R(at).zMin <= list->R(i).zMin) last = at, at = list->R(at).next;
  if (at != -1) {
    LinkPgonBefore(list, i, at);
    return;
  }
  VisPgonRec& r = list->R(i);
  r.prev = last;
  r.next = -1;
  if (last != -1) list->R(last).next = i;
  else list->head = i;
}

// Links the records not yet written into the depth list, ascending by zMin (the farthest first; equal
// zMin keep their record order). False when there is none.
bool SortDepthList(VisList* list) {
  std::vector<int32_t> order;
  for (int32_t i = 1; i < static_cast<int32_t>(list->recs->size()); ++i) {
    if (!list->R(i).written) order.push_back(i);
  }
  list->head = -1;
  if (order.empty()) return false;
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return list->R(a).zMin < list->R(b).zMin; });
  for (size_t k = 0; k < order.size(); ++k) {
    VisPgonRec& r = list->R(order[k]);
    r.prev = k > 0 ? order[k - 1] : -1;
    r.next = k + 1 < order.size() ? order[k + 1] : -1;
  }
  list->head = order.front();
  return true;
}

// The pieces of a cut record take its place: the record leaves the list for good, each piece goes
// in by its own zMin.
void RelinkSplit(VisList* list, int32_t cut, int32_t below, int32_t above) {
  UnlinkPgon(list, cut);
  list->R(cut).written = true;
  InsertPgonByDepth(list, below);
  InsertPgonByDepth(list, above);
}

// ---- Output ----

struct VisOutCtx {
  const VisPgonRec* rec;
  int16_t holeStarts;
  int32_t firstVert;
  bool normalised;
  int32_t written;
};

bool IsShadowPiece(const VisPgonRec& r) { return r.shadowKind != kVisOwnPgon; }

int16_t AddOHPverOut(void* ctx, int32_t* slot, const PolyWorkVertex* v) {
  auto* c = static_cast<VisOutCtx*>(ctx);
  const int32_t at = m3d::AddOHPvers(1);
  if (at < 1) return kVisFail;
  VisVertOut out{};
  out.flags = static_cast<int16_t>(v->flags & 0xf);
  out.pen = v->spare;
  out.x = v->x;
  out.y = v->y;
  if ((v->flags & kVisVertHoleStart) != 0) ++c->holeStarts;
  m3d::HPverRec* p = nullptr;
  std::memcpy(m3d::GetOHPver(&p, at), &out, sizeof out);
  *slot = at;
  if (c->firstVert == 0) c->firstVert = at;
  return 0;
}

int16_t WriteOHPgon(VisOutCtx* c, int32_t first, int32_t last, const double box[4]) {
  const VisPgonRec& r = *c->rec;
  const int32_t at = m3d::NewOHPgon();
  if (at < 1) return kVisFail;
  VisPgonOut out{};
  // A shadow piece is marked shadowed only; the polygon itself is in shadow when it takes no shadow
  // chain because it lies wholly in shadow.
  if (IsShadowPiece(r)) {
    out.flags = kVisPgonShadowed;
  } else {
    out.flags = kVisPgonOwn;
    if (r.value != 0) out.flags |= kVisPgonShadowed;
    if (r.partly) out.flags |= kVisPgonScreened;
  }
  if (c->normalised) out.flags |= kVisPgonNormalised;
  out.holeStarts = c->holeStarts;
  out.material = r.spare;
  out.normalCode = r.normalCode;
  out.first = first;
  out.last = last;
  out.body = r.body;
  out.pgon = r.pgon;
  std::memcpy(out.box, box, sizeof out.box);
  std::memcpy(out.plane, r.plane, sizeof out.plane);
  m3d::HPgonRec* p = nullptr;
  std::memcpy(m3d::GetOHPgon(&p, at), &out, sizeof out);
  ++c->written;
  c->holeStarts = 0;
  c->firstVert = 0;
  return 0;
}

int16_t AddOHPgonOut(void* ctx, PolyDesc* desc, const PolyDesc*) {
  auto* c = static_cast<VisOutCtx*>(ctx);
  const double box[4] = {desc->xMin, desc->yMin, desc->xMax, desc->yMax};
  return WriteOHPgon(c, desc->first, desc->last, box);
}

int16_t WriteOnePgon(VisPgonRec* rec, std::vector<PolyVertex>* verts) {
  if (rec->last - rec->first + 1 < 3) return 0;
  VisOutCtx c{rec, 0, 0, false, 0};
  const uint16_t method = GetViewMethodFlags();
  const bool normalise =
      (method & kViewOptionSuppressed) == 0 && ((method & kViewOption1) != 0 || (rec->flags & kPolyDescReversed) != 0);
  if (normalise) {
    c.normalised = true;
    const PolySink sink{AddOHPverOut, &c, AddOHPgonOut, &c};
    const int16_t rc = PolyNormalize(VisSource(rec, verts), sink);
    // A broken or crossing outline is left out without failing the pass; memory is a failure.
    return rc == kVisFail || rc == -108 ? kVisFail : 0;
  }
  const int32_t n = rec->last - rec->first + 1;
  const int32_t first = m3d::AddOHPvers(n);
  if (first < 1) return kVisFail;
  for (int32_t i = 0; i < n; ++i) {
    const PolyVertex& v = (*verts)[static_cast<size_t>(rec->first + i)];
    VisVertOut out{};
    out.flags = static_cast<int16_t>(v.flags & 0xf);
    out.pen = v.spare;
    out.x = v.x;
    out.y = v.y;
    if ((v.flags & kVisVertHoleStart) != 0) ++c.holeStarts;
    m3d::HPverRec* p = nullptr;
    std::memcpy(m3d::GetOHPver(&p, first + i), &out, sizeof out);
  }
  const double box[4] = {rec->xMin, rec->yMin, rec->xMax, rec->yMax};
  return WriteOHPgon(&c, first, first + n - 1, box);
}

// The polygon, then the shadow pieces of its chain over it.
int16_t WriteVisPgon(int32_t index, std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts) {
  if (WriteOnePgon(&(*recs)[static_cast<size_t>(index)], verts) != 0) return kVisFail;
  size_t guard = 0;
  for (int32_t s = (*recs)[static_cast<size_t>(index)].shadowFirst; s > 0 && guard++ < recs->size();
       s = (*recs)[static_cast<size_t>(s)].shadowNext) {
    if (WriteOnePgon(&(*recs)[static_cast<size_t>(s)], verts) != 0) return kVisFail;
  }
  return 0;
}

}  // namespace

void SetVisPgonTolerances() {
  double limits[6];
  m3d::GetModelLimits(limits);
  const bool tiny = std::fabs(limits[3] - limits[0]) < 0.01 && std::fabs(limits[4] - limits[1]) < 0.01 &&
                    std::fabs(limits[5] - limits[2]) < 0.01;
  const double eps = tiny ? 0.00001 : 0.0001;
  SetPolyTolerances(eps, eps / 10, eps / 10, 50.0);
  SetPolyRetainFirst(false);
}

bool BuildPgonDesc(int32_t body, int32_t pgon, bool solid, std::vector<VisPgonRec>* recs,
                   std::vector<PolyVertex>* verts) {
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, body);
  m3d::UBodyRec* up = nullptr;
  const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
  if (pgon < b.pgonFirst || pgon > b.pgonLast) return false;
  ModelPgon* pp = nullptr;
  const ModelPgon pg = *GetCurPgon(&pp, pgon);
  if ((pg.status & kVisPgonHidden) != 0 || pg.pedgLast < pg.pedgFirst) return false;
  if (!PgonEdgesInBody(b.pedgFirst, b.pedgLast, pg.pedgFirst, pg.pedgLast)) return false;
  m3d::UPgonRec* vp = nullptr;
  const double viewZ = m3d::GetUPgon(&vp, pgon + u.pgonOffset)->view[2];
  const double eps = PolyEps();
  if (std::fabs(viewZ) < eps || (solid && !(viewZ > eps))) return false;
  const View3DState* view = CurView3DState();
  const bool softShown = view != nullptr && (view->flags & kVisViewSoftEdges) != 0;
  const int32_t nVert = b.vertLast - b.vertFirst + 1, nEdge = b.edgeLast - b.edgeFirst + 1;
  const size_t firstVert = verts->size();
  bool holeNext = false;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
    int32_t* pe = nullptr;
    const int32_t value = *GetCurPedg(&pe, b.pedgFirst + k);
    if (value == 0) {
      if (verts->size() > firstVert) verts->back().flags |= kPolyVertContourEnd;
      holeNext = true;
      continue;
    }
    const int32_t rel = std::abs(value) - 1;
    if (rel >= nEdge) {
      verts->resize(firstVert);
      return false;
    }
    ModelEdge* ep = nullptr;
    const ModelEdge e = *GetCurEdge(&ep, b.edgeFirst + rel);
    const int32_t start = value > 0 ? e.v1 : e.v2;
    if (start < 0 || start >= nVert) {
      verts->resize(firstVert);
      return false;
    }
    m3d::UVertRec* uv = nullptr;
    const m3d::UVertRec p = *m3d::GetUVert(&uv, b.vertFirst + start + u.vertOffset);
    int16_t* w = nullptr;
    const bool soft = (*m3d::GetUEdge(&w, b.edgeFirst + rel + u.edgeOffset) & m3d::kUEdgeSoftHidden) != 0;
    PolyVertex v{};
    v.flags = holeNext ? kPolyVertHoleStart : 0;
    if ((e.status & kVisEdgeHidden) != 0 || (soft && !softShown)) v.flags |= kVisVertHiddenEdge;
    v.spare = e.color;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.invLen = -1.0;
    holeNext = false;
    verts->push_back(v);
  }
  if (verts->size() - firstVert < 3) {
    verts->resize(firstVert);
    return false;
  }
  verts->back().flags |= kPolyVertContourEnd;
  VisPgonRec r{};
  r.first = static_cast<int32_t>(firstVert);
  r.last = static_cast<int32_t>(verts->size()) - 1;
  r.spare = pg.iumat != 0 ? pg.iumat : b.iumat;
  r.value = (pg.status & kVisPgonWhollyShadowed) != 0 ? 1 : 0;
  r.flags = viewZ < 0 ? kPolyDescReversed : 0;
  r.body = body;
  r.pgon = pgon;
  r.groupKey = VisGroupKey(body, pg);
  r.normalCode = static_cast<int16_t>(GetPgonNormalCode(solid, b.vectFirst, pg.ivect));
  r.prev = r.next = -1;
  r.movedAt = -1;
  r.written = false;
  r.shadowFirst = r.value != 0 ? -1 : 0;
  r.shadowNext = 0;
  r.shadowKind = kVisOwnPgon;
  if (!VisRecPlane(&r, *verts)) {
    verts->resize(firstVert);
    return false;
  }
  recs->push_back(r);
  r.source = static_cast<int32_t>(recs->size()) - 1;
  recs->back().source = r.source;
  VisRecBox(&recs->back(), verts);
  return true;
}

int16_t SplitLargePgon(int32_t index, std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts) {
  std::vector<int32_t> todo{index};
  while (!todo.empty()) {
    const int32_t i = todo.back();
    todo.pop_back();
    VisPgonRec r = (*recs)[static_cast<size_t>(i)];
    if (r.last - r.first + 1 < kVisSplitVerts) continue;
    // Across the longer side of the box, then, when that leaves one side empty, through the mean of
    // the vertices the other way.
    const bool wide = r.xMax - r.xMin >= r.yMax - r.yMin;
    double mx = 0, my = 0;
    for (int32_t k = r.first; k <= r.last; ++k) {
      mx += (*verts)[static_cast<size_t>(k)].x;
      my += (*verts)[static_cast<size_t>(k)].y;
    }
    mx /= r.last - r.first + 1;
    my /= r.last - r.first + 1;
    const double planes[2][4] = {
        {wide ? 1.0 : 0.0, wide ? 0.0 : 1.0, 0.0, wide ? (r.xMin + r.xMax) / 2 : (r.yMin + r.yMax) / 2},
        {wide ? 0.0 : 1.0, wide ? 1.0 : 0.0, 0.0, wide ? my : mx}};
    bool cut = false;
    for (const auto& plane : planes) {
      int32_t lo = 0, hi = 0;
      if (!SplitPgonByPlane(i, plane, recs, verts, &lo, &hi)) continue;
      (*recs)[static_cast<size_t>(i)].written = true;
      todo.push_back(lo);
      todo.push_back(hi);
      cut = true;
      break;
    }
    // A polygon that no line splits stays whole.
    (void)cut;
  }
  return 0;
}

void CollectScreenPgons(const double* area) {
  FreeScreenPgons();
  if (m3d::GetLastBody() < 10) return;
  const double threshold = ScreenThreshold();
  if (!(threshold > 0)) return;
  double zRange[2] = {1e300, -1e300};
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    m3d::UBodyRec* up = nullptr;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
    if ((u.status & m3d::kUBodyNoView) != 0) continue;
    zRange[0] = std::min(zRange[0], static_cast<double>(u.box[2]));
    zRange[1] = std::max(zRange[1], static_cast<double>(u.box[5]));
  }
  double mz[2] = {0, 0}, unused[4];
  m3d::GetModelBox(&unused[0], &unused[1], &unused[2], &unused[3], &mz[0], &mz[1]);
  const double zExtent = mz[1] - mz[0];
  const int16_t tilt = ViewFacing();
  for (int32_t body = 1; body <= GetBodyNum(); ++body) {
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, body);
    const int16_t type = ScreenBodyType(body, b);
    const bool slab = IsScreenSlabType(type);
    if ((type != kScreenWallType && !slab) || (b.status & kBodyOutOfViews) != 0 || IsShadowLineBody(body)) continue;
    if (b.pgonFirst < 1 || b.pgonLast < b.pgonFirst) continue;
    m3d::UBodyRec* up = nullptr;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
    if ((u.status & m3d::kUBodyNoView) != 0 || !BoxMeetsArea(u.box, area)) continue;
    if ((static_cast<double>(u.box[3]) - u.box[0]) * (static_cast<double>(u.box[4]) - u.box[1]) < threshold) continue;
    // A slab hides bodies only from the top or the bottom of the model: seen from above, one lying in
    // the model's lowest fifth is the floor everything stands on.
    if (slab && ((tilt < 1 && b.box[2] - mz[0] < kScreenShare * zExtent) ||
                 (tilt >= 0 && mz[1] - b.box[5] < kScreenShare * zExtent))) {
      continue;
    }
    AddBodyScreen(body, b, area, threshold, zRange);
  }
  std::stable_sort(gScreens.pgons.begin(), gScreens.pgons.end(),
                   [](const ScreenPgon& a, const ScreenPgon& b) { return a.key > b.key; });
  // A screen inside a larger one hides nothing the larger one does not.
  for (size_t i = 1; i < gScreens.pgons.size(); ++i) {
    VisPgonRec r = gScreens.pgons[i].rec;
    if (ScreenHides(VisSource(&r, &gScreens.verts), -1, 0, static_cast<int32_t>(i), nullptr)) {
      gScreens.pgons[i].out = true;
    }
  }
}

int32_t CountScreenPgons() {
  int32_t n = 0;
  for (const ScreenPgon& s : gScreens.pgons) n += s.out ? 0 : 1;
  return n;
}

void FreeScreenPgons() {
  gScreens.pgons.clear();
  gScreens.verts.assign(1, PolyVertex{});
}

bool IsPgonScreened(const VisPgonRec& rec, const std::vector<PolyVertex>& verts, bool* partly) {
  if (gScreens.pgons.empty()) return false;
  VisPgonRec r = rec;
  return ScreenHides(VisSource(&r, const_cast<std::vector<PolyVertex>*>(&verts)), rec.body, rec.groupKey, -1, partly);
}

bool IsBodyScreened(int32_t body) {
  if (gScreens.pgons.empty()) return false;
  m3d::UBodyRec* up = nullptr;
  const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
  if ((u.status & m3d::kUBodyNoView) != 0) return false;
  // The square of the body's x-y box at its front.
  std::vector<PolyVertex> square(5);
  const double xs[4] = {u.box[0], u.box[3], u.box[3], u.box[0]}, ys[4] = {u.box[1], u.box[1], u.box[4], u.box[4]};
  for (int k = 0; k < 4; ++k) {
    PolyVertex& v = square[static_cast<size_t>(k + 1)];
    v.x = xs[k], v.y = ys[k], v.z = u.box[5];
    v.invLen = -1.0;
  }
  square[4].flags = kPolyVertContourEnd;
  VisPgonRec r{};
  r.first = 1, r.last = 4;
  r.body = body;
  DescBox(&r, VisVertexAt, &square);
  return ScreenHides(VisSource(&r, &square), body, 0, -1, nullptr);
}

int16_t CollectVisPgons(bool withShadows, std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts,
                        const double* area) {
  const int32_t n = GetBodyNum();
  uint8_t block[32];
  GetEnvBlock32(block);
  const bool onPlane = block[1] == 1;
  // The collected polygons by group key (the first of each): where a shadow on the model lies.
  std::unordered_map<int32_t, int32_t> receivers;
  for (int32_t body = 1; body <= n; ++body) {
    if (CheckInterrupt(false)) return kVisBreak;
    LongOpSetValue(body / 5);
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, body);
    if ((b.status & kBodyOutOfViews) != 0) continue;
    if (b.pgonFirst < 1 || b.pgonLast < b.pgonFirst) continue;
    if (IsShadowLineBody(body) && !withShadows) continue;
    m3d::UBodyRec* up = nullptr;
    const m3d::UBodyRec ub = *m3d::GetUBody(&up, body);
    if ((ub.status & m3d::kUBodyNoView) != 0) continue;
    if (area != nullptr && !BoxMeetsArea(ub.box, area)) continue;
    const bool shadow = IsShadowLineBody(body);
    if (!shadow && IsBodyScreened(body)) continue;
    const bool solid = (b.status & 0x0001) != 0;
    for (int32_t p = b.pgonFirst; p <= b.pgonLast; ++p) {
      const size_t mark = verts->size();
      if (!BuildPgonDesc(body, p, solid, recs, verts)) continue;
      const int32_t index = static_cast<int32_t>(recs->size()) - 1;
      VisPgonRec& r = recs->back();
      if (shadow) {
        r.shadowFirst = -1;
        if (onPlane) {
          r.shadowKind = kVisPlaneShadow;
          continue;
        }
        // On the model: over the polygon it lies on, or not at all.
        const auto at = receivers.find(r.groupKey);
        if (r.groupKey == 0 || at == receivers.end() || (*recs)[static_cast<size_t>(at->second)].shadowFirst < 0) {
          recs->pop_back();
          verts->resize(mark);
          continue;
        }
        r.shadowKind = kVisAttachedShadow;
        r.written = true;
        Attach(index, at->second, recs);
        continue;
      }
      if (area != nullptr && !AreaMeets(area, r)) {
        recs->pop_back();
        verts->resize(mark);
        continue;
      }
      bool partly = false;
      if (IsPgonScreened(r, *verts, &partly)) {
        recs->pop_back();
        verts->resize(mark);
        continue;
      }
      r.partly = partly;
      if (r.groupKey != 0) receivers.emplace(r.groupKey, index);
      // Every polygon collected for an area is cut to it: outside it the kept records stay right.
      if (area != nullptr && ClipPgonToBox(index, area, recs, verts) < 0) return kVisFail;
    }
  }
  const int32_t collected = static_cast<int32_t>(recs->size()) - 1;
  for (int32_t i = 1; i <= collected; ++i) {
    const VisPgonRec& r = (*recs)[static_cast<size_t>(i)];
    if (r.shadowKind == kVisAttachedShadow || r.written) continue;
    if (SplitLargePgon(i, recs, verts) != 0) return kVisFail;
  }
  return 0;
}

int16_t OrderVisPgons(std::vector<VisPgonRec>* recs, std::vector<PolyVertex>* verts) {
  VisList list{recs};
  if (!SortDepthList(&list)) return 0;
  std::vector<int32_t> cuts(recs->size(), 0);
  const double eps = PolyEps();
  int32_t outCount = 0, polled = 0;
  while (list.head != -1) {
    int32_t p = list.head;
    bool drop = false, restart = false;
    for (int32_t q = list.R(p).next; q != -1 && list.R(q).zMin < list.R(p).zMax;) {
      VisPgonRec& P = list.R(p);
      VisPgonRec& Q = list.R(q);
      const int32_t nextQ = Q.next;
      if (Q.written || (P.groupKey != 0 && Q.groupKey == P.groupKey) || !BoxesMeet(P, Q, eps)) {
        q = nextQ;
        continue;
      }
      const int16_t h = PolyPlaneSide(VisSource(&P, verts), Q.plane[0], Q.plane[1], Q.plane[2], Q.plane[3]);
      if (h == 2 || h == 3) {
        q = nextQ;
        continue;
      }
      const int16_t l = PolyPlaneSide(VisSource(&Q, verts), P.plane[0], P.plane[1], P.plane[2], P.plane[3]);
      if (l == 1 || l == 3) {
        q = nextQ;
        continue;
      }
      if ((++polled & 0x3f) == 0 && CheckInterrupt(false)) return kVisBreak;
      int16_t relation = kPolyRelApart;
      const int16_t rc = PolyRelation(VisSource(&Q, verts), VisSource(&P, verts), &relation);
      if (rc == 1 || rc == 3) {
        drop = true;
        break;
      }
      if (rc != 0) relation = kPolyRelApart;
      if (relation > kPolyRelSame) {
        q = nextQ;
        continue;
      }
      if (l == 2 || h == 1) {
        // Q lies behind P where they overlap: Q is drawn first, unless it was moved to the head at
        // this output count already (a cycle), which a cut resolves or, failing that, P is left out.
        if (Q.movedAt != outCount) {
          Q.movedAt = outCount;
          UnlinkPgon(&list, q);
          LinkPgonBefore(&list, q, p);
          restart = true;
          break;
        }
        int32_t lo = 0, hi = 0;
        const int32_t cutIndex = h == 4 ? p : (l == 4 ? q : 0);
        const double* plane = cutIndex == p ? Q.plane : P.plane;
        double planeCopy[4];
        if (cutIndex != 0) std::memcpy(planeCopy, plane, sizeof planeCopy);
        const int32_t src = cutIndex != 0 ? list.R(cutIndex).source : 0;
        if (cutIndex != 0 && cuts[static_cast<size_t>(src)] < kMaxVisCuts &&
            SplitPgonByPlane(cutIndex, planeCopy, recs, verts, &lo, &hi)) {
          ++cuts[static_cast<size_t>(src)];
          cuts.resize(recs->size(), 0);
          RelinkSplit(&list, cutIndex, lo, hi);
          restart = true;
          break;
        }
        drop = true;
        break;
      }
      // Both lie across each other's plane: P is cut by Q's plane (or Q by P's).
      const int32_t cutIndex = h == 4 ? p : q;
      double planeCopy[4];
      std::memcpy(planeCopy, cutIndex == p ? Q.plane : P.plane, sizeof planeCopy);
      const int32_t src = list.R(cutIndex).source;
      int32_t lo = 0, hi = 0;
      if (cuts[static_cast<size_t>(src)] >= kMaxVisCuts) {
        if (cutIndex == p) {
          drop = true;
          break;
        }
        q = nextQ;
        continue;
      }
      if (SplitPgonByPlane(cutIndex, planeCopy, recs, verts, &lo, &hi)) {
        ++cuts[static_cast<size_t>(src)];
        cuts.resize(recs->size(), 0);
        RelinkSplit(&list, cutIndex, lo, hi);
        restart = true;
        break;
      }
      q = nextQ;
    }
    if (restart) continue;
    UnlinkPgon(&list, p);
    VisPgonRec& P = list.R(p);
    P.written = true;
    if (!drop && WriteVisPgon(p, recs, verts) != 0) return kVisFail;
    ++outCount;
    LongOpSetValue(GetBodyNum() / 5 + outCount);
  }
  return 0;
}

int32_t ClipPgonToBox(int32_t index, const double area[4], std::vector<VisPgonRec>* recs,
                      std::vector<PolyVertex>* verts) {
  // Each side: the plane, whether the inside is above it, and whether the box reaches past it.
  for (int side = 0; side < 4; ++side) {
    const VisPgonRec& r = (*recs)[static_cast<size_t>(index)];
    const bool vertical = side < 2;
    const double at = area[side == 0 ? 0 : side == 1 ? 2 : side == 2 ? 1 : 3];
    const bool keepAbove = side == 0 || side == 2;
    const double lo = vertical ? r.xMin : r.yMin, hi = vertical ? r.xMax : r.yMax;
    if (keepAbove ? hi < at : lo > at) {
      (*recs)[static_cast<size_t>(index)].written = true;
      return 0;
    }
    if (keepAbove ? lo >= at : hi <= at) continue;
    const double plane[4] = {vertical ? 1.0 : 0.0, vertical ? 0.0 : 1.0, 0.0, at};
    DynArr part{};
    if (InitDynArr(&part, 50, sizeof(PolyVertex)) != 0) return kVisFail;
    PolyDesc desc{};
    int16_t code = 0;
    VisPgonRec copy = r;
    const int16_t rc = keepAbove ? SplitPolyByPlane(VisSource(&copy, verts), plane[0], plane[1], plane[2], plane[3],
                                                    nullptr, nullptr, &desc, &part, &code)
                                 : SplitPolyByPlane(VisSource(&copy, verts), plane[0], plane[1], plane[2], plane[3],
                                                    &desc, &part, nullptr, nullptr, &code);
    if (rc != 0) {
      FreeDynArr(&part);
      return kVisFail;
    }
    // code 1: nothing below, 2: nothing above, 3: all on the line.
    const bool nothingInside = code == 3 || (keepAbove ? code == 2 : code == 1);
    if (nothingInside || (code == 4 && part.count < 3)) {
      FreeDynArr(&part);
      (*recs)[static_cast<size_t>(index)].written = true;
      return 0;
    }
    if (code == 4) {
      const int32_t piece = AppendPiece(copy, desc, part, recs, verts);
      FreeDynArr(&part);
      if (piece < 1) return kVisFail;
      (*recs)[static_cast<size_t>(index)].written = true;
      index = piece;
      continue;
    }
    FreeDynArr(&part);
  }
  return index;
}

int16_t FindChangedArea(double area[4], bool withShadows) {
  // The bodies the last build added follow the ones the list was made from; the list must be of the
  // model's previous build (its stamp), under the same view, without the perspective's cut copy.
  const int32_t n = GetBodyNum(), count = m3d::GetOHPgonNum();
  const int32_t start = gListView.valid ? gListView.bodies + 1 : 1;
  if (withShadows || n < 10 || start <= 1 || start > n + 1 || count < 1 || m3d::IsSlotStampOld(kVisiblePgonSlot) ||
      m3d::HasSecondary() || !SameListView())
    return kVisFullUpdate;
  bool any = false;
  auto grow = [&](const double* b) {
    if (!any) {
      area[0] = b[0], area[1] = b[1], area[2] = b[2], area[3] = b[3];
      any = true;
      return;
    }
    area[0] = std::min(area[0], b[0]), area[1] = std::min(area[1], b[1]);
    area[2] = std::max(area[2], b[2]), area[3] = std::max(area[3], b[3]);
  };
  // Where the changed bodies were: their records (the bodies dropped by the build).
  std::vector<VisPgonOut> list(static_cast<size_t>(count) + 1);
  for (int32_t i = 1; i <= count; ++i) {
    m3d::HPgonRec* raw = nullptr;
    std::memcpy(&list[static_cast<size_t>(i)], m3d::GetOHPgon(&raw, i), sizeof(VisPgonOut));
  }
  std::vector<bool> marked(list.size(), false);
  for (int32_t i = 1; i <= count; ++i) {
    const VisPgonOut& pg = list[static_cast<size_t>(i)];
    if (pg.flags < 0) continue;
    if (pg.body < 1 || pg.body > n) return kVisFullUpdate;
    ModelBody* bp = nullptr;
    if ((GetCurBody(&bp, pg.body)->status & kBodyOutOfViews) == 0) continue;
    marked[static_cast<size_t>(i)] = true;
    grow(pg.box);
  }
  // Where they are now: the new bodies (a view-derived body made since the list, as the junction
  // body of the drawing that made it, is no change of the model).
  bool anyNew = false;
  for (int32_t i = start; i <= n && !anyNew; ++i) {
    ModelBody* bp = nullptr;
    anyNew = (GetBody(&bp, i)->status & kBodyDeleted) == 0 && !ViewDerivedBody(i);
  }
  if (anyNew) {
    double box[6];
    if (!GetBodiesBox(box, false, false, start)) return kVisFullUpdate;
    const double b[4] = {box[0], box[1], box[3], box[4]};
    grow(b);
  }
  if (!any) return kVisNoUpdate;
  // Every record the area meets is made again inside it.
  for (int32_t i = 1; i <= count; ++i) {
    const VisPgonOut& pg = list[static_cast<size_t>(i)];
    if (pg.flags < 0 || marked[static_cast<size_t>(i)]) continue;
    if (pg.box[0] > area[2] || area[0] > pg.box[2] || pg.box[1] > area[3] || area[1] > pg.box[3]) continue;
    marked[static_cast<size_t>(i)] = true;
  }
  double model[6];
  if (!GetBodiesBox(model, false, false, 1)) return kVisFullUpdate;
  const double modelExtent = (model[3] - model[0]) * (model[4] - model[1]);
  // Widened a little: the new bodies' box is of single precision, and a polygon edge lying on a side
  // of the area would be cut there and drawn as a seam instead of as an edge.
  const double pad = std::max(PolyEps(), 1e-6 * std::max(model[3] - model[0], model[4] - model[1]));
  area[0] -= pad, area[1] -= pad, area[2] += pad, area[3] += pad;
  if ((area[2] - area[0]) * (area[3] - area[1]) > 0.5 * modelExtent) return kVisFullUpdate;
  m3d::SetOHPgonMode(3);
  for (int32_t i = 1; i <= count; ++i) {
    if (!marked[static_cast<size_t>(i)]) continue;
    VisPgonOut& pg = list[static_cast<size_t>(i)];
    pg.flags = static_cast<int16_t>(static_cast<uint16_t>(pg.flags) | 0x8000u);
    m3d::HPgonRec* raw = nullptr;
    std::memcpy(m3d::GetOHPgon(&raw, i), &pg, sizeof pg);
  }
  return kVisAreaUpdate;
}

namespace {

// Writes a record of the painter's-order list: base's fields with the outline of verts (1-based),
// its vertices appended to the vertex list; the record at index at (0: a new one appended). An
// outline of fewer than 3 vertices writes nothing (the record at is then marked not in use).
int16_t StoreOutRecord(bool clipped, const VisPgonOut& base, const std::vector<PolyVertex>& verts, int32_t at = 0) {
  const int32_t n = static_cast<int32_t>(verts.size()) - 1;
  m3d::HPgonRec* raw = nullptr;
  if (n < 3) {
    if (at > 0) {
      VisPgonOut free = base;
      free.flags = static_cast<int16_t>(0xffff);
      std::memcpy(clipped ? m3d::GetCHPgon(&raw, at) : m3d::GetOHPgon(&raw, at), &free, sizeof free);
    }
    return 0;
  }
  const int32_t first = clipped ? m3d::AddCHPvers(n) : m3d::AddOHPvers(n);
  if (first < 1) return kVisFail;
  VisPgonOut rec = base;
  rec.holeStarts = 0;
  rec.box[0] = rec.box[1] = 1e300;
  rec.box[2] = rec.box[3] = -1e300;
  for (int32_t k = 1; k <= n; ++k) {
    const PolyVertex& v = verts[static_cast<size_t>(k)];
    VisVertOut out{};
    out.flags = static_cast<int16_t>(v.flags & 0xf);
    out.pen = v.spare;
    out.x = v.x;
    out.y = v.y;
    if ((v.flags & kVisVertHoleStart) != 0) ++rec.holeStarts;
    rec.box[0] = std::min(rec.box[0], v.x), rec.box[1] = std::min(rec.box[1], v.y);
    rec.box[2] = std::max(rec.box[2], v.x), rec.box[3] = std::max(rec.box[3], v.y);
    m3d::HPverRec* p = nullptr;
    std::memcpy(clipped ? m3d::GetCHPver(&p, first + k - 1) : m3d::GetOHPver(&p, first + k - 1), &out, sizeof out);
  }
  rec.first = first;
  rec.last = first + n - 1;
  if (at < 1) at = clipped ? m3d::NewCHPgon() : m3d::NewOHPgon();
  if (at < 1) return kVisFail;
  std::memcpy(clipped ? m3d::GetCHPgon(&raw, at) : m3d::GetOHPgon(&raw, at), &rec, sizeof rec);
  return 0;
}

// Splits verts (1-based) by the line of plane; the part on the side asked for (above: a x + b y
// >= d) into out. false when nothing of it lies on that side.
bool PartOnSide(const std::vector<PolyVertex>& verts, const double plane[4], bool above, std::vector<PolyVertex>* out,
                int16_t* rc) {
  out->assign(1, PolyVertex{});
  VisPgonRec rec{};
  rec.first = 1;
  rec.last = static_cast<int32_t>(verts.size()) - 1;
  std::vector<PolyVertex> copy = verts;
  VisRecBox(&rec, &copy);
  DynArr lo{}, hi{};
  InitDynArr(&lo, 50, sizeof(PolyVertex));
  InitDynArr(&hi, 50, sizeof(PolyVertex));
  PolyDesc loDesc{}, hiDesc{};
  int16_t code = 0;
  *rc = SplitPolyByPlane(VisSource(&rec, &copy), plane[0], plane[1], plane[2], plane[3], &loDesc, &lo, &hiDesc, &hi,
                         &code);
  bool any = false;
  if (*rc == 0) {
    if (code == 4) {
      const DynArr& part = above ? hi : lo;
      for (int32_t i = 1; i <= part.count; ++i) {
        PolyVertex v{};
        std::memcpy(&v, DynArrItemPtr(&part, i), sizeof v);
        out->push_back(v);
      }
      any = out->size() > 3;
    } else if (code != 3 && (above ? code == 1 : code == 2)) {
      *out = verts;  // wholly on that side
      any = true;
    }
  }
  FreeDynArr(&lo);
  FreeDynArr(&hi);
  return any;
}

// The parts of an outline that lie outside the area (left of it, right of it, then below and above
// it between its sides), each of at least 3 vertices, into parts. 0 or -1111.
int16_t OutsideParts(std::vector<PolyVertex> rest, const double area[4], std::vector<std::vector<PolyVertex>>* parts) {
  struct Side {
    double plane[4];
    bool outsideAbove;
  } const sides[4] = {{{1, 0, 0, area[0]}, false}, {{1, 0, 0, area[2]}, true}, {{0, 1, 0, area[1]}, false},
                      {{0, 1, 0, area[3]}, true}};
  parts->clear();
  std::vector<PolyVertex> part;
  for (const Side& side : sides) {
    int16_t rc = 0;
    if (PartOnSide(rest, side.plane, side.outsideAbove, &part, &rc) && part.size() > 3) parts->push_back(part);
    if (rc != 0) return kVisFail;
    if (!PartOnSide(rest, side.plane, !side.outsideAbove, &part, &rc)) return rc != 0 ? kVisFail : int16_t{0};
    rest.swap(part);
  }
  return 0;
}

// A record of the list as the update leaves it: kept as it is, written again with parts (none: it
// goes), or already not in use.
struct KeptRecord {
  VisPgonOut rec;
  bool meets = false;
  std::vector<std::vector<PolyVertex>> parts;
};

// The outline of list record pg (1-based vertices).
std::vector<PolyVertex> RecordOutline(bool clipped, const VisPgonOut& pg) {
  std::vector<PolyVertex> o(1, PolyVertex{});
  for (int32_t k = pg.first; k <= pg.last; ++k) {
    m3d::HPverRec* pv = nullptr;
    VisVertOut v{};
    std::memcpy(&v, clipped ? m3d::GetCHPver(&pv, k) : m3d::GetOHPver(&pv, k), sizeof v);
    PolyVertex w{};
    w.flags = v.flags;
    w.spare = v.pen;
    w.x = v.x;
    w.y = v.y;
    w.invLen = -1.0;
    o.push_back(w);
  }
  return o;
}

}  // namespace

int16_t KeepOutsideArea(bool clipped, const double area[4]) {
  const int32_t count = clipped ? m3d::GetCHPgonNum() : m3d::GetOHPgonNum();
  const int32_t nv = clipped ? m3d::GetCHPverNum() : m3d::GetOHPverNum();
  const int32_t bodies = GetBodyNum();
  std::vector<KeptRecord> recs(static_cast<size_t>(count) + 1);
  // What becomes of each record: the area meets it (or it is marked), it has a bad vertex range, or
  // it belongs to a dropped body (its place is inside the area: it goes wholly).
  int32_t tail = count + 1;  // the first record that splits into several parts
  int64_t liveVerts = 0, newVerts = 0, liveRecs = 0;
  for (int32_t i = 1; i <= count; ++i) {
    KeptRecord& r = recs[static_cast<size_t>(i)];
    m3d::HPgonRec* raw = nullptr;
    std::memcpy(&r.rec, clipped ? m3d::GetCHPgon(&raw, i) : m3d::GetOHPgon(&raw, i), sizeof(VisPgonOut));
    VisPgonOut& pg = r.rec;
    if (static_cast<uint16_t>(pg.flags) == 0xffffu) continue;
    const bool badRange = pg.first < 1 || pg.last < pg.first || pg.last > nv;
    r.meets = badRange || pg.flags < 0 ||
              !(pg.box[0] > area[2] || area[0] > pg.box[2] || pg.box[1] > area[3] || area[1] > pg.box[3]);
    if (!r.meets) {
      liveVerts += pg.last - pg.first + 1;
      ++liveRecs;
      continue;
    }
    ModelBody* bp = nullptr;
    if (badRange || pg.body < 1 || pg.body > bodies || (GetCurBody(&bp, pg.body)->status & kBodyOutOfViews) != 0) {
      continue;
    }
    pg.flags = static_cast<int16_t>(static_cast<uint16_t>(pg.flags) & 0x7fffu);
    if (OutsideParts(RecordOutline(clipped, pg), area, &r.parts) != 0) return kVisFail;
    for (const std::vector<PolyVertex>& part : r.parts) {
      newVerts += static_cast<int64_t>(part.size()) - 1;
      liveVerts += static_cast<int64_t>(part.size()) - 1;
    }
    liveRecs += static_cast<int64_t>(r.parts.size());
    if (r.parts.size() > 1 && tail > count) tail = i;
  }
  // The list is not written again before its first record that splits into several parts: records
  // the area does not meet keep their places and vertices, one it meets takes its one part outside
  // in its place (or its place is marked not in use). From that record on the list is written
  // again in its order. When the vertices and places no record uses would outnumber the used ones,
  // the whole list is written again, which frees them.
  const int64_t freeVerts = static_cast<int64_t>(nv) + newVerts - liveVerts;
  const int64_t freeRecs = static_cast<int64_t>(count) - liveRecs;
  const bool whole = freeVerts > liveVerts + 1000 || freeRecs > liveRecs + 100;
  if (whole) tail = 1;
  if (clipped) {
    m3d::SetCHPgonMode(3);
    m3d::SetCHPverMode(3);
  } else {
    m3d::SetOHPgonMode(3);
    m3d::SetOHPverMode(3);
  }
  for (int32_t i = 1; i < tail; ++i) {
    const KeptRecord& r = recs[static_cast<size_t>(i)];
    if (!r.meets || static_cast<uint16_t>(r.rec.flags) == 0xffffu) continue;
    const std::vector<PolyVertex> none;
    if (StoreOutRecord(clipped, r.rec, r.parts.empty() ? none : r.parts.front(), i) != 0) return kVisFail;
  }
  if (tail > count) return 0;
  // The outlines of the records kept as they are from the tail on, read before the list is cut there.
  std::vector<std::vector<PolyVertex>> outlines(static_cast<size_t>(count - tail + 1));
  for (int32_t i = tail; i <= count; ++i) {
    const KeptRecord& r = recs[static_cast<size_t>(i)];
    if (!r.meets && static_cast<uint16_t>(r.rec.flags) != 0xffffu) {
      outlines[static_cast<size_t>(i - tail)] = RecordOutline(clipped, r.rec);
    }
  }
  if (whole) {
    if (clipped) {
      m3d::EmptyCHPgons(true);
    } else {
      m3d::EmptyOHPgons();
      m3d::SetOHPgonMode(3);
      m3d::SetOHPverMode(3);
    }
  } else if ((clipped ? m3d::DropCHPgons(count - tail + 1) : m3d::DropOHPgons(count - tail + 1)) != 0) {
    return kVisFail;
  }
  for (int32_t i = tail; i <= count; ++i) {
    const KeptRecord& r = recs[static_cast<size_t>(i)];
    if (static_cast<uint16_t>(r.rec.flags) == 0xffffu) continue;
    if (!r.meets) {
      if (StoreOutRecord(clipped, r.rec, outlines[static_cast<size_t>(i - tail)]) != 0) return kVisFail;
      continue;
    }
    for (const std::vector<PolyVertex>& part : r.parts) {
      if (StoreOutRecord(clipped, r.rec, part) != 0) return kVisFail;
    }
  }
  return 0;
}

int16_t PrepVisPgonLists(int16_t update, const double* area) {
  if (update == kVisFullUpdate) m3d::EmptyOHPgons();
  m3d::SetOHPgonMode(3);
  m3d::SetOHPverMode(3);
  if (update != kVisAreaUpdate || area == nullptr) return 0;
  // The list is written again in its order: a record the area does not meet as it is, the parts
  // outside the area of a kept body's record it meets; a dropped body's records go. The polygons
  // collected in the area are appended after them: nothing of either overlaps the other.
  return KeepOutsideArea(false, area);
}

VisPgonUpdate GetLastVisPgonUpdate() { return gLastUpdate; }

int16_t RunVisiblePgonPass(int16_t text, bool withShadows) {
  m3d::SetSlotRun(kVisiblePgonSlot, 1);
  if (withShadows && m3d::GetModelSlot(14) != m3d::kSlotComplete) withShadows = false;
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(text, 1, 600);
  std::vector<VisPgonRec> recs(1);
  std::vector<PolyVertex> verts(1);
  LongOpNextPhase(71, GetBodyNum() / 5 + 1);
  int16_t rc = InitPolyOps() == 0 ? 0 : kVisFail;
  double area[4] = {0, 0, 0, 0};
  int16_t update = kVisFullUpdate;
  if (rc == 0) {
    SetVisPgonTolerances();
    update = FindChangedArea(area, withShadows);
    if (update != kVisNoUpdate) {
      gLastUpdate = VisPgonUpdate{};
      gLastUpdate.kind = update;
      gLastUpdate.basedOn = update == kVisAreaUpdate ? gListSerial : 0;
      ++gListSerial;
      gLastUpdate.serial = gListSerial;
      if (update == kVisAreaUpdate) std::memcpy(gLastUpdate.area, area, sizeof area);
    }
  }
  if (rc == 0 && update != kVisNoUpdate) {
    const double* box = update == kVisAreaUpdate ? area : nullptr;
    rc = PrepVisPgonLists(update, box);
    if (rc == 0) {
      CollectScreenPgons(box);
      rc = CollectVisPgons(withShadows, &recs, &verts, box);
    }
    gLastUpdate.collected = static_cast<int32_t>(recs.size()) - 1;
    FreeScreenPgons();
    m3d::ResetModelAccess();
  }
  if (rc == 0 && update != kVisNoUpdate) {
    LongOpNextPhase(text, static_cast<int32_t>(recs.size()) + GetBodyNum() / 5);
    rc = OrderVisPgons(&recs, &verts);
  }
  m3d::CloseOHPgonFile();
  if (ownProgress) LongOpStop();
  m3d::SetSlotRun(kVisiblePgonSlot, 0);
  if (rc != 0) {
    NoteListView(false);
    gLastUpdate.kind = kVisFullUpdate;
    gLastUpdate.basedOn = 0;
    m3d::EmptyOHPgons();
    m3d::SetModelFlag(false);
    m3d::SetModelSlot(kVisiblePgonSlot, 0);
    return rc == kVisBreak ? kVisBreak : kVisFail;
  }
  NoteListView(true);
  const bool any = m3d::GetOHPgonNum() > 0;
  m3d::SetModelFlag(any);
  m3d::SetModelSlot(kVisiblePgonSlot, any ? m3d::kSlotComplete : 0);
  return 0;
}

}  // namespace hline
