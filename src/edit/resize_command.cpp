#include "edit/resize_command.h"

#include "database/opening_chain.h"
#include "database/table_reads.h"
#include "edit/3d/xform_3d_cmds.h"
#include "edit/section_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "base/cursors.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/edit_dim_procs.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "edit/poly_fillet.h"
#include "edit/split_at_point.h"
#include "edit/stretch_command.h"
#include "edit/wall_ends.h"
#include "edit/xform_commands.h"
#include "edit/xform_selection.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "database/window_services.h"
#include "database/elem_ind_checks.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "shell/loop_tool_state.h"
#include "tools/line_services.h"
#include "tools/marquee_services.h"
#include "tools/symb_hotspot_stretch.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

namespace ef = elemfields;
constexpr int16_t kResizeStep = 1006;
constexpr double kEps = 0.0001;


template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

void ClearFlagsOf(ElemTypeCode type) {
  tb::Handle h = GetSelFlagsOfType(type, nullptr);
  for (int32_t i = 1; i <= CountOf(type); ++i) SetFlag(h, i, false);
}

// The arc's geometry as the point-on-arc test reads it.
ElemEdge EdgeOfArc(const Arc& a) {
  ElemEdge e;
  static_assert(sizeof(ElemEdge) == sizeof(Arc));
  std::memcpy(&e, &a, sizeof e);
  return e;
}

bool IsOnArcRec(const Arc& a, Coord pt) {
  const ElemEdge e = EdgeOfArc(a);
  return IsCoordOnArc(&e, &pt);
}

// The axis arc of a curved wall from its begin to its end node.
ElemEdge WallArcEdge(const Wall& w, Coord* centre) {
  ElemEdge e{};
  const Coord b = NodePos(w.begNode), en = NodePos(w.endNode);
  CalcArcCenter(&b, &en, w.arcAngle, centre);
  e.centre = *centre;
  e.radius = std::hypot(b.x - centre->x, b.y - centre->y);
  e.begPt = b;
  e.endPt = en;
  e.begAng = CalcAng(centre, &b);
  e.endAng = CalcAng(centre, &en);
  e.clockwise = w.arcAngle < 0.0 ? 1 : 0;
  return e;
}

Coord Rotated(Coord p, Coord about, double angle) {
  const double s = std::sin(angle), c = std::cos(angle);
  const double dx = p.x - about.x, dy = p.y - about.y;
  return Coord{about.x + c * dx - s * dy, about.y + s * dx + c * dy};
}

}  // namespace

void ScaleOpeningPositions(double factor, int32_t firstOpening, int16_t openingKind) {
  const ElemTypeCode type = openingKind == 2 ? kWindType : kDoorType;
  ForEachChainOpening(type, firstOpening, [&](int32_t o, const Wind&) {
    Wind* r = reinterpret_cast<Wind*>(GetElemRec(type, o));
    r->pos *= factor;
    UpdElemCheckSum(r, false);
  });
}

void ScaleCurvedWall(int32_t wall, double factor) {
  if (!IsInElemTable(kWallType, wall) || factor < kEps) return;
  Wall w = Read<Wall>(kWallType, wall);
  if (std::fabs(w.arcAngle) < kEps || !IsInElemTable(kNodeType, w.begNode) || !IsInElemTable(kNodeType, w.endNode)) return;
  Coord centre{};
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  if (!CalcArcCenter(&b, &e, w.arcAngle, &centre)) return;
  for (int32_t node : {w.begNode, w.endNode}) {
    const Coord p = NodePos(node);
    SetNodePos(node, Coord{centre.x + (p.x - centre.x) * factor, centre.y + (p.y - centre.y) * factor});
  }
  ScaleOpeningPositions(factor, w.firstDoor, 1);
  ScaleOpeningPositions(factor, w.firstWind, 2);
  w = Read<Wall>(kWallType, wall);
  UpdWallExtent(&w);
  PutWallRec(wall, &w);
}

bool ResizeWall(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kWallType, i)) return false;
  const Wall w = Read<Wall>(kWallType, i);
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  const bool curved = std::fabs(w.arcAngle) > kEps;
  Coord centre{};
  ElemEdge arc{};
  if (curved) arc = WallArcEdge(w, &centre);
  int16_t end = 0;  // 1 begin, 2 end, 0 the radius
  if (EqualCoord(&from, &b)) end = 1;
  else if (EqualCoord(&from, &e)) end = 2;
  else if (!curved || !IsCoordOnArc(&arc, &from)) return false;
  Coord n = to;
  double factor = 1.0;
  if (curved) {
    const double r = std::hypot(centre.x - e.x, centre.y - e.y), d = std::hypot(centre.x - to.x, centre.y - to.y);
    if (d < kEps) return true;
    // An end slides along the wall's circle; a point of its body changes the radius.
    n = Coord{centre.x + (to.x - centre.x) * r / d, centre.y + (to.y - centre.y) * r / d};
    factor = d / r;
  }
  if (end != 0) {
    const Coord fixed = end == 1 ? e : b;
    if (EqualCoord(&n, &fixed)) return true;
  }
  DrawElemAs(kWallType, i, true);
  UnlinkWall(i);
  int32_t j = 0;
  DupWall(i, &j, false);
  if (MemFullFlag() != 0 || j == 0) return true;
  SetElemSelFlag(kWallType, i, true);
  SelWallOpenings(i);
  if (end == 0) {
    ScaleCurvedWall(j, factor);
  } else {
    int16_t status = 0;
    MoveWallEnd(j, end, n, true, true, curved, &status);
  }
  UpdWallWinDims(j);
  RmveWall(i);
  LogElemChange(kWallChange, j);
  JoinWallNodes(j, 1, false);
  DrawElemAs(kWallType, j, false);
  return false;
}

void ScaleCurvedWall2(int32_t wall2, double factor) {
  if (!IsInElemTable(kWall2Type, wall2) || factor < kEps) return;
  Wall2 w = Read<Wall2>(kWall2Type, wall2);
  if (std::fabs(w.arcAngle) < kEps) return;
  Coord centre{};
  if (!CalcArcCenter(&w.begC, &w.endC, w.arcAngle, &centre)) return;
  for (Coord* p : {&w.begC, &w.endC}) {
    *p = Coord{centre.x + (p->x - centre.x) * factor, centre.y + (p->y - centre.y) * factor};
  }
  // The band is made anew from the scaled ends; a block that cannot be written fails the step.
  if (!StoreWall2BandOutline(&w)) {
    SetMemFullFlag();
    return;
  }
  UpdMemoCheckSum(w.baseOutline.poly);
  UpdWall2Extent(&w);
  PutWall2Rec(wall2, &w);
  ScaleOpeningPositions(factor, w.firstDoor, 1);
  ScaleOpeningPositions(factor, w.firstWind, 2);
}

int16_t PrepWall2Resize(int32_t i, Coord from, Coord to, Wall2Resize* out) {
  *out = Wall2Resize{};
  if (!IsLiveElem(kWall2Type, i)) return kWall2ResizeNotHere;
  const Wall2 w = Read<Wall2>(kWall2Type, i);
  // A free outline has no ends to drag.
  if (w.outlineKind >= 2) return kWall2ResizeNotHere;
  const Coord b = w.begC, e = w.endC;
  const bool curved = std::fabs(w.arcAngle) > kEps;
  Coord centre{};
  ElemEdge arc{};
  if (curved) {
    CalcArcCenter(&b, &e, w.arcAngle, &centre);
    arc.centre = centre;
    arc.radius = std::hypot(b.x - centre.x, b.y - centre.y);
    arc.begPt = b;
    arc.endPt = e;
    arc.begAng = CalcAng(&centre, &b);
    arc.endAng = CalcAng(&centre, &e);
    arc.clockwise = w.arcAngle < 0.0 ? 1 : 0;
  }
  if (EqualCoord(&from, &b)) out->end = 1;
  else if (EqualCoord(&from, &e)) out->end = 2;
  else if (!curved || !IsCoordOnArc(&arc, &from)) return kWall2ResizeNotHere;
  out->newPt = to;
  out->arcAngle = w.arcAngle;
  if (curved) {
    const double r = std::hypot(centre.x - e.x, centre.y - e.y), d = std::hypot(centre.x - to.x, centre.y - to.y);
    if (d < kEps) return kWall2ResizeNone;
    out->newPt = Coord{centre.x + (to.x - centre.x) * r / d, centre.y + (to.y - centre.y) * r / d};
    out->factor = d / r;
  }
  if (out->end != 0) {
    const Coord fixed = out->end == 1 ? e : b;
    if (EqualCoord(&out->newPt, &fixed)) return kWall2ResizeNone;
    if (curved) {
      // The end slides along the circle; the arc keeps turning the way it turned.
      const Coord nb = out->end == 1 ? out->newPt : b, ne = out->end == 1 ? e : out->newPt;
      RecalcArcAngle(centre, nb, ne, w.arcAngle, 0, &out->arcAngle);
      if (std::fabs(out->arcAngle) < kEps) return kWall2ResizeNone;
    }
  }
  // The Wall2s joined to it or lying on it: their merged outlines change with it.
  for (const int32_t list : w.conn) {
    for (const int32_t entry : GetWall2LinkList(list)) {
      const int32_t partner = entry < 0 ? -entry : entry;
      if (partner != i && IsLiveElem(kWall2Type, partner) &&
          std::find(out->partners.begin(), out->partners.end(), partner) == out->partners.end()) {
        out->partners.push_back(partner);
      }
    }
  }
  return kWall2ResizeGo;
}

bool ResizeWall2(int32_t i, Coord from, Coord to) {
  Wall2Resize prep;
  const int16_t go = PrepWall2Resize(i, from, to, &prep);
  if (go != kWall2ResizeGo) return go == kWall2ResizeNone;
  DrawElemAs(kWall2Type, i, true);
  UnlinkWall2(i);
  int32_t j = 0;
  DupWall2(i, &j, false);
  if (MemFullFlag() != 0 || j == 0) return true;
  SetElemSelFlag(kWall2Type, i, true);
  SelWall2Openings(i);
  if (prep.end == 0) {
    ScaleCurvedWall2(j, prep.factor);
  } else {
    // The turning sense comes from the arc itself, as the prepared sweep keeps it.
    int16_t status = 0;
    MoveWall2End(j, prep.end, prep.newPt, true, false, true, false, &status);
  }
  UpdWall2WinDims(j);
  RmveWall2(i);
  LogElemChange(kWall2Change, j);
  UpdWall2Links(j, 1, 0);
  for (const int32_t p : prep.partners) {
    if (IsLiveElem(kWall2Type, p)) DrawElemAs(kWall2Type, p, false);
  }
  DrawElemAs(kWall2Type, j, false);
  return false;
}

bool ResizeLine(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kLineType, i)) return false;
  const Line l = Read<Line>(kLineType, i);
  int16_t end = 0;
  if (EqualCoord(&from, &l.beg)) end = 1;
  else if (EqualCoord(&from, &l.end)) end = 2;
  else return false;
  const Coord fixed = end == 1 ? l.end : l.beg;
  DrawElemAs(kLineType, i, true);
  if (EqualCoord(&to, &fixed)) {
    RmveLine(i);
    return true;
  }
  int32_t j = 0;
  DupLine(i, &j, false);
  if (MemFullFlag() != 0 || j == 0) return true;
  Line c = Read<Line>(kLineType, j);
  (end == 1 ? c.beg : c.end) = to;
  PutLineRec(j, &c);
  SetElemSelFlag(kLineType, i, true);
  RmveLine(i);
  LogElemChange(kLineChange, j);
  DrawElemAs(kLineType, j, false);
  return false;
}

bool ResizeArc(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kArcType, i)) return false;
  const Arc a = Read<Arc>(kArcType, i);
  int16_t end = 0;
  if (EqualCoord(&from, &a.beg)) end = 1;
  else if (EqualCoord(&from, &a.end)) end = 2;
  else if (!IsOnArcRec(a, from)) return false;
  const double r = std::hypot(a.centre.x - a.end.x, a.centre.y - a.end.y);
  const double d = std::hypot(a.centre.x - to.x, a.centre.y - to.y);
  DrawElemAs(kArcType, i, true);
  if (d <= kEps) {
    RmveArc(i);
    return true;
  }
  if (end == 0) {
    int32_t j = 0;
    DupArc(i, &j, false);
    if (MemFullFlag() != 0 || j == 0) return true;
    Arc c = Read<Arc>(kArcType, j);
    const double f = d / r;
    c.beg = Coord{c.centre.x + (c.beg.x - c.centre.x) * f, c.centre.y + (c.beg.y - c.centre.y) * f};
    c.end = Coord{c.centre.x + (c.end.x - c.centre.x) * f, c.centre.y + (c.end.y - c.centre.y) * f};
    c.radius = d;
    UpdArcBox(&c);
    PutArcRec(j, &c);
    SetElemSelFlag(kArcType, i, true);
    RmveArc(i);
    LogElemChange(kArcChange, j);
    DrawElemAs(kArcType, j, false);
    return false;
  }
  const Coord n{a.centre.x + (to.x - a.centre.x) * r / d, a.centre.y + (to.y - a.centre.y) * r / d};
  const Coord fixed = end == 1 ? a.end : a.beg;
  if (EqualCoord(&n, &fixed)) {
    // The ends meet: a full circle in the circle table; the map slot says so by its sign.
    const int32_t k = NewCircInd();
    if (k == 0) {
      SetMemFullFlag();
      return true;
    }
    Circ c = a;
    c.radius = r;
    c.axisAngle = 0.0;
    c.axisRatio = 1.0;
    c.elliptic = 0;
    c.clockwise = 1;
    c.begAng = 0.0;
    c.endAng = 2.0 * kPi;
    c.beg = c.end = Coord{c.centre.x + r, c.centre.y};
    c.arrow = 0;
    c.box = Box{c.centre.x - r, c.centre.y - r, c.centre.x + r, c.centre.y + r};
    PutCircRec(k, &c);
    MapElemIndex(kArcType, i, -k);
    SetElemSelFlag(kArcType, i, true);
    RmveArc(i);
    LogElemChange(kCircChange, k);
    DrawElemAs(kCircType, k, false);
    return false;
  }
  int32_t j = 0;
  DupArc(i, &j, false);
  if (MemFullFlag() != 0 || j == 0) return true;
  Arc c = Read<Arc>(kArcType, j);
  // The grip input's turning sense decides which way the arc now runs from the fixed end.
  const bool cw = CurEditXform().clockwise != 0;
  if (end == 1) {
    if (cw) c.beg = n;
    else {
      c.beg = a.end;
      c.end = n;
    }
  } else {
    if (cw) {
      c.end = a.beg;
      c.beg = n;
    } else {
      c.end = n;
    }
  }
  c.clockwise = 0;
  c.begAng = CalcAng(&c.centre, &c.beg);
  c.endAng = CalcAng(&c.centre, &c.end);
  UpdArcBox(&c);
  PutArcRec(j, &c);
  SetElemSelFlag(kArcType, i, true);
  RmveArc(i);
  LogElemChange(kArcChange, j);
  DrawElemAs(kArcType, j, false);
  return false;
}

bool ResizeCirc(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kCircType, i)) return false;
  const Circ c = Read<Circ>(kCircType, i);
  const double r = c.radius;
  const Coord quads[4] = {{c.centre.x + r, c.centre.y}, {c.centre.x, c.centre.y + r},
                          {c.centre.x - r, c.centre.y}, {c.centre.x, c.centre.y - r}};
  int16_t q = -1;
  for (int16_t k = 0; k < 4 && q < 0; ++k) {
    if (EqualCoord(&from, &quads[k])) q = k;
  }
  const double fromDist = std::hypot(from.x - c.centre.x, from.y - c.centre.y);
  if (q < 0 && std::fabs(fromDist - r) >= kEps) return false;
  const double d = std::hypot(c.centre.x - to.x, c.centre.y - to.y);
  DrawElemAs(kCircType, i, true);
  if (d <= kEps) {
    RmveCirc(i);
    return true;
  }
  if (q < 0) {
    int32_t j = 0;
    DupCirc(i, &j, false);
    if (MemFullFlag() != 0 || j == 0) return true;
    Circ n = Read<Circ>(kCircType, j);
    n.radius = d;
    n.box = Box{n.centre.x - d, n.centre.y - d, n.centre.x + d, n.centre.y + d};
    n.beg = n.end = Coord{n.centre.x + d, n.centre.y};
    PutCircRec(j, &n);
    SetElemSelFlag(kCircType, i, true);
    RmveCirc(i);
    LogElemChange(kCircChange, j);
    DrawElemAs(kCircType, j, false);
    return false;
  }
  const Coord n{c.centre.x + (to.x - c.centre.x) * r / d, c.centre.y + (to.y - c.centre.y) * r / d};
  if (EqualCoord(&n, &quads[q])) {
    DrawElemAs(kCircType, i, false);
    return false;
  }
  // Opened at the quadrant point: an arc in the arc table, the map slot negated.
  const int32_t k = NewArcInd();
  if (k == 0) {
    SetMemFullFlag();
    return true;
  }
  Arc a = c;
  a.axisAngle = 0.0;
  a.axisRatio = 1.0;
  a.elliptic = 0;
  a.clockwise = 0;
  a.arrow = 0;
  const bool cw = CurEditXform().clockwise != 0;
  a.beg = cw ? n : quads[q];
  a.end = cw ? quads[q] : n;
  a.begAng = CalcAng(&a.centre, &a.beg);
  a.endAng = CalcAng(&a.centre, &a.end);
  UpdArcBox(&a);
  PutArcRec(k, &a);
  MapElemIndex(kCircType, i, -k);
  SetElemSelFlag(kCircType, i, true);
  RmveCirc(i);
  LogElemChange(kArcChange, k);
  DrawElemAs(kArcType, k, false);
  return false;
}

Coord PictToLocal(const PictObj* p, Coord pt) {
  Coord l = Rotated(pt, p->anchor, -p->angle);
  if (p->mirror != 0) l.x = 2.0 * p->anchor.x - l.x;
  return l;
}

Coord PictFromLocal(const PictObj* p, Coord pt) {
  if (p->mirror != 0) pt.x = 2.0 * p->anchor.x - pt.x;
  return Rotated(pt, p->anchor, p->angle);
}

void SetPictObjCorner(int32_t pict, int16_t corner, Coord pt) {
  if (!IsInElemTable(kPictObjType, pict) || corner < 0 || corner > 3) return;
  PictObj p = Read<PictObj>(kPictObjType, pict);
  const Coord t = PictToLocal(&p, pt);
  const Coord size0{p.corner.x - p.anchor.x, p.corner.y - p.anchor.y};
  Coord a = p.anchor, o = p.corner;  // the rectangle in the picture's frame
  if (corner == 0 || corner == 3) a.x = t.x;
  else o.x = t.x;
  if (corner == 0 || corner == 1) a.y = t.y;
  else o.y = t.y;
  Coord size{o.x - a.x, o.y - a.y};
  const Coord newAnchor = PictFromLocal(&p, a);
  // A rectangle turned over in x is the mirrored picture; turned over in y, the mirrored picture
  // turned by a half turn.
  if ((size.x < 0.0) != (size0.x < 0.0)) {
    p.mirror = p.mirror != 0 ? 0 : 1;
    size.x = -size.x;
  }
  if ((size.y < 0.0) != (size0.y < 0.0)) {
    p.mirror = p.mirror != 0 ? 0 : 1;
    size.y = -size.y;
    p.angle += kPi;
    if (p.angle >= 2.0 * kPi) p.angle -= 2.0 * kPi;
  }
  p.anchor = newAnchor;
  p.corner = Coord{newAnchor.x + size.x, newAnchor.y + size.y};
  PutPictObjRec(pict, &p);
}

namespace {

// The box corner of four equal to from; -1 when none is.
int16_t GrabbedCorner(const Coord corners[4], Coord from) {
  for (int16_t c = 0; c < 4; ++c) {
    if (EqualCoord(&from, &corners[c])) return c;
  }
  return -1;
}

// The common end of a corner resize: the element erased; gone (true) when the corner came onto the
// opposite one; otherwise replaced by a copy whose corner setCorner moves, logged with the change
// code. An element of which no copy can be had is dropped from the selection (true).
template <class SetCorner>
bool ResizeCornerCopy(ElemTypeCode type, int32_t i, bool degenerate, void (*dup)(int32_t, int32_t*, bool),
                      void (*rmve)(int32_t), int16_t changeCode, SetCorner setCorner) {
  DrawElemAs(type, i, true);
  if (degenerate) {
    rmve(i);
    return true;
  }
  int32_t j = 0;
  dup(i, &j, false);
  if (MemFullFlag() != 0 || j == 0) return true;
  setCorner(j);
  SetElemSelFlag(type, i, true);
  rmve(i);
  LogElemChange(changeCode, j);
  DrawElemAs(type, j, false);
  return false;
}

}  // namespace

bool ResizePictObj(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kPictObjType, i)) return false;
  const PictObj p = Read<PictObj>(kPictObjType, i);
  Coord corners[4];
  GetPictObjCorners(&p, corners);
  const int16_t k = GrabbedCorner(corners, from);
  if (k < 0) return false;
  // A corner brought onto the opposite side's line leaves no picture.
  const Coord tl = PictToLocal(&p, to), ol = PictToLocal(&p, corners[(k + 2) % 4]);
  const bool degenerate = std::fabs(tl.x - ol.x) < kEps || std::fabs(tl.y - ol.y) < kEps;
  return ResizeCornerCopy(kPictObjType, i, degenerate, DupPictObj, RmvePictObj, kPictObjChange,
                          [&](int32_t j) { SetPictObjCorner(j, k, to); });
}

namespace {

// The text element's point-text flag: its box follows its widest line.
constexpr size_t kWordPointTextFlag = offsetof(Word, byte124);

// The corners of the axis-parallel box between o and the far corner at (w, h) from it towards side,
// in the order of the text box (bottom left, top left, top right, bottom right).
void LocalBoxCorners(Coord o, Coord side, double w, double h, Coord c[4]) {
  const double x0 = side.x < 0.0 ? o.x - w : o.x, y0 = side.y < 0.0 ? o.y - h : o.y;
  c[0] = Coord{x0, y0};
  c[1] = Coord{x0, y0 + h};
  c[2] = Coord{x0 + w, y0 + h};
  c[3] = Coord{x0 + w, y0};
}

}  // namespace

void SetWordCorner(int32_t word, int16_t corner, Coord pt) {
  if (!IsInElemTable(kWordType, word) || corner < 0 || corner > 3) return;
  Word w = Read<Word>(kWordType, word);
  TextBoxRec box{};
  CalcWordBox(&box, &w, false);
  const Coord anchor = w.anchor;
  // The fixed corner and the new one in the text's own frame.
  const Coord o = Rotated(box.corners[(corner + 2) % 4], anchor, -w.angle);
  const Coord q = Rotated(pt, anchor, -w.angle);
  const Coord d = Rotated(box.corners[corner], anchor, -w.angle);
  const double scale = CurDrawScale().denom * 0.001;
  if (scale <= 0.0) return;
  const double w0 = w.blockWidth * scale, h0 = w.blockHeight * scale;
  const double w1 = std::fabs(q.x - o.x), h1 = std::fabs(q.y - o.y);
  // The side of the fixed corner on which the box lies: where the new corner went, else where the
  // old one was.
  const Coord side{std::fabs(q.x - o.x) > kEps ? q.x - o.x : d.x - o.x,
                   std::fabs(q.y - o.y) > kEps ? q.y - o.y : d.y - o.y};
  const double fx = w0 > kEps ? w1 / w0 : 0.0, fy = h0 > kEps ? h1 / h0 : 0.0;
  if (fx >= kEps && std::fabs(fx - fy) <= kEps) {
    // Width and height changed alike: the text is scaled.
    w.blockWidth *= fx;
    w.blockHeight *= fx;
    w.textSize *= fx;
    if (w.spacing >= 0.0) w.spacing *= fx;
  } else {
    // The text keeps its size and is laid out again in the new width.
    w.blockWidth = std::max(w1 / scale, 2.0 * w.textSize);
    reinterpret_cast<uint8_t*>(&w)[kWordPointTextFlag] = 0;
    RecalcWordBox(&w);
  }
  Coord local[4], corners[4];
  LocalBoxCorners(o, side, w.blockWidth * scale, w.blockHeight * scale, local);
  for (int k = 0; k < 4; ++k) corners[k] = Rotated(local[k], anchor, w.angle);
  ShapeAnchorPoint(&w.anchor, corners, w.anchorCode);
  PutWordRec(word, &w);
}

bool ResizeWord(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kWordType, i)) return false;
  const Word w = Read<Word>(kWordType, i);
  TextBoxRec box{};
  CalcWordBox(&box, &w, false);
  const int16_t k = GrabbedCorner(box.corners, from);
  if (k < 0) return false;
  // A corner brought onto the opposite one leaves no text.
  const bool degenerate = EqualCoord(&to, &box.corners[(k + 2) % 4]);
  return ResizeCornerCopy(kWordType, i, degenerate, DupWord, RmveWord, kWordChange,
                          [&](int32_t j) { SetWordCorner(j, k, to); });
}

bool ResizeCutPlane(int32_t i, Coord from, Coord to) {
  if (!IsLiveElem(kCutPlaneType, i)) return false;
  CutPlane c = Read<CutPlane>(kCutPlaneType, i);
  int32_t n = c.pointCount;
  // The count comes from the plan file: the points are walked only for a count the record can hold.
  if (n < 2 || n > 10) return false;
  Coord* p = c.pts;
  const bool sideSet = ef::Read<uint8_t>(&c, ef::kCutPlaneSide) != 0;
  const bool depthShown = ef::Read<uint8_t>(&c, ef::kCutPlaneDepthLine) != 0;
  auto unit = [](Coord a, Coord b) {
    Coord u{};
    UnitVect(&u, b.x - a.x, b.y - a.y);
    return u;
  };
  auto dot = [](Coord a, Coord b) { return a.x * b.x + a.y * b.y; };
  auto mid = [](Coord a, Coord b) { return Coord{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const Coord u = unit(p[0], p[1]);
  const Coord nrm = sideSet ? Coord{-u.y, u.x} : Coord{u.y, -u.x};
  int16_t part = 0;
  int32_t seg = 0;
  Coord db{}, de{};
  CalcCutPlaneDepthLine(&c, &db, &de);
  const Coord depthMid = mid(db, de);
  if (EqualCoord(&from, &p[0])) part = 1;
  else if (EqualCoord(&from, &p[n - 1])) part = 2;
  else if (depthShown && EqualCoord(&from, &depthMid)) part = 3;
  for (int32_t k = 1; part == 0 && k <= n - 1; ++k) {
    const Coord m = mid(p[k - 1], p[k]);
    if (EqualCoord(&from, &m)) {
      part = 4;
      seg = k;
    }
  }
  if (part == 0) return false;
  if (part == 1 || part == 2) {
    // The end slides along its own segment and stays at least 0.1 beyond its neighbour.
    const int32_t e = part == 1 ? 0 : n - 1, q = part == 1 ? 1 : n - 2;
    const Coord d = unit(p[q], p[e]);
    const double m = std::max(dot(Coord{to.x - p[q].x, to.y - p[q].y}, d), 0.1);
    p[e] = Coord{p[q].x + m * d.x, p[q].y + m * d.y};
  } else if (part == 3) {
    c.depth = dot(Coord{to.x - p[0].x, to.y - p[0].y}, nrm);
    NormCutPlaneDepth(&c);
  } else {
    // Segment seg runs from point seg to point seg + 1 (1-based): odd segments lie along u and move
    // along n, even ones lie along n and move along u, no farther than the next parallel piece.
    const bool alongU = seg % 2 == 1;
    const Coord dir = alongU ? nrm : u;
    double lo = -1e25, hi = 1e25;
    if (!alongU) {
      if (seg > 1) lo = dot(Coord{p[seg - 2].x - p[seg - 1].x, p[seg - 2].y - p[seg - 1].y}, dir);
      if (seg + 2 <= n) hi = dot(Coord{p[seg + 1].x - p[seg].x, p[seg + 1].y - p[seg].y}, dir);
    }
    const double m = dot(Coord{to.x - from.x, to.y - from.y}, dir);
    auto shift = [&](int32_t k, double by) { p[k] = Coord{p[k].x + by * dir.x, p[k].y + by * dir.y}; };
    auto removeAt = [&](int32_t first) {
      for (int32_t k = first; k + 2 < n; ++k) p[k] = p[k + 2];
      n -= 2;
    };
    if (m >= lo && m <= hi) {
      shift(seg - 1, m);
      shift(seg, m);
      if (seg == 1) c.depth -= m;  // the depth line stays where it was
    } else if (m > hi) {
      shift(seg - 1, hi);
      removeAt(seg);
    } else {
      shift(seg, lo);
      removeAt(seg - 2);
    }
    c.pointCount = static_cast<int16_t>(n);
    NormCutPlaneDepth(&c);
  }
  int32_t j = 0;
  DupCutPlane(i, &j, false);
  if (MemFullFlag() != 0 || j == 0) return false;
  DrawElemAs(kCutPlaneType, i, true);
  CutPlane stored = Read<CutPlane>(kCutPlaneType, j);
  std::memcpy(stored.pts, c.pts, sizeof c.pts);
  stored.pointCount = c.pointCount;
  stored.depth = c.depth;
  PutCutPlaneRec(j, &stored);
  DrawElemAs(kCutPlaneType, j, false);
  SetElemSelFlag(kCutPlaneType, i, true);
  RmveCutPlane(i);
  LogElemChange(kCutPlaneChange, j);
  return false;
}

bool ResizeSymbKind(int32_t i, int16_t kind, Coord from, Coord to) {
  const ElemTypeCode type = kind == 4 ? kLightType : kind == 5 ? kVirtSyType : kSymbType;
  if (!IsLiveElem(type, i)) return false;
  int16_t grabbed = -1, xOpp = -1, yOpp = -1;
  if (!FindStretchHotspots(i, kind, from, nullptr, &grabbed, &xOpp, &yOpp)) return false;
  Coord h{};
  GetSymbHotspotPos(&h, kind, i, grabbed, -1, -1);
  if (h.x > kHotspotFailX || EqualCoord(&to, &h)) {
    Beep(1);
    return false;
  }
  int32_t j = 0;
  DupSymbKind(i, &j, false, kind);
  if (MemFullFlag() != 0 || j == 0) return false;
  DrawElemAs(type, i, true);
  // A virtual symbol of a section window: the resize is made in the plan's door or window (another
  // change of a symbol is refused).
  if (!StretchSymbByHotspot(j, kind, grabbed, xOpp, yOpp, to, false) ||
      (kind == 5 && !ResizeOpeningFromSection(i, j))) {
    Beep(1);
    FreeSymbKind(j, kind);
    DrawElemAs(type, i, false);
    return false;
  }
  DrawElemAs(type, j, false);
  SetElemSelFlag(type, i, true);
  RmveSymbKind(i, kind);
  LogElemChange(kind == 4 ? kLightChange : kind == 5 ? kVirtSyChange : kSymbChange, j);
  return false;
}

void DoResize(bool useStoredPt, bool forceArea) {
  // A section window's door and window symbols resize their plan openings (as a move is carried
  // over); a 3D window's resize reaches the floor plan with 3D editing on.
  if (RefusedByFrontWindow(kXformMove)) return;
  EditXform& xf = CurEditXform();
  const bool in3D = Edit3DInFront();
  if (FindSelEntry(true, false, false) <= 0 || forceArea) {
    if (!in3D && ToolCode() == kMarqueeTool && CurMarquee().area.empty == 0) {
      xf.kind = kXformStretch;
      DoStretch(useStoredPt, forceArea);
    }
    return;
  }
  if (in3D) {
    DoResize3D(useStoredPt);
    return;
  }
  xf.kind = kXformResize;
  XformOp().firstStory = XformOp().lastStory = GetCurStory();
  int32_t wallInd = 0;
  int16_t op = kXformOpNone;
  BeginXformCmd(nullptr, kResizeStep, useStoredPt, false, 1, true, &wallInd, &op);
  if (MemFullFlag() != 0 || op == kXformOpNone) {
    EndXformCmd(kResizeStep, op);
    return;
  }
  if (op == kXformOpOpenings) {
    XformSelection(kXformResize, 1, true, false, wallInd, kXformOpOpenings, false);
    EndXformCmd(kResizeStep, op);
    return;
  }
  for (ElemTypeCode t : {kHotType, kLineType, kSymbType, kLightType, kVirtSyType, kCeilType, kHatchType, kArcType,
                         kCircType, kOldRoofType, kNewRoofType, kWallType, kWall2Type, kColuType}) {
    ClearFlagsOf(t);
  }
  FlushSelMarks();
  const Coord from = xf.centre;
  const Coord to{xf.centre.x + xf.vector.x, xf.centre.y + xf.vector.y};
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n && MemFullFlag() == 0; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    if (CheckSelEditRight(item, 0, false) != 0 || GetSelItemTopGroup(item) > 0) continue;
    bool drop = false;
    switch (item.kind) {
      case 1: case 2: case 3: drop = ResizeWall(item.index, from, to); break;
      case 21: case 55: case 56: drop = ResizeWall2(item.index, from, to); break;
      case 10: drop = ResizeSymbKind(item.index, 3, from, to); break;
      case 39: drop = ResizeSymbKind(item.index, 4, from, to); break;
      case 45: drop = ResizeSymbKind(item.index, 5, from, to); break;
      case 25: case 26: drop = ResizeLine(item.index, from, to); break;
      case 27: case 28: drop = ResizeArc(item.index, from, to); break;
      case 29: case 30: drop = ResizeCirc(item.index, from, to); break;
      case 31: drop = ResizePictObj(item.index, from, to); break;
      case 54: drop = ResizeWord(item.index, from, to); break;
      case 6: case 37: drop = ResizeCutPlane(item.index, from, to); break;
      default: break;
    }
    if (drop) {
      SelItem* entry = GetSelItemPtr(pos);
      if (entry != nullptr) entry->kind = 0;
    }
  }
  EditUpdDimLinkFlags();
  EditUpdAssocDims(true, false);
  SetDimsUpdatedInStep(true);
  RedrawWindow(6, DbWinRef());
  DelFromTypeSet(&PendingUpdates(), 3);
  // The end of the undo step carries the list over to the copies (a negative map slot: the element
  // changed table) and draws the marks again.
  EndXformCmd(kResizeStep, op);
}
