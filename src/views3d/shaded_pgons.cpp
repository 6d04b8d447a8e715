/*
 * Paints a list of hidden-line polygons into an offscreen image and copies the image to the
 * window. FillHPgonsWindow walks the list from 1 upwards, so a later polygon covers what an
 * earlier one painted. For each polygon it picks a shade from the normal and the light, turns the
 * shade into a pattern, a pattern index and the port's foreground colour, then passes the contours
 * through one reused ShadeCapture. The capture is replayed between openPoly and closePoly, so
 * colour and pattern must be chosen before the flush. Edges follow the fill of their own polygon,
 * or they would be painted over.
 */
#include "views3d/shaded_pgons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/render_mats.h"
#include "M/store/view3d_access.h"
#include "base/dyn_arrays.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "plandraw/draw_procs.h"
#include "plandraw/poly_clip.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/passes/vis_pgons.h"
#include "views3d/surface_hatch.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"
#include "windows/image_worlds.h"
#include "windows/view3d_state.h"

namespace {

constexpr int16_t kShadeFail = -1111;
constexpr int16_t kRampTop = 14;

// The field is sign and magnitude, not two's complement: bit 4 is the sign and the low four bits
// are the size. For example 15 gives 1, 23 gives -7/15, and 16 gives a negative zero.
double NormalField(uint16_t f) { return f <= 15 ? f / 15.0 : -((f - 16) / 15.0); }

// The view's light direction; (0, 0, 1) without a view.
void LightDir3D(double l[3]) {
  const View3DState* v = CurView3DState();
  l[0] = v != nullptr ? v->lightDir[0] : 0;
  l[1] = v != nullptr ? v->lightDir[1] : 0;
  l[2] = v != nullptr ? v->lightDir[2] : 1;
}

// Rounds halves upwards. With 14 levels, v = -10 gives 10 on a front face and 4 on a back face. A
// NaN would pass through the clamp and make the integer cast undefined, so values that are not
// finite become 0 first. A negative level count is taken as 0.
int16_t ShadeOfValue(double v, bool backFace, int16_t levels) {
  if (v < 0) v = backFace ? -0.4 * v : -v;
  if (!std::isfinite(v)) v = 0;
  const double s = std::floor(v + 0.5);
  return static_cast<int16_t>(std::clamp(s, 0.0, static_cast<double>(std::max<int16_t>(levels, 0))));
}

// ---- The polygon capture ----

struct ShadeCapture {
  std::vector<Coord> points;      // model plane
  // Starts with 0, so contour k (from 1) holds the points ends[k - 1] up to but not including
  // ends[k].
  std::vector<int32_t> ends{0};   // contour ends (point counts)
  // Runs parallel to points, one entry for each; FlushCapturedPgon skips the hatch when the two
  // sizes differ.
  std::vector<Coord3D> points3D;  // model space, with the hatch option
  bool hatch = false;
  int32_t body = 0, pgon = 0;
  bool newContour = true;
  Box box{};
  bool boxSet = false;
};

// The capture's arrays, made room for in their steps (points 30, contour ends 10, the model-space
// points 30 with the hatch option); -1111 when the memory is not there.
int16_t BeginPolyCapture(ShadeCapture* c, bool hatch) {
  *c = ShadeCapture{};
  c->hatch = hatch;
  try {
    c->points.reserve(30);
    c->ends.reserve(10);
    if (hatch) c->points3D.reserve(30);
  } catch (const std::bad_alloc&) {
    return kShadeFail;
  }
  return 0;
}

// The capture's arrays given back.
void FreePolyCapture(ShadeCapture* c) { *c = ShadeCapture{}; }

// Clearing keeps the vectors' memory for the next polygon, and the hatch option stays as
// BeginPolyCapture set it.
void StartCapturedPgon(ShadeCapture* c, int32_t body, int32_t pgon) {
  c->points.clear();
  c->ends.assign(1, 0);
  c->points3D.clear();
  c->body = body;
  c->pgon = pgon;
  c->newContour = true;
  c->boxSet = false;
}

void AddCapturedPoint(ShadeCapture* c, double x, double y, double z) {
  c->points.push_back(Coord{x, y});
  // ends has a single entry until the first contour is closed, so the box covers the first contour
  // and later contours do not widen it.
  if (c->ends.size() == 1) {
    if (!c->boxSet) c->box = Box{x, y, x, y}, c->boxSet = true;
    c->box =
        Box{std::min(c->box.xMin, x), std::min(c->box.yMin, y), std::max(c->box.xMax, x), std::max(c->box.yMax, y)};
  }
  if (c->hatch) {
    double mx = x, my = y, mz = z;
    UnprojByView(&mx, &my, &mz);  // view space back to the model (through the camera)
    c->points3D.push_back(Coord3D{mx, my, mz});
  }
}

// The start point is stored for the first edge of a contour alone; after that each edge adds its
// end. Edges must therefore come in order, each starting where the last one ended. A triangle's
// three edges give four points, the last repeating the first.
void AddCapturedEdge(ShadeCapture* c, double x1, double y1, double z1, double x2, double y2, double z2) {
  if (c->newContour) AddCapturedPoint(c, x1, y1, z1);
  c->newContour = false;
  AddCapturedPoint(c, x2, y2, z2);
}

// A contour that received no points adds no end, so empty ranges do not get into ends. The next
// edge will store its start point again.
void EndCapturedContour(ShadeCapture* c) {
  if (static_cast<int32_t>(c->points.size()) > c->ends.back())
    c->ends.push_back(static_cast<int32_t>(c->points.size()));
  c->newContour = true;
}

// Replays the contours as moveTo and lineTo calls in pixels; the caller must have opened the
// polygon. False means that nothing was put out.
bool EmitPoints(const std::vector<Coord>& pts, const std::vector<int32_t>& ends) {
  const DrawProcs& procs = GetDrawProcs();
  if (pts.empty() || procs.moveTo == nullptr || procs.lineTo == nullptr) return false;
  int16_t h0 = 0, v0 = 0;
  ModelToPix(&h0, &v0, pts[0].x, pts[0].y);
  for (size_t k = 1; k < ends.size(); ++k) {
    const int32_t from = ends[k - 1], to = ends[k];
    if (to - from < 1) continue;
    int16_t h = 0, v = 0;
    ModelToPix(&h, &v, pts[static_cast<size_t>(from)].x, pts[static_cast<size_t>(from)].y);
    procs.moveTo(h, v);
    for (int32_t i = from + 1; i < to; ++i) {
      ModelToPix(&h, &v, pts[static_cast<size_t>(i)].x, pts[static_cast<size_t>(i)].y);
      procs.lineTo(h, v);
    }
    // A later contour already ends on its own first point, so this line runs back along the path
    // by which the contour was reached from the first one. The two bridging lines coincide and
    // enclose no area.
    if (k > 1) procs.lineTo(h0, v0);
  }
  return true;
}

// The captured polygon into the image: dropped outside the image, drawn as it is inside, else its
// contours joined into one outline and clipped to the image. True when something was drawn.
bool EmitCapturedPgon(const ShadeCapture& c) {
  if (c.points.size() < 3 || !c.boxSet) return false;
  Box image{};
  GetImageModelBox(&image);
  // The comparisons are strict, so a polygon whose box just touches the image's border still goes
  // on to be drawn or clipped.
  if (c.box.xMax < image.xMin || c.box.xMin > image.xMax || c.box.yMax < image.yMin || c.box.yMin > image.yMax) {
    return false;
  }
  if (c.box.xMin >= image.xMin && c.box.xMax <= image.xMax && c.box.yMin >= image.yMin && c.box.yMax <= image.yMax) {
    return EmitPoints(c.points, c.ends);
  }
  // The clipper takes one outline, so each contour after the first is followed by a return to the
  // very first point. Two contours of 5 stored points each become 5 + 5 + 1 = 11 points.
  std::vector<Coord> joined;
  for (size_t k = 1; k < c.ends.size(); ++k) {
    for (int32_t i = c.ends[k - 1]; i < c.ends[k]; ++i) joined.push_back(c.points[static_cast<size_t>(i)]);
    if (k > 1) joined.push_back(c.points[0]);
  }
  if (joined.size() < 3) return false;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(joined.size() * sizeof(Coord)));
  if (h == nullptr) return false;
  std::memcpy(*h, joined.data(), joined.size() * sizeof(Coord));
  // The clipper works with the index of the last point, not the count: 11 points go in as 10. It
  // writes the new index back, and the points are then read afresh through the handle.
  int32_t last = static_cast<int32_t>(joined.size()) - 1;
  ClipPolyToRect(&last, h, &image);
  bool drawn = false;
  // An index below 2 means that fewer than three points are left, which enclose nothing.
  if (last >= 2) {
    std::vector<Coord> clipped(static_cast<size_t>(last) + 1);
    std::memcpy(clipped.data(), *h, clipped.size() * sizeof(Coord));
    drawn = EmitPoints(clipped, {0, last + 1});
  }
  tb::DisposeHandle(h);
  return drawn;
}

// Records the captured outline as a polygon and then fills it, or discards it through killPoly
// when nothing was put out. An index below 1 selects fillCurPoly, a higher one paintCurPoly. The
// capture is emptied at the end in either case.
void FlushCapturedPgon(ShadeCapture* c, const tb::Pattern* pattern, int16_t index) {
  const DrawProcs& procs = GetDrawProcs();
  if (procs.openPoly != nullptr) procs.openPoly();
  const bool drawn = EmitCapturedPgon(*c);
  if (procs.closePoly != nullptr) procs.closePoly();
  if (drawn) {
    if (index < 1) {
      if (procs.fillCurPoly != nullptr) procs.fillCurPoly(pattern);
    } else if (procs.paintCurPoly != nullptr) {
      procs.paintCurPoly(pattern);
    }
    if (c->hatch && c->points3D.size() == c->points.size()) {
      // The hatch wants each contour closed by a repeat of its first point, 1-based.
      std::vector<Coord3D> pts(1);
      // pts[0] is an unused filler, so ends holds the 1-based index of each contour's last point,
      // and the counts passed on are one less than the vector sizes.
      std::vector<int32_t> ends{0};
      for (size_t k = 1; k < c->ends.size(); ++k) {
        const int32_t from = c->ends[k - 1], to = c->ends[k];
        for (int32_t i = from; i < to; ++i) pts.push_back(c->points3D[static_cast<size_t>(i)]);
        pts.push_back(c->points3D[static_cast<size_t>(from)]);
        ends.push_back(static_cast<int32_t>(pts.size()) - 1);
      }
      ModelBody* bp = nullptr;
      // The captured polygon number counts through the whole model; the hatch gets it relative to
      // the body, 0 for the body's first polygon.
      const int32_t firstPgon = GetBody(&bp, c->body)->pgonFirst;
      LineProcOut3D target{DrawLine3DProc, nullptr};
      HatchPolygon3D(c->body, c->pgon - firstPgon, static_cast<int32_t>(ends.size()) - 1, ends.data(),
                     static_cast<int32_t>(pts.size()) - 1, pts.data(), nullptr, 0, 0,
                     Line3DOut{LineProcOutProc3D, &target});
    }
  } else if (procs.killPoly != nullptr) {
    procs.killPoly();
  }
  StartCapturedPgon(c, 0, 0);
}

void UseColour3D(const tb::RGBColor& colour) { SetForeRGB3D(&colour); }

// Holds the image world locked and current for one block. Lock saves the port and device before
// switching; the destructor unlocks and puts them back on every way out. When locking fails, the
// port was never changed and the destructor does nothing.
struct ShadeImageScope {
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  bool locked = false;
  bool Lock() {
    if (LockImageWorld() != 0) return false;
    locked = true;
    tb::GetGWorld(&port, &device);
    SetImageWorldPort();
    return true;
  }
  ~ShadeImageScope() {
    if (!locked) return;
    UnlockImageWorld();
    tb::SetGWorld(port, device);
  }
};

}  // namespace

// Bits 10 to 14 hold x, 5 to 9 y and 0 to 4 z; bit 15 is not part of the vector. The code 0x000F,
// for example, is (0, 0, 1).
void UnpackNormalCode(uint16_t code, double* x, double* y, double* z) {
  *x = NormalField((code >> 10) & 0x1f);
  *y = NormalField((code >> 5) & 0x1f);
  *z = NormalField(code & 0x1f);
}

int16_t ShadeOfNormal(int16_t levels, uint16_t code) {
  double n[3], l[3];
  UnpackNormalCode(code, &n[0], &n[1], &n[2]);
  LightDir3D(l);
  const double v = levels * (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
  return ShadeOfValue(v, (code & 0x8000) != 0, levels);
}

// pgon is numbered through the whole model and must lie in the body's own range; a body or polygon
// outside its range gives shade 0.
int16_t ShadeOfPgon(int32_t body, int32_t pgon, int16_t levels) {
  if (body < 1 || body > GetBodyNum()) return 0;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetCurBody(&bp, body);
  if (pgon < b.pgonFirst || pgon > b.pgonLast) return 0;
  ModelPgon* pp = nullptr;
  const int32_t ivect = GetCurPgon(&pp, pgon)->ivect;
  double n[3] = {0, 0, 1}, l[3];
  m3d::GetCurPgonNormal(b.vectFirst, ivect, &n[0], &n[1], &n[2]);
  LightDir3D(l);
  const double v = levels * (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
  return ShadeOfValue(v, (b.status & 0x0001) != 0, levels);
}

// The division is done on the packed magnitude and drops the remainder: 14 becomes 4, and 30 (-14)
// becomes 20 (-4). With 14 levels and the light along z, a z field of 15 dims to 5, and the shade
// falls from 14 to 5.
uint16_t DimNormal(uint16_t code) {
  auto dim = [](uint16_t f) -> uint16_t {
    return f <= 15 ? static_cast<uint16_t>(f / 3) : static_cast<uint16_t>(16 + (f - 16) / 3);
  };
  return static_cast<uint16_t>((code & 0x8000) | (dim((code >> 10) & 0x1f) << 10) | (dim((code >> 5) & 0x1f) << 5) |
                               dim(code & 0x1f));
}

// A result of 0 tells the caller to leave the edge out. The hidden and cut flags win over
// everything else, and the environment block is read for shadowed polygons alone.
int16_t PgonEdgePen(int16_t vertFlags, int16_t vertPen, bool own, bool shadowed) {
  if ((vertFlags & (hline::kVisVertHiddenEdge | hline::kVisVertOnCut)) != 0) return 0;
  if (!shadowed) return vertPen;
  uint8_t block[32];
  GetEnvBlock32(block);
  if (block[0] == 0) return 1;
  return own ? vertPen : 0;
}

void MatShadeColor3D(int16_t material, int16_t shade, tb::RGBColor* colour) {
  *colour = tb::RGBColor{0, 0, 0};
  if (material < 1 || material > m3d::GetUMATNum()) return;
  uint16_t base[3];
  m3d::GetUMatColor(material, base);
  DynArr ramp{};
  InitDynArr(&ramp, 16, 8);
  if (m3d::BuildShadeRamp(base, &ramp) == 0 && ramp.count > 0) {
    // Ramp items count from 1, so shade 0 is item 1 and shade 14 item 15. A shorter ramp gives its
    // last item: shade 14 of a ramp with 10 items takes item 10.
    const int32_t at = std::clamp<int32_t>(shade, 0, kRampTop) + 1;
    uint16_t entry[4];
    std::memcpy(entry, DynArrItemPtr(&ramp, std::min(at, ramp.count)), sizeof entry);
    *colour = tb::RGBColor{entry[0], entry[1], entry[2]};
  }
  FreeDynArr(&ramp);
}

// The shade is carried in one of three ways: in black and white by the pattern, with the
// material's plain colour; for a type 7 material not at all; otherwise by the colour from the
// ramp. The first two leave *index at 0, which makes the flush use fillCurPoly.
void ShadeFill(int16_t shade, int16_t material, tb::Pattern* pattern, int16_t* index, tb::RGBColor* colour) {
  *index = 0;
  if (BWDepth3D()) {
    // Patterns in a list count from 1, hence shade + 1.
    tb::GetIndPattern(pattern, 0, static_cast<int16_t>(shade + 1));
    uint16_t c[3] = {0, 0, 0};
    if (material >= 1 && material <= m3d::GetUMATNum()) m3d::GetUMatColor(material, c);
    *colour = tb::RGBColor{c[0], c[1], c[2]};
    return;
  }
  if (material >= 1 && material <= m3d::GetUMATNum() && m3d::IsUMatType7(material)) {
    uint16_t c[3];
    m3d::GetUMatColor(material, c);
    *colour = tb::RGBColor{c[0], c[1], c[2]};
    GetStdPattern(pattern, 0);
    return;
  }
  if ((GetEnvDispFlags() & 0x0800) != 0 && (m3d::GetHPgonSet() == 0 || m3d::GetSlotRun(9) == 1)) {
    *index = m3d::GetMatClass(material);
  }
  GetStdPattern(pattern, *index);
  MatShadeColor3D(material, shade, colour);
}

void SetShadeOfNormal(uint16_t code, int16_t material, tb::Pattern* pattern, int16_t* index) {
  tb::RGBColor colour{};
  ShadeFill(ShadeOfNormal(ShadeSteps3D(), code), material, pattern, index, &colour);
  UseColour3D(colour);
}

void SetShadeOfPgon(int32_t body, int32_t pgon, int16_t material, tb::Pattern* pattern, int16_t* index) {
  tb::RGBColor colour{};
  ShadeFill(ShadeOfPgon(body, pgon, ShadeSteps3D()), material, pattern, index, &colour);
  UseColour3D(colour);
}

int16_t FillHPgonsWindow(bool lines, bool fill, const tb::RGBColor* fixed) {
  if (!lines && !fill) return 0;
  const View3DState* view = CurView3DState();
  const uint16_t viewFlags = view != nullptr ? view->flags : 0;
  ShadeCapture capture;
  if (const int16_t err = BeginPolyCapture(&capture, (viewFlags & kViewMethodOpt) != 0); err != 0) return err;
  {
    // The inner block ends before the copy to the window, so by then the image is unlocked and the
    // former port is current again.
    ShadeImageScope image;
    if (!image.Lock()) {
      FreePolyCapture(&capture);
      return kShadeFail;
    }
    const bool shadows = (viewFlags & kViewShadowsShown) != 0;
    const int32_t n = m3d::GetHPgonNum(), nv = m3d::GetHPverNum();
    m3d::SetHPgonRange(1, n, 1);
    tb::Pattern pattern{};
    GetStdPattern(&pattern, 0);
    int16_t index = 0;
    for (int32_t i = 1; i <= n; ++i) {
      // True for two neighbouring numbers in every 128 (128 and 129, 256 and 257), which keeps the
      // check cheap. An interrupt ends the loop alone: the polygons painted so far are still
      // copied to the window and the result is 0.
      if ((i & 0x7e) == 0 && CheckInterrupt(false)) break;
      m3d::HPgonRec* raw = nullptr;
      hline::VisPgonOut pg{};
      std::memcpy(&pg, m3d::GetHPgon(&raw, i), sizeof pg);
      if (pg.flags < 0) continue;
      // A vertex range outside the list is not drawn.
      if (pg.first < 1 || pg.last < pg.first || pg.last > nv) continue;
      const bool own = (pg.flags & hline::kVisPgonOwn) != 0;
      bool shadowed = (pg.flags & hline::kVisPgonShadowed) != 0;
      // With shadows off, a shadow piece is left out, while a shadowed polygon of its own is drawn
      // as if lit.
      if (!shadows) {
        if (shadowed && !own) continue;
        shadowed = false;
      }
      const uint16_t code =
          shadowed ? DimNormal(static_cast<uint16_t>(pg.normalCode)) : static_cast<uint16_t>(pg.normalCode);
      // Such a polygon has its hidden and cut edges stroked in its own fill colour, even when no
      // lines were asked for, so they do not show up as outlines.
      const bool seams = (pg.flags & hline::kVisPgonNormalised) != 0;
      auto chooseFill = [&] {
        if (fixed != nullptr) {
          UseColour3D(*fixed);
          GetStdPattern(&pattern, 0);
          index = 0;
        } else if (!ShadeOutFills() || shadowed) {
          // A shadowed polygon comes this way even when ShadeOutFills is true: the dimming exists
          // only in code, and SetShadeOfPgon would shade from the model's undimmed normal.
          SetShadeOfNormal(code, pg.material, &pattern, &index);
        } else {
          SetShadeOfPgon(pg.body, pg.pgon, pg.material, &pattern, &index);
        }
      };
      if (fill || seams) chooseFill();
      m3d::SetHPverRange(pg.first, pg.last, 1);
      std::vector<hline::VisVertOut> verts(static_cast<size_t>(pg.last - pg.first + 1));
      for (int32_t k = pg.first; k <= pg.last; ++k) {
        m3d::HPverRec* pv = nullptr;
        std::memcpy(&verts[static_cast<size_t>(k - pg.first)], m3d::GetHPver(&pv, k), sizeof(hline::VisVertOut));
      }
      const double c = pg.plane[2];
      // Solves the polygon's plane for z. With plane (0, 0.6, 0.8, 4), y = 5 gives (4 - 3) / 0.8 =
      // 1.25. A plane seen edge-on has no single z and gets 0 instead of a division by almost
      // nothing. The capture uses this z for the hatch points alone.
      auto depth = [&](double x, double y) {
        return std::fabs(c) > 1e-12 ? (pg.plane[3] - pg.plane[1] * y - pg.plane[0] * x) / c : 0.0;
      };
      // Each contour: from its first vertex to the one with the contour-end flag (or the last).
      std::vector<std::pair<size_t, size_t>> contours;
      // Both indexes are inclusive. Seven vertices with the end flag on vertex 3 give {0, 3} and
      // {4, 6}.
      for (size_t s = 0; s < verts.size();) {
        size_t e = s;
        while (e + 1 < verts.size() && (verts[e].flags & hline::kVisVertContourEnd) == 0) ++e;
        contours.push_back({s, e});
        s = e + 1;
      }
      if (fill) {
        StartCapturedPgon(&capture, pg.body, pg.pgon);
        for (const auto& [s, e] : contours) {
          for (size_t k = s; k <= e; ++k) {
            const hline::VisVertOut& a = verts[k];
            // The last vertex pairs with the contour's first, which closes the contour without a
            // repeated vertex in the list.
            const hline::VisVertOut& b = verts[k == e ? s : k + 1];
            AddCapturedEdge(&capture, a.x, a.y, depth(a.x, a.y), b.x, b.y, depth(b.x, b.y));
          }
          EndCapturedContour(&capture);
        }
        FlushCapturedPgon(&capture, &pattern, index);
      }
      if (lines || seams) {
        if (fill) SetOutPen(255);
        for (const auto& [s, e] : contours) {
          for (size_t k = s; k <= e; ++k) {
            const hline::VisVertOut& a = verts[k];
            const hline::VisVertOut& b = verts[k == e ? s : k + 1];
            if (seams && (a.flags & (hline::kVisVertHiddenEdge | hline::kVisVertOnCut)) != 0) {
              // Chosen again for each such edge, because an ordinary edge drawn before it has gone
              // through UseOutPen.
              chooseFill();
              DrawSegToPix(a.x, a.y, b.x, b.y);
              SetOutPen(255);
              continue;
            }
            if (!lines) continue;
            // The flags and pen of an edge are those of the vertex where it starts.
            const int16_t pen = PgonEdgePen(a.flags, a.pen, own, shadowed);
            if (pen == 0) continue;
            UseOutPen(pen);
            DrawSegToPix(a.x, a.y, b.x, b.y);
          }
        }
      }
    }
    // Also reached after an interrupt, so the range set before the loop does not stay in force.
    m3d::SetHPgonRange(-1, -2, 1);
  }
  FreePolyCapture(&capture);
  CopyImageToWindow(false);
  return 0;
}
