#include "M/cut_face_hatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "M/elem_cut_info.h"
#include "M/store/body_build.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"
#include "geom/view_projections.h"
#include "geom/wall_geometry.h"
#include "geom/poly_line_clip.h"

namespace {

using namespace m3d;

constexpr int16_t kPhaseHatch = 50;
constexpr double kFacingEps = 0.00001;

int16_t RecordFillPgon(const FillPgon& pgon) {
  RecordStandInCall("OutputFillPgon", pgon.fill);
  return 0;
}

FillPgonSink gSink = RecordFillPgon;

// The fill origin shared by the faces of one wall: the key of the wall met last in the pass and the
// origin taken from the projected box of its first body.
struct HatchOrigin {
  int32_t key = -1;
  double values[4] = {0.0, 0.0, 1.0, 0.0};
};
HatchOrigin gOrigin;

bool HatchBreak() {
  const ModelStoreHooks& h = GetModelStoreHooks();
  return h.userBreak != nullptr && h.userBreak();
}

// The projected outline of a polygon: its contours as the polygon-edge entries give them (0 between
// contours), each vertex at its uVert place. False when an entry names an edge or vertex outside the
// body or the view arrays.
bool ProjectedContours(const ModelBody& b, const ModelPgon& p, int32_t vertOffset, PolyList* out,
                       int32_t* firstVert) {
  *firstVert = 0;
  if (p.pedgFirst < 0 || p.pedgLast < p.pedgFirst || b.pedgFirst < 1) return false;
  const int32_t k0 = b.pedgFirst + p.pedgFirst, k1 = b.pedgFirst + p.pedgLast;
  if (k1 > b.pedgLast || k1 > GetCurPedgNum()) return false;
  std::vector<Coord> contour;
  bool first = true;
  const auto flush = [&] {
    if (contour.size() >= 3) {
      out->AddContour(contour, first);
      first = false;
    }
    contour.clear();
  };
  for (int32_t k = k0; k <= k1; ++k) {
    int32_t* entry = nullptr;
    const int32_t value = *GetCurPedg(&entry, k);
    if (value == 0) {
      flush();
      continue;
    }
    int32_t s = 0, e = 0;
    if (GetCurPedgEdgeVerts(b.edgeFirst, b.edgeLast, value, &s, &e) != 0) return false;
    const int32_t v = b.vertFirst + s;
    if (v < b.vertFirst || v > b.vertLast || v + vertOffset < 1 || v + vertOffset > GetUVertNum()) return false;
    if (*firstVert == 0) *firstVert = v;
    UVertRec* u = nullptr;
    GetUVert(&u, v + vertOffset);
    contour.push_back({u->x, u->y});
  }
  flush();
  return out->ContourCount() > 0;
}

// The layer boundaries a skin's strip lies between and the pens of its edges on them (FillPgon's
// layer fields); all 0 for the whole face.
struct StripSides {
  double a = 0.0, b = 0.0, c[2] = {0.0, 0.0};
  int16_t pens[2] = {0, 0};
  int16_t outer = 0;
};

// Sends every polygon of the list to the fill output.
void SendPieces(int32_t body, const PolyList& list, const FillPgonPens& pens, int16_t fill, int16_t outlineFlags,
                const StripSides& sides = StripSides{}) {
  for (int32_t poly = 1; poly <= list.PolyCount(); ++poly) {
    const int32_t c0 = list.polyEnds[static_cast<size_t>(poly) - 1] + 1, c1 = list.polyEnds[static_cast<size_t>(poly)];
    const int32_t p0 = list.contourEnds[static_cast<size_t>(c0) - 1] + 1, p1 = list.contourEnds[static_cast<size_t>(c1)];
    std::vector<int32_t> ends{0};
    for (int32_t c = c0; c <= c1; ++c) ends.push_back(list.contourEnds[static_cast<size_t>(c)] - (p0 - 1));
    FillPgon out{};
    out.pens = pens;
    out.fill = fill;
    for (int k = 0; k < 4; ++k) out.origin[k] = gOrigin.values[k];
    out.outlineFlags = outlineFlags;
    out.contourEnds = ends.data();
    out.contours = c1 - c0 + 1;
    out.points = list.points.data() + (p0 - 1);  // points[1] is the polygon's first point
    out.pointCount = p1 - p0 + 1;
    out.body = body;
    out.layerA = sides.a;
    out.layerB = sides.b;
    out.layerC[0] = sides.c[0];
    out.layerC[1] = sides.c[1];
    out.layerPens[0] = sides.pens[0];
    out.layerPens[1] = sides.pens[1];
    out.layerOuter = sides.outer;
    OutputFillPgon(out);
  }
}

PolyList CopyList(const PolyList& in) {
  PolyList out;
  out.polyEnds = in.polyEnds;
  out.contourEnds = in.contourEnds;
  out.points = in.points;
  return out;
}

// The layers' boundaries in a cut face: layer k (0-based) lies between the lines a x + b y = c[k]
// and a x + b y = c[k + 1] of the image plane, c rising with k. When the face's plane runs along the
// boundaries, no line crosses it: alongLayer names the layer the face lies in (-1 outside every
// layer) and c is unused.
struct LayerLines {
  int16_t count = 0;
  bool keepPens = false;  // the layers' pens stand against the caller's replacements
  double a = 0.0, b = 0.0;
  double c[kMaxSkins + 1] = {};
  int16_t alongLayer = -1;
};

constexpr double kLayerEps = 1e-9;

Coord3D Cross(const Coord3D& a, const Coord3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot3(const Coord3D& a, const Coord3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The image-plane point of a model point.
Coord Projected(Coord3D p) {
  ProjCoord3DVis(&p.x, &p.y, &p.z);
  return {p.x, p.y};
}

// The layers of an element whose skins are counted from one face: layer k lies between the planes
// m . p = e0 + depth[k] and m . p = e0 + depth[k + 1] (m a unit vector, depth rising). The boundaries
// in the face plane n . p = d as lines of the image plane, or the layer the face lies in when it
// runs along them. Returns out->count, 0 when the face is seen edge-on.
int16_t LinesOfLayerPlanes(int16_t count, const double* depth, const Coord3D& m, double e0, const Coord3D& n,
                           double d, LayerLines* out) {
  out->count = count;
  const Coord3D dir = Cross(n, m);
  const double dd = Dot3(dir, dir);
  if (dd < kLayerEps) {
    // The face runs along the skins: it lies in the layer of its own depth.
    const double at = d * Dot3(n, m) - e0;
    for (int16_t k = 0; k < count; ++k) {
      if (at >= depth[k] - 1e-6 && at <= depth[k + 1] + 1e-6) {
        out->alongLayer = k;
        break;
      }
    }
    return out->count;
  }
  // Each boundary plane meets the face's plane in a line along dir; its image is a line of the image
  // plane. The images share the first one's normal (they are parallel in a parallel projection).
  bool haveNormal = false;
  for (int16_t k = 0; k <= count; ++k) {
    const double e = e0 + depth[k];
    const Coord3D a = Cross(m, dir), b = Cross(dir, n);
    const Coord3D p0{(d * a.x + e * b.x) / dd, (d * a.y + e * b.y) / dd, (d * a.z + e * b.z) / dd};
    const double s = 1.0 / std::sqrt(dd);
    const Coord q0 = Projected(p0), q1 = Projected({p0.x + dir.x * s, p0.y + dir.y * s, p0.z + dir.z * s});
    if (!haveNormal) {
      const double lx = q1.x - q0.x, ly = q1.y - q0.y, l = std::hypot(lx, ly);
      if (l < kLayerEps) {
        out->count = 0;
        return 0;  // the face is seen edge-on
      }
      out->a = -ly / l;
      out->b = lx / l;
      haveNormal = true;
    }
    out->c[k] = out->a * q0.x + out->b * q0.y;
  }
  if (out->c[count] < out->c[0]) {
    out->a = -out->a;
    out->b = -out->b;
    for (int16_t k = 0; k <= count; ++k) out->c[k] = -out->c[k];
  }
  return out->count;
}

// A roof's layers laid from its cut face's own top: the boundaries follow the roof plane, but the
// body the model built for a roof may stand a thickness below the top plane its record gives (a roof
// built as a sloping slab has its top at the pivot height), so the first boundary is moved onto the
// face's nearest point to the top (the smallest a x + b y; c rises into the roof). A cut face of a
// roof plane reaches from its top to its bottom surface.
void AlignLayersToFaceTop(const PolyList& face, LayerLines* lines) {
  if (lines->alongLayer >= 0 || lines->count < 1 || face.PointCount() < 3) return;
  double top = 0.0;
  for (int32_t i = 1; i <= face.PointCount(); ++i) {
    const double c = lines->a * face.points[static_cast<size_t>(i)].x + lines->b * face.points[static_cast<size_t>(i)].y;
    if (i == 1 || c < top) top = c;
  }
  const double shift = top - lines->c[0];
  if (!std::isfinite(shift)) return;
  for (int16_t k = 0; k <= lines->count; ++k) lines->c[k] += shift;
}

// The skins of a composite wall, slab or roof plane as the drawing shows them (thin skins merged at
// its scale, as the plan draws walls) and where their boundaries cross the face plane n . p = d (n a
// unit normal), projected with the current view projection. A wall's skins are cut across at right
// angles (counted from its first face), a slab's from its top down, a roof plane's from its top plane
// in, square to it. Returns the layer count (0 for a curved wall or skins that cannot be had).
int16_t CutLayerLines(int16_t kind, int32_t ind, const Coord3D& n, double d, SkinCut* skins, LayerLines* out) {
  *out = LayerLines{};
  double depth[kMaxSkins + 1] = {};
  Coord3D m{};
  double e0 = 0.0;
  if (kind == kCutKindWall) {
    const Wall* wall = reinterpret_cast<const Wall*>(GetWallRec(ind));
    Node beg, end;
    if (!ReadNodeRec(wall->begNode, &beg) || !ReadNodeRec(wall->endNode, &end)) return 0;
    const double dx = end.pos.x - beg.pos.x, dy = end.pos.y - beg.pos.y, len = std::hypot(dx, dy);
    if (len < kLayerEps) return 0;
    const double ux = dx / len, uy = dy / len;
    const double mid = ux * (beg.pos.x + end.pos.x) / 2 + uy * (beg.pos.y + end.pos.y) / 2;
    if (!CutWallSkins(kind, ind, ux, uy, mid, skins, true) || (skins->flags & kCutCurved) != 0) return 0;
    const double mx = skins->faces[1].x - skins->faces[0].x, my = skins->faces[1].y - skins->faces[0].y;
    const double across = std::hypot(mx, my);
    if (across < kLayerEps) return 0;
    // Boundary k is the vertical plane m . p = e0 + depth[k]: m across the wall from its first face.
    m = {mx / across, my / across, 0.0};
    e0 = m.x * skins->faces[0].x + m.y * skins->faces[0].y;
    for (int16_t k = 0; k < skins->count; ++k) depth[k + 1] = skins->positions[k];
  } else if (kind == kCutKindRoof) {
    double plane[4];
    if (!CutRoofSkins(kind, ind, plane, skins, true)) return 0;
    // Into the roof from its top plane, square to it: the skins lie along the roof plane.
    m = {-plane[0], -plane[1], -plane[2]};
    e0 = -plane[3];
    for (int16_t k = 0; k < skins->count; ++k) depth[k + 1] = skins->positions[k];
  } else {
    if (!CutSlabSkins(kind, ind, skins, true)) return 0;
    // Downwards from the slab's top: the first skin's upper face lies where the last one's lower
    // face would be after the whole thickness.
    const Ceil* slab = reinterpret_cast<const Ceil*>(GetCeilRec(ind));
    const double top = GetStoryLevel(slab->head.story) + slab->elev;
    m = {0.0, 0.0, -1.0};
    e0 = -top;
    for (int16_t k = 0; k < skins->count; ++k) depth[k + 1] = top - skins->positions[k];
  }
  out->keepPens = (skins->flags & kCutOwnPens) != 0;
  return LinesOfLayerPlanes(skins->count, depth, m, e0, n, d, out);
}

// The plan element of a body's owner kind and unique id: its index, 0 when it is not a live wall,
// slab or roof.
int32_t CutElemIndex(int16_t kind, int32_t key) {
  const ElemTypeCode type = kind == kCutKindWall ? kWallType
                            : kind == kCutKindSlab ? kCeilType
                            : kind == kCutKindRoof ? kNewRoofType
                                                   : 0;
  if (type == 0) return 0;
  int32_t ind = 0;
  if (FindElemByUnId(type, key, &ind) == nullptr || ind < 1 || ind > GetElemCount(type, nullptr, false)) return 0;
  return ind;
}

}  // namespace

void SetFillPgonSink(FillPgonSink sink) { gSink = sink != nullptr ? sink : RecordFillPgon; }

FillPgonSink GetFillPgonSink() { return gSink; }

int16_t OutputFillPgon(const FillPgon& pgon) { return gSink(pgon); }

void HatchBodyPgons(int32_t body, const double direction[3], int16_t pen1, int16_t pen2) {
  if (body < 1 || body > GetCurBodyNum() || body > GetUBodyNum()) return;
  UBodyRec* up = nullptr;
  const UBodyRec u = *GetUBody(&up, body);
  if ((u.status & kUBodyNoView) != 0) return;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, body);
  bool attrsRead = false;
  int16_t kind = 0;
  int32_t key = 0;
  for (int32_t pi = b.pgonFirst; pi >= 1 && pi <= b.pgonLast && pi <= GetCurPgonNum(); ++pi) {
    if (HatchBreak()) return;
    ModelPgon* pp = nullptr;
    const ModelPgon p = *GetCurPgon(&pp, pi);
    if ((p.status & kPgonCutFace) == 0) continue;
    if (!attrsRead) {
      attrsRead = true;
      int16_t attrWord = 0, story = 0, source = 0;
      int32_t valueA = 0, valueB = 0;
      bool changed = false;
      if (ReadBodyAttrs(body, &attrWord, &kind, &story, &source, &valueA, &valueB, &key, &changed) != 0) return;
      // All faces of one wall share the origin of the wall's first body; other elements take their own.
      if (kind != kCutKindWall || key != gOrigin.key) {
        gOrigin.key = kind == kCutKindWall ? key : -1;
        gOrigin.values[0] = u.box[0];
        gOrigin.values[1] = u.box[1];
      }
    }
    ElemCutInfo info;
    const int32_t ind = CutElemIndex(kind, key);
    if (ind == 0 || !GetElemCutInfo(0, kind, ind, 0, &info)) continue;
    // Only faces turned towards the direction; the normal as stored, whatever the polygon's sense.
    const int32_t iv = b.vectFirst + std::abs(p.ivect) - 1;
    if (p.ivect == 0 || iv > b.vectLast || iv > GetCurVectNum()) continue;
    ModelVect* vp = nullptr;
    const ModelVect n = *GetCurVect(&vp, iv);
    if (n.x * direction[0] + n.y * direction[1] + n.z * direction[2] < kFacingEps) continue;
    PolyList face;
    int32_t firstVert = 0;
    if (!ProjectedContours(b, p, u.vertOffset, &face, &firstVert)) continue;

    // The face's outline takes the element's cut pen (the body's colour when it has none).
    const int16_t cutPen = pen1 > 0 ? pen1 : (info.penByte > 0 ? static_cast<int16_t>(info.penByte) : b.color);
    const auto fillWhole = [&](int16_t fill) {
      const FillPgonPens pens{pen2 > 0 ? pen2 : (info.fillPen > 0 ? info.fillPen : b.color), 0,
                              pen1 > 0 ? pen1 : b.color, cutPen};
      SendPieces(body, face, pens, fill, 0);
    };
    // An element of one fill, or a roof whose plane cannot be laid out, is filled whole.
    if ((info.flags & kCutComposite) == 0) {
      fillWhole(info.fill);
      continue;
    }
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len < 1e-12) continue;
    const Coord3D unit{n.x / len, n.y / len, n.z / len};
    ModelVert* mv = nullptr;
    const ModelVert v = *GetCurVert(&mv, firstVert);
    SkinCut skins;
    LayerLines lines;
    if (CutLayerLines(kind, ind, unit, unit.x * v.x + unit.y * v.y + unit.z * v.z, &skins, &lines) <= 0) {
      // A slab's or roof's composite without skins of its own is filled whole; a wall's face seen
      // edge-on or along a curve is left out.
      if (kind != kCutKindWall && skins.count == 0) fillWhole(info.fill);
      continue;
    }
    if (kind == kCutKindRoof) AlignLayersToFaceTop(face, &lines);
    for (int16_t k = 0; k < lines.count; ++k) {
      if (lines.alongLayer >= 0 && k != lines.alongLayer) continue;
      FillPgonPens pens{skins.fillPens[k], 0, skins.linePens[k], cutPen};
      if (!lines.keepPens) {
        // pen1 stands for all three of the layer's pens, pen2 then for its fill pen.
        if (pen1 > 0) pens.fillPen = pens.bgPen = pens.linePen = pen1;
        if (pen2 > 0) pens.fillPen = pen2;
      }
      if (lines.alongLayer >= 0) {
        SendPieces(body, face, pens, skins.fills[k], skins.outlines[k]);
        continue;
      }
      PolyList piece;
      if (ClipPolyToStrip(CopyList(face), lines.a, lines.b, lines.c[k + 1], -lines.c[k], &piece)) continue;
      // The face's outline where the strip reaches the face's first or last side, in the cut pen; the
      // line between two skins once, on the nearer skin's far side, in the separator pen the plan
      // draws there (the wider of the two skins' pens).
      StripSides sides;
      sides.a = lines.a;
      sides.b = lines.b;
      sides.c[0] = lines.c[k];
      sides.c[1] = lines.c[k + 1];
      sides.pens[0] = k == 0 ? cutPen : int16_t{0};
      const int16_t separator = !lines.keepPens && pen1 > 0 ? pen1 : skins.borderPens[k + 1];
      sides.pens[1] = k + 1 == lines.count ? cutPen : separator;
      sides.outer = static_cast<int16_t>((k == 0 ? 1 : 0) | (k + 1 == lines.count ? 2 : 0));
      SendPieces(body, piece, pens, skins.fills[k], skins.outlines[k], sides);
    }
  }
}

int16_t HatchModelPgons(const double direction[3], int16_t pen1, int16_t pen2) {
  if (CurModel() == nullptr) return 0;
  const int32_t last = std::min(GetLastBody(), GetCurBodyNum());
  LongOpNextPhase(kPhaseHatch, last);
  gOrigin = HatchOrigin{};
  for (int32_t i = 1; i <= last; ++i) {
    if (HatchBreak()) break;
    LongOpSetValue(i);
    ModelBody* bp = nullptr;
    const ModelBody b = *GetCurBody(&bp, i);
    if ((b.status & (kBodyNoHatch | kBodyDeleted)) != 0) continue;
    // The bodies of the plan's elements; the store's own kinds (placeholders, lines, shadows ...) not.
    if (ResolvedType(i, b) >= kTypePlaceholder) continue;
    if (b.pgonFirst < 1 || b.pgonLast < b.pgonFirst) continue;
    SetUBodyRange(i, i, kBigArrRead);
    HatchBodyPgons(i, direction, pen1, pen2);
  }
  ResetUBodyAccess();
  return 0;
}
