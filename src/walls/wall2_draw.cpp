#include "walls/wall2_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/opening_chain.h"
#include "geom/angles_arcs.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/constr_draw.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/poly_fill.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"
#include "walls/wall2_links.h"
#include "walls/wall2_outline.h"
#include "walls/wall2_spans.h"
#include "walls/wall2_trim.h"

namespace {

constexpr uint8_t kRefEndKind = 55;
constexpr uint8_t kRefLineKind = 21;
constexpr uint8_t kVertexKind = 56;
constexpr int16_t kFillPlotPen = 124;

// The Wall2 being drawn: its index and a copy of its record.
struct Wall2DrawCtx {
  int32_t ind = 0;
  Wall2 rec{};
};
Wall2DrawCtx gCtx;

using Polyline = std::vector<Coord>;

Polyline RefLine(const Wall2& w) {
  Polyline pts{w.begC};
  if (!AppendWall2Arc(&pts, w.begC, w.endC, std::fabs(w.arcAngle) >= kWall2Eps ? w.arcAngle : 0.0)) pts.push_back(w.endC);
  return pts;
}

// The closed outline as one polyline, its arcs tessellated.
Polyline OutlinePolyline(const Wall2Poly& poly) {
  Polyline pts{poly.pts[1]};
  for (int32_t i = 1; i < poly.n(); ++i) {
    AppendWall2Arc(&pts, poly.pts[static_cast<size_t>(i)], poly.pts[static_cast<size_t>(i) + 1], poly.EdgeSweep(i));
  }
  return pts;
}

// The visible pieces of every edge of the trimmed outline: each span [t0, t1] of an edge becomes the
// piece between the edge's points at t0 and t1 (on an arc, turned about its centre by that fraction
// of its sweep).
std::vector<Polyline> SpanPieces(const Wall2Poly& work) {
  std::vector<Polyline> out;
  const int32_t n = work.n();
  RescaleSpans(n - 1);
  for (int32_t i = 1; i < n; ++i) {
    const Coord a = work.pts[static_cast<size_t>(i)], b = work.pts[static_cast<size_t>(i) + 1];
    const double sweep = work.EdgeSweep(i);
    Coord centre{};
    const bool curved = std::fabs(sweep) >= kWall2Eps && CalcArcCenter(&a, &b, sweep, &centre);
    const std::vector<double> spans = GetEdgeSpans(i);
    for (size_t k = 0; k + 1 < spans.size(); k += 2) {
      const double t0 = spans[k], t1 = spans[k + 1];
      if (!(t1 - t0 > kSpanEps)) continue;
      auto at = [&](double t) {
        return curved ? RotateAbout(centre, a, t * sweep) : Coord{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      };
      const Coord from = at(t0), to = at(t1);
      Polyline piece{from};
      if (!curved || !AppendWall2Arc(&piece, from, to, (t1 - t0) * sweep)) piece.push_back(to);
      out.push_back(std::move(piece));
    }
  }
  return out;
}

// Draws a polyline as line records of the pen; while recording its pixel segments are kept for the
// display list.
void DrawPolyline(const Polyline& pts, int16_t pen, int16_t layer, int16_t width, std::vector<tb::Point>* pix) {
  for (size_t i = 1; i < pts.size(); ++i) {
    Line line{};
    line.head.state = static_cast<int8_t>(pen);
    line.head.layer = layer;
    line.lineType = 1;
    line.beg = pts[i - 1];
    line.end = pts[i];
    tb::Point ends[2];
    if (DrwLineRec(&line, 0, false, width, ends) && pix != nullptr) {
      pix->push_back(ends[0]);
      pix->push_back(ends[1]);
    }
  }
}

// The segments of the pixel list as one record (opcode 9) of the open display-list group; kind 3
// draws them with a 2 x 2 pen.
void AppendSegRecord(const std::vector<tb::Point>& pix, int16_t pen, int16_t width, uint8_t kind) {
  if (pix.empty()) return;
  DispSegsRec rec{};
  rec.h.opcode = kDispWall2Lines;
  rec.h.kind = kind;
  rec.h.pen = static_cast<uint8_t>(pen);
  rec.h.lineTypeInd = 1;
  rec.h.width = width;
  rec.h.key = gCtx.ind;
  rec.segCount = static_cast<int32_t>(pix.size() / 2);
  rec.h.size = static_cast<int32_t>(sizeof rec + pix.size() * sizeof(tb::Point));
  std::vector<uint8_t> bytes(static_cast<size_t>(rec.h.size));
  std::memcpy(bytes.data(), &rec, sizeof rec);
  std::memcpy(bytes.data() + sizeof rec, pix.data(), pix.size() * sizeof(tb::Point));
  AddDispRec(&gMainDispList(), bytes.data(), rec.h.size, false);
}

// The reference line's end points (55) and the line itself (21); taken back while removing.
void RefSnapMarks(const Wall2& w) {
  const bool removing = gRemoving() != 0;
  const SnapKey beg{kRefEndKind, 0, 1}, end{kRefEndKind, 0, 2};
  const SnapRef line{kRefLineKind, 0, static_cast<int16_t>(w.refFaceVertex), gCtx.ind};
  if (removing) {
    RemoveSnapPoint(CoordToPt(w.begC), beg, gCtx.ind);
    RemoveSnapPoint(CoordToPt(w.endC), end, gCtx.ind);
    ForgetSnapElem(line);
    return;
  }
  AddSnapPoint(CoordToPt(w.begC), beg, gCtx.ind);
  AddSnapPoint(CoordToPt(w.endC), end, gCtx.ind);
  ElemEdge edge{};
  if (std::fabs(w.arcAngle) >= kWall2Eps && CalcArcCenter(&w.begC, &w.endC, w.arcAngle, &edge.centre)) {
    edge.begPt = w.arcAngle > 0.0 ? w.begC : w.endC;
    edge.endPt = w.arcAngle > 0.0 ? w.endC : w.begC;
    edge.radius = std::hypot(edge.begPt.x - edge.centre.x, edge.begPt.y - edge.centre.y);
    AddSnapArc(edge, line);
  } else {
    AddSnapSegment(CoordToPt(w.begC), CoordToPt(w.endC), w.begC, w.endC, line);
  }
}

// The outline's vertices (56) that are not reference line ends.
void VertexSnapMarks(const Wall2& w, const Wall2Poly& work) {
  const bool removing = gRemoving() != 0;
  auto differs = [](Coord a, Coord b) { return std::fabs(a.x - b.x) > kWall2Eps || std::fabs(a.y - b.y) > kWall2Eps; };
  for (int32_t i = 1; i < work.n() && i <= INT16_MAX; ++i) {
    const Coord p = work.pts[static_cast<size_t>(i)];
    if (!differs(p, w.begC) || !differs(p, w.endC)) continue;
    const SnapKey key{kVertexKind, 0, static_cast<int16_t>(i)};
    if (removing) {
      RemoveSnapPoint(CoordToPt(p), key, gCtx.ind);
    } else {
      AddSnapPoint(CoordToPt(p), key, gCtx.ind);
    }
  }
}

void FillWall2Outline(const PolySubRec& sub) {
  const Wall2& w = gCtx.rec;
  const int32_t poly = sub.poly;
  const Coord* coords = GetPolyCoords(poly);
  const int32_t* ends = GetPolyEnds(poly);
  if (coords == nullptr || ends == nullptr || GetPolyPointCount(poly) < 4) return;
  if (GetFillDisplayOptions().cutFillMode == 1) return;
  if (gPlotPass() != 0 && !GetPlotSinks().activePen(w.fillPen, 0.0) && !GetPlotSinks().activePen(kFillPlotPen, 0.0)) return;
  FillDesc desc{};
  desc.poly = poly;
  desc.contourPen = 0;
  desc.fillPen = static_cast<uint8_t>(std::clamp<int16_t>(w.fillPen, 0, 255));
  desc.contourLType = 1;
  desc.fillInd = w.fillInd;
  desc.nPoints = GetPolyPointCount(poly);
  desc.nContours = GetPolyContourCount(poly);
  desc.nArcs = GetPolyArcCount(poly);
  PolyFillArgs args;
  args.elemIndex = gCtx.ind;
  args.kind = kFillKindWall2;
  args.constrFill = true;
  args.hatchOrigin = &w.begC;
  args.hatchAngle = std::atan2(w.endC.y - w.begC.y, w.endC.x - w.begC.x);
  args.noOrientLine = true;
  args.noOrientLine2 = true;
  DrwPolyFill(desc, coords, ends, GetPolyArcs(poly), args);
}

// The simplified form: the base outline in the contour pen, then the window and door dimensions.
void DrawWall2Simplified() {
  const Wall2& w = gCtx.rec;
  Wall2Poly base;
  if (ReadWall2Poly(w.baseOutline, &base)) {
    DrawPolyline(OutlinePolyline(base), w.contourPen(), w.head.layer, GetPenPixWidth(w.contourPen()), nullptr);
  }
  if (gMiniDims() == 0) return;
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    ForEachChainOpening(type, type == kWindType ? w.firstWind : w.firstDoor, [](int32_t, const Wind& rec) {
      if (rec.winDim > 0) DrwWinDim(rec.winDim);
    });
  }
}

void DrawWall2Body(bool draw) {
  const int32_t ind = gCtx.ind;
  const uint8_t target = gDrawTarget();
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  if (!removing) {
    MakeWall2WorkOutline(ind);
    // The work outline may have been made anew.
    std::memcpy(&gCtx.rec, GetWall2Rec(ind), sizeof gCtx.rec);
  } else {
    // The outline stays as it was drawn; the spans are those of the last element drawn, so they are
    // made again below for the pieces to be taken back.
    ResetSpans(GetPolyPointCount(gCtx.rec.workOutline.poly) - 1);
  }
  if (gMiniature() != 0 && draw) {
    DrawWall2Simplified();
    return;
  }
  const Wall2& w = gCtx.rec;
  const double scale = WinScaleX();
  const bool thin = scale > 0.0 && w.begThick / scale + 1.5 <= 2.0;
  if (!thin) TrimWall2Outline(ind);
  if (target == kTargetWallOutline || !draw) return;

  int32_t group = -1;
  if (recording) {
    RefSnapMarks(w);
    if (removing) {
      RemoveDispRecs(kDispWall2Group, ind);
    } else {
      DispGroupRec g{};
      g.opcode = kDispWall2Group;
      g.pen = static_cast<uint8_t>(std::max<int8_t>(w.contourPen(), 0));
      g.key = ind;
      g.size = sizeof g;
      if (AddDispRec(&gMainDispList(), &g, sizeof g, true) == 0) group = gMainDispList().openGroup;
    }
  }
  if (!thin) FillWall2Outline(target == kTargetScreen ? w.baseOutline : w.workOutline);

  const int16_t pen = w.contourPen();
  const int16_t width = GetPenPixWidth(pen);
  std::vector<tb::Point> pix;
  std::vector<tb::Point>* keep = recording && !removing ? &pix : nullptr;
  ForgetPenFore();
  SetPenFore(pen);
  Wall2Poly outline;
  if (thin) {
    DrawPolyline(RefLine(w), pen, w.head.layer, 1, keep);
  } else if (target == kTargetScreen) {
    if (ReadWall2Poly(w.baseOutline, &outline)) DrawPolyline(OutlinePolyline(outline), pen, w.head.layer, width, keep);
  } else if (ReadWall2Poly(w.workOutline, &outline)) {
    for (const Polyline& piece : SpanPieces(outline)) DrawPolyline(piece, pen, w.head.layer, width, keep);
  }
  // The quick screen form shows the reference line on top with a 2-pixel pen.
  std::vector<tb::Point> refPix;
  if (target == kTargetScreen) {
    tb::PenSize(2, 2);
    DrawPolyline(RefLine(w), pen, w.head.layer, 1, keep != nullptr ? &refPix : nullptr);
    tb::PenSize(1, 1);
  }
  if (group >= 0) {
    AppendSegRecord(pix, pen, width, 0);
    AppendSegRecord(refPix, pen, 1, 3);
    if (gOpAborted() == 0) CloseDispGroup(&gMainDispList(), nullptr, 0, group);
  }
  if (w.label > 0) DrwLabel(w.label);
  if (target == kTargetExport && GetDxfSinks().dxfElemBracket() != 0) GetDxfSinks().endExpElem();
  if (recording) {
    Wall2Poly work;
    if (ReadWall2Poly(w.workOutline, &work)) VertexSnapMarks(w, work);
  }
}

// Prepares the Wall2 for drawing (and with draw, draws it): nothing for a deleted Wall2, nor for one
// on a hidden layer unless the target computes the outline or exports it.
void SetWall2DrawContext(int32_t ind, bool draw) {
  gCtx = Wall2DrawCtx{};
  if (ind < 1 || ind > GetElemCount(kWall2Type, nullptr, false)) return;
  gCtx.ind = ind;
  std::memcpy(&gCtx.rec, GetWall2Rec(ind), sizeof gCtx.rec);
  if (gCtx.rec.head.state <= 0) return;
  const uint8_t target = gDrawTarget();
  if (IsLayerHiddenFor(gCtx.rec.head.layer, kWall2Type) && target != kTargetExport && target != kTargetWallOutline) return;
  DrawWall2Body(draw);
}

}  // namespace

bool DrwWall2(int32_t wall2Ind) {
  if (!IsWall2OnStory(wall2Ind, GetCurStory())) return false;
  if (gDrawTarget() == kTargetPagemonde) GetPagemondeSinks().putPQBegGroup(kWall2Type, GetWall2Rec(wall2Ind));
  SetWall2DrawContext(wall2Ind, true);
  tb::PenNormal();
  return true;
}

void GetWall2PolyCorner(int32_t wall2Ind, int16_t corner, Coord* out) {
  if (out == nullptr) return;
  uint8_t& target = gDrawTarget();
  const uint8_t saved = target;
  target = kTargetWallOutline;
  SetWall2DrawContext(wall2Ind, false);
  target = saved;
  if (gCtx.ind != wall2Ind || corner < 1) return;
  Coord c;
  if (corner < GetPolyPointCount(gCtx.rec.workOutline.poly) + 1 && GetPolyCoord(gCtx.rec.workOutline.poly, corner, &c)) {
    *out = c;
  }
}
