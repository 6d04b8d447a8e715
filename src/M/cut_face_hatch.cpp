#include "M/cut_face_hatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "M/elem_layers.h"
#include "M/store/body_build.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/standin_calls.h"
#include "base/user_break.h"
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

// Sends every polygon of the list to the fill output.
void SendPieces(int32_t body, const PolyList& list, const FillPgonPens& pens, int16_t fill, int16_t outlineFlags) {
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
  const int16_t bodyPen = pen2 > 0 ? pen2 : b.color;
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
      if (kind != kLayerElemWall || key != gOrigin.key) {
        gOrigin.key = kind == kLayerElemWall ? key : -1;
        gOrigin.values[0] = u.box[0];
        gOrigin.values[1] = u.box[1];
      }
    }
    uint16_t flags = 0;
    int16_t layerPen = 0, elemFill = 0;
    if (GetElemLayerInfo(kind, key, &flags, &layerPen, &elemFill) <= 0) continue;
    // Only faces turned towards the direction; the normal as stored, whatever the polygon's sense.
    const int32_t iv = b.vectFirst + std::abs(p.ivect) - 1;
    if (p.ivect == 0 || iv > b.vectLast || iv > GetCurVectNum()) continue;
    ModelVect* vp = nullptr;
    const ModelVect n = *GetCurVect(&vp, iv);
    if (n.x * direction[0] + n.y * direction[1] + n.z * direction[2] < kFacingEps) continue;
    PolyList face;
    int32_t firstVert = 0;
    if (!ProjectedContours(b, p, u.vertOffset, &face, &firstVert)) continue;

    if ((flags & kLayersSeparate) == 0) {
      const FillPgonPens pens{pen2 > 0 ? pen2 : (layerPen > 0 ? layerPen : b.color), 0, pen1 > 0 ? pen1 : b.color,
                              pen1 > 0 ? pen1 : b.color};
      SendPieces(body, face, pens, elemFill, 0);
      continue;
    }
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len < 1e-12) continue;
    const Coord3D unit{n.x / len, n.y / len, n.z / len};
    ModelVert* mv = nullptr;
    const ModelVert v = *GetCurVert(&mv, firstVert);
    LayerLines lines;
    if (GetElemLayerLines(kind, key, unit, unit.x * v.x + unit.y * v.y + unit.z * v.z, &lines) <= 0) continue;
    for (int16_t k = 0; k < lines.count; ++k) {
      if (lines.alongLayer >= 0 && k != lines.alongLayer) continue;
      FillPgonPens pens{lines.pen[k], lines.bgPen[k], lines.linePen[k], bodyPen};
      if (!lines.keepPens) {
        // pen1 stands for all three of the layer's pens, pen2 then for its fill pen.
        if (pen1 > 0) pens.fillPen = pens.bgPen = pens.linePen = pen1;
        if (pen2 > 0) pens.fillPen = pen2;
      }
      if (lines.alongLayer >= 0) {
        SendPieces(body, face, pens, lines.fill[k], lines.outline[k]);
        continue;
      }
      PolyList piece;
      if (ClipPolyToStrip(CopyList(face), lines.a, lines.b, lines.c[k + 1], -lines.c[k], &piece)) continue;
      SendPieces(body, piece, pens, lines.fill[k], lines.outline[k]);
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
