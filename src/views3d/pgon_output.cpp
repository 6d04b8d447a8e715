/*
 * Walks the stored hidden-line polygon list once, in list order, and turns usable records into
 * calls on the sink: areas through polyProc, hatch and outline edges through lineProc. A record is
 * copied into a VisPgonOut and its vertices into VisVertOut, so both must keep the layouts the
 * visible-polygon pass writes. For one polygon the shade is worked out first, then the contours
 * are gathered in 1-based arrays shared by the fill and the hatch, and the edges come last, over
 * the areas. The layer travels in the current body attributes and the shared line record, so both
 * are set before the callbacks run.
 */
#include "views3d/pgon_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/body_build.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/pen_colours.h"
#include "base/user_break.h"
#include "geom/poly_line_clip.h"
#include "geom/view_clipping.h"
#include "geom/view_projections.h"
#include "views3d/passes/vis_pgons.h"
#include "views3d/shaded_pgons.h"
#include "views3d/surface_hatch.h"
#include "views3d/view_methods.h"

namespace {

constexpr int16_t kPgonOutProgressText = 50;
constexpr uint16_t kPgonOutNotInUse = 0x8000;
constexpr uint16_t kPgonOutBodyOff = 0x2000;
constexpr uint16_t kPgonOutPgonOff = 0x1000;
constexpr double kFaceOnEps = 0.00001;

// The fill origin of a body: its texture mapping's first reference vertex, projected, when it has
// one in view; else none (false).
bool TexOrigin3D(int32_t body, double* x, double* y) {
  // The references start at -1, so a slot that the mapping leaves alone reads as no vertex.
  int16_t wrap = 0, mapping = 0;
  int32_t refs[4] = {-1, -1, -1, -1};
  if (m3d::GetBodyCoor(body, &wrap, &mapping, refs) != 0 || wrap == 0 || refs[0] == -1) return false;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  // The reference counts from the body's first vertex: with vertFirst 101, reference 3 is vertex
  // 104. It is checked against the body's range and the whole list before the read. x and y are
  // written only on success, so the caller's values survive a false.
  const int32_t v = b.vertFirst + refs[0];
  if (refs[0] < 0 || v > b.vertLast || v > GetVertNum()) return false;
  ModelVert* vp = nullptr;
  const ModelVert p = *GetVert(&vp, v);
  double px = p.x, py = p.y, pz = p.z;
  if (!ProjCoord3DVis(&px, &py, &pz)) return false;
  *x = px;
  *y = py;
  return true;
}

// Clips first and shifts afterwards, so the box is in the polygons' own view coordinates, not in
// the shifted output ones. A segment wholly outside counts as success (0); otherwise lineProc's
// result goes back to the caller, which stops on a negative one.
struct PgonOutLine {
  const Box* clipBox;
  double xOff, yOff;
  View3DLineProc lineProc;
  void* ctx;
  int16_t Draw(double x1, double y1, double x2, double y2) const {
    if (clipBox != nullptr && ClipSegToBox(clipBox, &x1, &y1, &x2, &y2)) return 0;
    return lineProc(ctx, OutLineRec(), x1 + xOff, y1 + yOff, x2 + xOff, y2 + yOff);
  }
};

}  // namespace

int16_t HPgonsToProcs(const Box* clipBox, bool edges, double xOff, double yOff, bool fills, bool hatch,
                      bool perBodyLayer, int16_t penFilter, const View3DSink& sink, bool byFacing, bool progress,
                      int32_t firstBody) {
  const int32_t n = m3d::GetHPgonNum();
  // The count itself is the result here, held at -32768 or above so that the narrowing cannot
  // wrap.
  if (n < 1) return static_cast<int16_t>(std::max<int32_t>(n, -32768));
  if (sink.polyProc == nullptr) fills = false;
  if (sink.lineProc == nullptr) edges = hatch = false;
  // byFacing goes on even when the switches ask for nothing, because it chooses hatch or fill per
  // polygon further down.
  if (!fills && !edges && !hatch && !byFacing) return 0;
  const bool litLines = edges && VectOutFillLines(), shadowLines = edges && VectOutContourLines();
  const bool litAreas = VectOutFillPolys(), shadowAreas = VectOutContourPolys();
  // H asks for the vector hatch, M for the material's fill. They are not constant because byFacing
  // sets them again inside the loop.
  bool H = hatch, M = VectOutShadeFills();
  CurBodyAttrs().layer = 1;
  OutLineRec()->head.layer = 1;
  if (progress) LongOpNextPhase(kPgonOutProgressText, n);
  const int32_t nv = m3d::GetHPverNum();
  const PgonOutLine line{clipBox, xOff, yOff, sink.lineProc, sink.ctx};
  std::vector<int32_t> ends;
  std::vector<Coord> points;
  std::vector<Coord3D> points3D;
  std::vector<hline::VisVertOut> verts;
  for (int32_t i = 1; i <= n; ++i) {
    // The mask lets through 1 and then pairs such as 128, 129 and 256, 257, so a break is looked
    // for about twice in 128 polygons. A break ends the loop with result 0, and what the sink
    // already received stays with it.
    if ((i & 0x7e) == 0 && CheckInterrupt(true)) break;
    if (progress) LongOpSetValue(i);
    m3d::HPgonRec* raw = nullptr;
    hline::VisPgonOut pg{};
    std::memcpy(&pg, m3d::GetHPgon(&raw, i), sizeof pg);
    if ((static_cast<uint16_t>(pg.flags) & kPgonOutNotInUse) != 0) continue;
    const bool own = (pg.flags & hline::kVisPgonOwn) != 0;
    const bool shadow = (pg.flags & hline::kVisPgonShadowed) != 0;
    // With neither hatch nor material fill wanted, a polygon whose kind (shadowed or lit) no
    // option asks for is dropped before its body, shade and vertices are read.
    if (!H && !M) {
      if (shadow && !shadowAreas && !shadowLines) continue;
      if (!shadow && !litLines && !litAreas) continue;
    }
    if (pg.body < firstBody || pg.body < 1 || pg.body > GetBodyNum()) continue;
    // A vertex range outside the list is not read.
    if (pg.first < 1 || pg.last < pg.first || pg.last > nv) continue;
    uint16_t code = static_cast<uint16_t>(pg.normalCode);
    if (shadow) code = DimNormal(code);
    if (byFacing) {
      m3d::UBodyRec* up = nullptr;
      const m3d::UBodyRec u = *m3d::GetUBody(&up, pg.body);
      if ((u.status & kPgonOutBodyOff) != 0) continue;
      m3d::UPgonRec* vp = nullptr;
      const m3d::UPgonRec upg = *m3d::GetUPgon(&vp, u.pgonOffset + pg.pgon);
      if ((upg.status & kPgonOutPgonOff) != 0) continue;
      H = M = false;
      // Face-on means a view normal of nearly (0, 0, 1) or (0, 0, -1). A normal of (0.6, 0, 0.8)
      // fails the first test, so that polygon is hatched instead.
      const bool faceOn = std::fabs(upg.view[0]) < kFaceOnEps && std::fabs(upg.view[1]) < kFaceOnEps &&
                          1 - std::fabs(upg.view[2]) < kFaceOnEps;
      if (faceOn) M = sink.polyProc != nullptr;
      else H = sink.lineProc != nullptr;
    }
    if (perBodyLayer) {
      if (LoadBodyAttrs(pg.body)) OutLineRec()->head.layer = CurBodyAttrs().layer;
    } else {
      CurBodyAttrs().layer = 1;
      OutLineRec()->head.layer = 1;
    }
    ModelBody* bp = nullptr;
    const ModelBody body = *GetBody(&bp, pg.body);
    // A shadowed polygon takes its shade from the dimmed normal code even when ShadeOutFills is
    // on; the shade by body and polygon number is for lit ones.
    const int16_t level = shadow ? ShadeOfNormal(14, code)
                                 : (ShadeOutFills() ? ShadeOfPgon(pg.body, pg.pgon, 14) : ShadeOfNormal(14, code));
    tb::RGBColor shadeColour{};
    MatShadeColor3D(pg.material, level, &shadeColour);
    const uint16_t rgb[3] = {shadeColour.red, shadeColour.green, shadeColour.blue};
    const int16_t shadePen = FindNearestPen(rgb);
    // The range is 1-based and includes last: first 11 and last 14 give four vertices, in slots 0
    // to 3.
    verts.resize(static_cast<size_t>(pg.last - pg.first + 1));
    m3d::SetHPverRange(pg.first, pg.last, 1);
    for (int32_t k = pg.first; k <= pg.last; ++k) {
      m3d::HPverRec* pv = nullptr;
      std::memcpy(&verts[static_cast<size_t>(k - pg.first)], m3d::GetHPver(&pv, k), sizeof(hline::VisVertOut));
    }
    int32_t contours = 0, nPoints = 0;
    // The body's colour is the fill pen unless the material has a positive pen of its own.
    int16_t matPen = body.color, fillInd = 0;
    if (fills || H || M) {
      int16_t patternClass = 0;
      if ((GetEnvDispFlags() & 0x0800) != 0 && m3d::GetModelSlot(kMergePgonSlot) == 0 &&
          m3d::GetSlotRun(kMergePgonSlot) != 1) {
        patternClass = m3d::GetMatClass(pg.material);
      }
      if (pg.material >= 1 && pg.material <= m3d::GetUMATNum()) {
        m3d::UmatRec* mp = nullptr;
        const m3d::UmatRec mat = *m3d::GetUMAT(&mp, pg.material);
        if (mat.fillPen > 0) matPen = mat.fillPen;
        fillInd = m3d::UFilRefToFill(mat.fill);
        m3d::DropEmptyFill(&fillInd);
      }
      // When nothing needs the contours their count stays 0, which also keeps the area and hatch
      // steps below from running.
      if (fillInd != 0 || litAreas || shadowAreas || H || M) {
        // Element 0 of the arrays is a filler, so contour c covers points ends[c-1]+1 to ends[c],
        // its first point repeated at the end. A square with a triangular hole gives points 1 to 5
        // and 6 to 9, ends {0, 5, 9}, two contours and nPoints 9.
        ends.assign(1, 0);
        points.assign(1, Coord{0, 0});
        points3D.assign(1, Coord3D{0, 0, 0});
        const double c = pg.plane[2];
        Coord start{};
        Coord3D start3D{};
        for (size_t k = 0; k < verts.size(); ++k) {
          const hline::VisVertOut& v = verts[k];
          Coord p{v.x, v.y};
          Coord3D p3{};
          if (H) {
            // The list stores no depth, so z is solved from the plane a x + b y + c z = d: plane
            // (0, 0, 1, 5) gives z = 5. An edge-on plane has c near 0 and takes z = 0 instead of a
            // division by it.
            double x = v.x, y = v.y,
                   z = std::fabs(c) > 1e-12 ? (pg.plane[3] - pg.plane[1] * v.y - pg.plane[0] * v.x) / c : 0;
            UnprojByView(&x, &y, &z);  // view space back to the model (through the camera)
            p3 = Coord3D{x, y, z};
          }
          if (k == 0 || (v.flags & hline::kVisVertHoleStart) != 0) start = p, start3D = p3;
          points.push_back(p);
          points3D.push_back(p3);
          // The last vertex closes its contour even without the end flag, so the ends always
          // account for all the points.
          if ((v.flags & hline::kVisVertContourEnd) != 0 || k + 1 == verts.size()) {
            points.push_back(start);
            points3D.push_back(start3D);
            ends.push_back(static_cast<int32_t>(points.size()) - 1);
          }
        }
        contours = static_cast<int32_t>(ends.size()) - 1;
        nPoints = static_cast<int32_t>(points.size()) - 1;
      }
      // The areas.
      if (fills && contours > 0 && (M || (shadow && shadowAreas) || (!shadow && litAreas))) {
        // The fill origin moves with the output offset, plus the projected texture vertex when
        // there is one. Only the material's fill uses it; the shade fill is passed 0, 0.
        double ox = xOff, oy = yOff, tx = 0, ty = 0;
        if (TexOrigin3D(pg.body, &tx, &ty)) ox += tx, oy += ty;
        PolyList in;
        in.points = points;
        in.contourEnds = ends;
        in.polyEnds = {0, contours};
        PolyList set;
        bool empty = false;
        // Clipping can leave nothing, or several polygons, hence the loop over PolyCount. The
        // offset is added after it because the box is in unshifted coordinates.
        if (clipBox != nullptr) empty = ClipPolyToBox(*clipBox, std::move(in), &set);
        else set = std::move(in);
        if (!empty) {
          if (xOff != 0 || yOff != 0) {
            for (Coord& q : set.points) q.x += xOff, q.y += yOff;
          }
          for (int32_t q = 1; q <= set.PolyCount(); ++q) {
            // Cuts polygon q out of the set and renumbers its contour ends from 0. With
            // contourEnds {0, 5, 9, 14} and polyEnds {0, 2, 3}, the second polygon has base 9 and
            // ends {0, 5}, and run[1] to run[5] are points 10 to 14.
            const int32_t c0 = set.polyEnds[static_cast<size_t>(q - 1)], c1 = set.polyEnds[static_cast<size_t>(q)];
            const int32_t base = set.contourEnds[static_cast<size_t>(c0)];
            std::vector<int32_t> qEnds{0};
            for (int32_t k = c0 + 1; k <= c1; ++k) qEnds.push_back(set.contourEnds[static_cast<size_t>(k)] - base);
            const int32_t qPoints = qEnds.back();
            // Element 0 of the run is the point before it (carried along, in no contour).
            const Coord* run = set.points.data() + base;
            // A polygon without a material fill falls through to its shade colour, but only if the
            // area option for its kind is on; otherwise it gets no area.
            if (M && fillInd > 0) {
              sink.polyProc(sink.ctx, c1 - c0, qEnds.data(), qPoints, run, matPen, body.color, fillInd,
                            CurBodyAttrs().layer, ox, oy, nullptr, 0);
            } else if ((!shadow && litAreas) || (shadow && shadowAreas)) {
              sink.polyProc(sink.ctx, c1 - c0, qEnds.data(), qPoints, run, shadePen, body.color, 0,
                            CurBodyAttrs().layer, 0, 0, &shadeColour, patternClass);
            }
          }
        }
      }
      // The hatch works in model space, so the box and the offset are handed on rather than
      // applied here. The polygon number is made relative to the body's first polygon.
      if (H && contours > 0) {
        ModelBody* bq = nullptr;
        const int32_t firstPgon = GetBody(&bq, pg.body)->pgonFirst;
        LineProcOut3D target{sink.lineProc, sink.ctx};
        HatchPolygon3D(pg.body, pg.pgon - firstPgon, contours, ends.data(), nPoints, points3D.data(), clipBox, xOff,
                       yOff, Line3DOut{LineProcOutProc3D, &target});
      }
    }
    // The outline edges, each in the pen of the vertex it starts at.
    if ((!shadow && litLines) || (shadow && shadowLines)) {
      SetOutPen(255);
      int16_t prevPen = 0;
      Coord prev{}, start{};
      // An edge is drawn on reaching its end vertex, in the pen remembered from its start. For a
      // triangle A, B, C: B draws AB in A's pen, then C draws BC in B's pen and closes CA in its
      // own.
      for (size_t k = 0; k < verts.size(); ++k) {
        const hline::VisVertOut& v = verts[k];
        const Coord p{v.x, v.y};
        const int16_t pen = PgonEdgePen(v.flags, v.pen, own, shadow);
        // A new contour must begin with the hole-start flag: prev is not moved on at a contour's
        // end, so without the flag an edge would join the two contours.
        if (k == 0 || (v.flags & hline::kVisVertHoleStart) != 0) {
          start = prev = p;
          prevPen = pen;
          continue;
        }
        // Pen 0 means that the edge is not drawn, whatever the filter says.
        if (prevPen != 0 && (penFilter == 0 || penFilter == prevPen)) {
          SetOutPen(prevPen);
          if (const int16_t rc = line.Draw(prev.x, prev.y, p.x, p.y); rc < 0) return rc;
        }
        if ((v.flags & hline::kVisVertContourEnd) != 0) {
          if (pen != 0 && (penFilter == 0 || penFilter == pen)) {
            SetOutPen(pen);
            if (const int16_t rc = line.Draw(p.x, p.y, start.x, start.y); rc < 0) return rc;
          }
        } else {
          prev = p;
          prevPen = pen;
        }
      }
    }
  }
  return 0;
}
