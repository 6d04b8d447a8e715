/*
 * Draws a wall from the shared work state that WallGeom returns, or wipes the area it covered.
 * DrwWallPlain loads the wall, closes both ends and hands the unfitted corners to DrwWallBody; any
 * other caller must have loaded the same wall first. DrwWallBody either erases through
 * EraseWallOutline, EraseWallArea and InvalWallArea, or draws the faces, inside a display-list
 * group when recording. Snaps, openings and label are handled on both paths. The corner and
 * outline arrays start at index 1, with element 0 a placeholder, except in InvalWallArea, which
 * counts from 0.
 */
#include "walls/wall_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "geom/wall_geometry.h"
#include "plandraw/constr_draw.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/export_sinks.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/symbol_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/snap_grid.h"
#include "plandraw/display_options.h"
#include "walls/wall_body.h"
#include "walls/wall_ends.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_openings.h"
#include "plandraw/text_draw.h"

namespace {

// The outline's four edges as snap segments of the wall (taken back while removing).
void RegWallEdgeSnaps(int32_t wallInd, const Coord* c) {
  if (gRecording() == 0) return;
  const uint8_t kind = static_cast<uint8_t>(TypeCodeToKind(kWallType));
  if (gRemoving() != 0) {
    ForgetSnapElem(SnapRef{kind, 0, 0, wallInd});
    return;
  }
  for (int16_t i = 1; i <= 4; ++i) {
    // The modulo closes the ring: edge 4 runs from c[4] back to c[1], since 4 % 4 + 1 is 1.
    const Coord a = c[i], b = c[i % 4 + 1];
    AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, SnapRef{kind, 0, i, wallInd});
  }
}

// The erase pass: the area the wall covered, a little grown, is wiped and invalidated.
void EraseWallOutline(int32_t wallInd, const Coord* corners) {
  WallGeomWork& w = WallGeom();
  const double px = WinScaleX();
  // A near-zero invLen counts as length 0, which avoids a huge quotient and sends the wall to the
  // box branch below.
  const double len = w.invLen > 0.0001 ? 1.0 / w.invLen : 0.0;
  std::vector<Coord> pts{Coord{0.0, 0.0}};
  if (2.0 * px > len) {
    const Box3D& b = w.work.box3D;
    pts.push_back(Coord{b.xMin - px, b.yMin - px});
    pts.push_back(Coord{b.xMax + px, b.yMin - px});
    pts.push_back(Coord{b.xMax + px, b.yMax + px});
    pts.push_back(Coord{b.xMin - px, b.yMax + px});
    pts.push_back(pts[1]);
    EraseWallArea(wallInd, pts.data(), 5);
    return;
  }
  Coord b1{}, b2{}, b3{}, b4{};
  const bool thin = w.pixThick <= 2;
  // A wall at most 2 pixels thick gets a substitute band from -px to +px about its reference line,
  // so the wiped strip keeps some width however thin the wall is.
  if (thin) CalcBandCorners(&w.begPt, &w.endPt, &b1, &b2, &b3, &b4, -px, 2.0 * px, w.arcAng);
  if (!w.isStraight) {
    Coord p = corners[1], q = corners[3];
    if (thin) {
      ArcFacePoint(&b1, false, &p, w.begParamA);
      ArcFacePoint(&b3, false, &q, w.endParamB);
    }
    // The ring goes along face A from its begin and back along face B from its end, hence the
    // negative second sweep. With arcAng 1.5 and parameters 0.1 and 0.9 the first sweep is 1.5 *
    // 0.8 = 1.2.
    ArcChordPoints(p, w.arcAng * (w.endParamA - w.begParamA), &pts);
    ArcChordPoints(q, -w.arcAng * (w.endParamB - w.begParamB), &pts);
    pts.push_back(pts[1]);
    // The count leaves out the repeated closing point, because InvalWallArea draws the last side
    // back to the first point itself.
    EraseWallArea(wallInd, pts.data(), static_cast<int32_t>(pts.size()) - 1);
    return;
  }
  if (thin) {
    auto at = [&](const Coord& c, double t) { return Coord{c.x + w.refDir.x * t, c.y + w.refDir.y * t}; };
    pts.push_back(at(b1, w.begParamA));
    pts.push_back(at(b1, w.endParamA));
    pts.push_back(at(b3, w.endParamB));
    pts.push_back(at(b3, w.begParamB));
  } else {
    for (int k = 1; k <= 4; ++k) pts.push_back(corners[k]);
  }
  pts.push_back(pts[1]);
  EraseWallArea(wallInd, pts.data(), 5);
}

}  // namespace

void DrwWallPlain(int32_t wallInd, Coord pts[5]) {
  if (!LoadWallWork(wallInd, true, true, true)) return;
  WallGeomWork& w = WallGeom();
  // The caps go into segList, which DrwWallBody empties once the faces are done, so they must be
  // added before that call.
  FreeEndCap(&w.faceABeg, &w.faceBBeg);
  FreeEndCap(&w.faceAEnd, &w.faceBEnd);
  pts[0] = Coord{0.0, 0.0};
  pts[1] = w.faceABeg;
  pts[2] = w.faceAEnd;
  pts[3] = w.faceBEnd;
  pts[4] = w.faceBBeg;
  w.plainMode = true;
  DrwWallBody(wallInd, pts);
  w.plainMode = false;
  if (gRecording() != 0) RegWallCornerSnaps(wallInd, w.begPt, w.endPt, pts);
  FreeWallJunctions();
}

void DrwWallBody(int32_t wallInd, const Coord* corners) {
  WallGeomWork& w = WallGeom();
  // The corners only make sense together with the work state of the same wall, so a call for a
  // wall that is not loaded does nothing.
  if (w.wallInd != wallInd || corners == nullptr) return;
  const uint8_t target = gDrawTarget();
  if (gRemoving() != 0) {
    EraseWallOutline(wallInd, corners);
  } else {
    int32_t group = -1;
    if (gRecording() != 0) {
      DispGroupRec g{};
      g.opcode = kDispWallGroup;
      // A negative contour pen is stored as 0; cast directly, -1 would become 255.
      g.pen = static_cast<uint8_t>(std::max<int8_t>(w.work.contourPen(), 0));
      g.key = wallInd;
      g.size = sizeof g;
      if (AddDispRec(&gMainDispList(), &g, sizeof g, true) == 0) group = gMainDispList().openGroup;
    }
    if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
    if (target != kTargetDump) DrwWallFaces(wallInd, corners);
    if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
    // The group stays -1 when not recording or when AddDispRec failed, and then there is nothing
    // to close.
    if (group >= 0 && gOpAborted() == 0) CloseDispGroup(&gMainDispList(), nullptr, 0, group);
  }
  RegWallEdgeSnaps(wallInd, corners);
  w.segList.clear();
  DrwWallOpenings(wallInd);
  if (w.work.label >= 1) DrwLabel(w.work.label);
  if (target == kTargetExport && GetDxfSinks().dxfElemBracket() != 0) GetDxfSinks().endExpElem();
  tb::PenNormal();
}

void EraseWallArea(int32_t wallInd, const Coord* points, int32_t n) {
  const WallGeomWork& w = WallGeom();
  if (points == nullptr || n < 2) return;
  if (gRecording() != 0) {
    // Every group the wall left (a wall drawn twice while recording has two).
    for (int k = 0; k < 64; ++k) {
      const int32_t before = gMainDispList().used;
      RemoveDispRecs(kDispWallGroup, wallInd);
      if (gMainDispList().used == before) break;
    }
  }
  PenPatWhite();
  int16_t pen = w.work.contourPen();
  const SkinList& s = w.skins;
  if (GetDisplayOptions().trueLineWidths != 0 && s.count > 1) {
    // The widest pen decides how far the wipe reaches: with a contour of 0.25 mm and skin pens of
    // 0.35 and 0.50 mm, the 0.50 mm pen is passed on. Pen numbers outside 1 to 99 count as width
    // 0.
    auto widthOf = [](int16_t p) { return p >= 1 && p <= 99 ? GetPenWidthMM(p) : 0.0; };
    double width = widthOf(pen);
    if (s.ownPens != 0) {
      for (int16_t k = 0; k < s.count; ++k) {
        const int16_t c = s.skins[k].contourPen;
        if (c >= 1 && c <= 99 && widthOf(c) > width) {
          pen = c;
          width = widthOf(c);
        }
      }
    } else if (w.work.fillPen >= 1 && w.work.fillPen <= 99 && widthOf(w.work.fillPen) > width) {
      pen = w.work.fillPen;
    }
  }
  InvalWallArea(points + 1, n - 1, pen);
  PenPatBlack();
}

void InvalWallArea(const Coord* points, int32_t n, int16_t pen) {
  if (points == nullptr || n < 1) return;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  // A pen 0 or 1 pixel wide gives a grow of 3.
  const int16_t grow = static_cast<int16_t>(std::max<int16_t>(GetPenPixWidth(pen), 1) + 2);
  tb::Rect r{};
  const tb::Point p0 = CoordToPt(points[0]);
  SetPixRect(&r, p0.h, p0.v, p0.h, p0.v);
  // While the polygon is open, MoveTo and LineTo record its outline instead of drawing it; r
  // gathers the bounds in the same pass.
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(p0.h, p0.v);
  for (int32_t i = 1; i < n; ++i) {
    const tb::Point p = CoordToPt(points[i]);
    tb::LineTo(p.h, p.v);
    r.left = std::min(r.left, p.h);
    r.right = std::max(r.right, p.h);
    r.top = std::min(r.top, p.v);
    r.bottom = std::max(r.bottom, p.v);
  }
  tb::LineTo(p0.h, p0.v);
  tb::ClosePoly();
  FillPolyWhite(poly);
  // The polygon's edges widened by the pen: framed in white with the grown pen.
  tb::PenState saved;
  tb::GetPenState(&saved);
  PenPatWhite();
  tb::PenSize(grow, grow);
  tb::Rect frame = r;
  tb::InsetRect(&frame, static_cast<int16_t>(-grow), static_cast<int16_t>(-grow));
  // The pen hangs to the right of and below its path, so the polygon is moved up and left by half
  // the pen: with grow 3 the shift is 1 pixel and the frame is centred on the outline.
  tb::OffsetPoly(poly, static_cast<int16_t>(-grow / 2), static_cast<int16_t>(-grow / 2));
  tb::FramePoly(poly);
  tb::SetPenState(&saved);
  tb::KillPoly(poly);
  tb::InvalRect(&frame);
}
