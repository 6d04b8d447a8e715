#include "edit/xform_selection.h"
#include "database/table_reads.h"
#include "edit/edit_dim_procs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "base/wall_side_offsets.h"
#include "database/cam_set_state.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "database/elem_ind_checks.h"
#include "database/opening_chain.h"
#include "edit/contour_xform.h"
#include "edit/elem_dup.h"
#include "edit/section_edits.h"
#include "edit/split_at_point.h"
#include "edit/stretch_command.h"
#include "edit/undo_redo.h"
#include "edit/wall_ends.h"
#include "edit/xform_sel_tests.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "geom/splines.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "plandraw/window_redraw.h"
#include "shell/command_state.h"
#include "tools/area_tests.h"
#include "tools/camera_edit.h"
#include "tools/camera_tool.h"
#include "tools/marquee_services.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

namespace ef = elemfields;
constexpr double kEps = 0.0001;

bool gInProgress = false;
// A camera could not be copied: the later copy passes make no camera copies.
bool gCameraStop = false;


template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

bool Selected(ElemTypeCode type, int32_t ind) { return IsFlagSet(GetSelFlagsOfType(type, nullptr), ind); }

void Erase(ElemTypeCode type, int32_t ind) {
  const uint8_t was = EraseMode();
  EraseMode() = 1;
  DrwElem(type, ind);
  EraseMode() = was;
}

void Draw(ElemTypeCode type, int32_t ind) {
  const uint8_t was = EraseMode();
  EraseMode() = 0;
  DrwElem(type, ind);
  EraseMode() = was;
}

void WrapAngle(double* a) {
  if (*a > kTwoPi) *a -= kTwoPi;
  if (*a < 0.0) *a += kTwoPi;
}

// The angle of an element turned by a rotation or mirrored; a mirrored element also turns by a half
// turn (objects and columns keep their insertion side).
void XformElemAngle(double* a, bool halfTurnOnMirror) {
  const EditXform& xf = CurEditXform();
  if (xf.kind == kXformRotate) {
    RotateAngle(a);
  } else if (xf.kind == kXformMirror) {
    *a = 2.0 * xf.axisAngle - *a + (halfTurnOnMirror ? kPi : 0.0);
    WrapAngle(a);
    WrapAngle(a);
  }
}

// Whether the elevation offset applies to this pass.
bool RaiseNow(bool inPlace, XformKind kind, bool quiet) { return !inPlace || kind == kXformElevate || quiet; }

// The common loop of the per-type transforms (see the header): dup, transform, store, log, draw.
template <class T>
struct TypeOps {
  ElemTypeCode type;
  int16_t changeCode;
  void (*dup)(int32_t, int32_t*, bool);
  void (*rmve)(int32_t);
};

template <class T, class Xf, class Put>
void XformEach(const TypeOps<T>& ops, int32_t count, bool inPlace, bool redrawEach, Xf xf, Put put) {
  if (count > CountOf(ops.type)) count = CountOf(ops.type);
  const bool logging = IsUndoLogging();
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Selected(ops.type, i) || GetElemRec(ops.type, i)->state <= 0) continue;
    if (inPlace && redrawEach) Erase(ops.type, i);
    int32_t j = i;
    if (logging) {
      ops.dup(i, &j, !inPlace);
      if (MemFullFlag() != 0 || j == 0) break;
    }
    T r = Read<T>(ops.type, j);
    // A copy belongs to the copies of its groups (none when its groups were not copied).
    if (logging && !inPlace) RemapCopyGroupIds(&r.head);
    xf(&r, i);
    put(j, &r);
    if (logging) {
      if (inPlace) ops.rmve(i);
      LogElemChange(ops.changeCode, j);
    }
    if (redrawEach) Draw(ops.type, j);
  }
}

void ToggleByte(void* rec, int offset) {
  uint8_t* b = static_cast<uint8_t*>(rec) + offset;
  *b = *b != 0 ? 0 : 1;
}

}  // namespace

bool XformInProgress() { return gInProgress; }

void XformLabel(int32_t label) {
  if (!IsInElemTable(kLabelType, label)) return;
  Label l = Read<Label>(kLabelType, label);
  XformCoord(&l.pointerPt1);
  XformCoord(&l.elbow);
  XformCoord(&l.pointerPt2);
  XformCoord(&l.pos);
  const EditXform& xf = CurEditXform();
  if (xf.kind == kXformRotate) l.angle += xf.rotAngle;
  else if (xf.kind == kXformMirror) l.angle = 2.0 * xf.axisAngle - l.angle;
  WrapAngle(&l.angle);
  if (xf.kind == kXformRotate || xf.kind == kXformMirror) {
    l.turned = l.angle > kPi / 2.0 + kEps && l.angle < 3.0 * kPi / 2.0 - kEps ? 1 : 0;
  }
  EditUpdLabelGeom(&l);
  PutLabelRec(label, &l);
}

namespace {
// The labels of a wall (Wall or Wall2) and of its windows, then its doors.
template <class W>
void XformLabelsOfWall(ElemTypeCode wallType, int32_t wall) {
  if (!IsInElemTable(wallType, wall)) return;
  const W w = Read<W>(wallType, wall);
  XformLabel(w.label);
  for (int16_t kind : {int16_t{2}, int16_t{1}}) {
    const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
    ForEachChainOpening(type, kind == 2 ? w.firstWind : w.firstDoor,
                        [](int32_t, const Wind& o) { XformLabel(o.label); });
  }
}
}  // namespace

void XformWallLabels(int32_t wall) { XformLabelsOfWall<Wall>(kWallType, wall); }
void XformWall2Labels(int32_t wall2) { XformLabelsOfWall<Wall2>(kWall2Type, wall2); }

void MirrorWallOpenings(int32_t wall, bool curved, double arcLen) {
  if (!IsInElemTable(kWallType, wall)) return;
  const Wall w = Read<Wall>(kWallType, wall);
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
    ForEachChainOpening(type, kind == 2 ? w.firstWind : w.firstDoor, [&](int32_t e, const Wind& rec) {
      Wind o = rec;
      if (curved) {
        o.pos = arcLen - o.pos;
      } else {
        ToggleByte(&o, ef::kOpeningMirror);
        ToggleByte(&o, ef::kOpeningSide);
        ToggleByte(&o, ef::kOpeningRevealSide);
      }
      PutWindDoorRec(e, &o, kind);
    });
  }
}

void XformWalls(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach) {
  if (count > CountOf(kWallType)) count = CountOf(kWallType);
  const bool logging = IsUndoLogging();
  const EditXform& xf = CurEditXform();
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Selected(kWallType, i) || GetElemRec(kWallType, i)->state <= 0) continue;
    if (inPlace && redrawEach) Erase(kWallType, i);
    if (inPlace) UnlinkWall(i);
    int32_t j = i;
    if (logging) {
      DupWall(i, &j, !inPlace);
      if (MemFullFlag() != 0 || j == 0) break;
    }
    Wall w = Read<Wall>(kWallType, j);
    if (!IsInElemTable(kNodeType, w.begNode) || !IsInElemTable(kNodeType, w.endNode)) continue;
    if (logging && !inPlace) RemapCopyGroupIds(&w.head);
    if (!logging) {
      // Walls that shared the old nodes stay where they are: this one gets nodes of its own.
      int32_t nodes[2] = {w.begNode, w.endNode};
      for (int32_t& nd : nodes) {
        Node copy = Read<Node>(kNodeType, nd);
        copy.head.state = 1;
        copy.head.unId = GetNewUnId();
        copy.head.index = 0;
        copy.head.story = w.head.story;
        copy.useCount = 1;
        Node old;
        if (ReadNodeRec(nd, &old) && old.useCount > 0) {
          --old.useCount;
          PutNodeRec(nd, &old);
        }
        nd = NewNodeInd();
        if (nd == 0) {
          SetMemFullFlag();
          break;
        }
        PutNodeRec(nd, &copy);
      }
      if (MemFullFlag() != 0) break;
      w.begNode = nodes[0];
      w.endNode = nodes[1];
    }
    if (xf.kind == kXformMirror) {
      const bool curved = std::fabs(w.arcAngle) >= kEps;
      double arcLen = 0.0;
      if (curved) {
        const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
        Coord c{};
        CalcArcCenter(&b, &e, w.arcAngle, &c);
        arcLen = std::hypot(b.x - c.x, b.y - c.y) * std::fabs(w.arcAngle);
        std::swap(w.begNode, w.endNode);
        const double dirAng = std::atan2(b.y - e.y, b.x - e.x), oldAng = std::atan2(e.y - b.y, e.x - b.x);
        double turn = dirAng - oldAng;
        WrapAngle(&turn);
        if (turn > kEps) RotateGables(w.firstGable, dirAng, kPi, e.x - b.x, e.y - b.y);
      } else {
        const double s = GetWallSideOffs(w.skinOrder, w.thick, w.offset);
        if (w.skinOrder == 0 || w.skinOrder == 1) {
          w.skinOrder = w.skinOrder == 0 ? 1 : 0;
          w.offset = GetWallSideOffsNeg(w.skinOrder, w.thick, s);
        } else {
          w.skinOrder = w.skinOrder == 2 ? 3 : 2;
        }
      }
      PutWallRec(j, &w);
      MirrorWallOpenings(j, curved, arcLen);
      MirrorGablesAcrossAxis(w.firstGable);
    }
    Coord ends[2] = {NodePos(w.begNode), NodePos(w.endNode)};
    const int32_t nodeInds[2] = {w.begNode, w.endNode};
    for (int k = 0; k < 2; ++k) {
      XformCoord(&ends[k]);
      SetNodePos(nodeInds[k], ends[k]);
    }
    const double len = std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y);
    if (len > 0.0) {
      w.dirX = (ends[1].x - ends[0].x) / len;
      w.dirY = (ends[1].y - ends[0].y) / len;
    }
    if (RaiseNow(inPlace, kind, quiet)) w.bottom += xf.zOffset;
    const Wall stored = Read<Wall>(kWallType, j);  // the opening and gable heads the steps above kept
    w.firstDoor = stored.firstDoor;
    w.firstWind = stored.firstWind;
    w.firstGable = stored.firstGable;
    UpdWallExtent(&w);
    PutWallRec(j, &w);
    XformWallLabels(j);
    UpdWallWinDims(j);
    if (logging) {
      if (inPlace) RmveWall(i);
      LogElemChange(kWallChange, j);
    }
    JoinWallNodes(j, 1, false);
    if (redrawEach) Draw(kWallType, j);
  }
}

void MirrorWall2Openings(int32_t wall2, bool curved, double len) {
  (void)curved;
  if (!IsInElemTable(kWall2Type, wall2)) return;
  const Wall2 w = Read<Wall2>(kWall2Type, wall2);
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    const ElemTypeCode type = kind == 2 ? kWindType : kDoorType;
    ForEachChainOpening(type, kind == 2 ? w.firstWind : w.firstDoor, [&](int32_t e, const Wind& rec) {
      Wind o = rec;
      o.pos = len - o.pos;
      ToggleByte(&o, ef::kOpeningMirror);
      PutWindDoorRec(e, &o, kind);
    });
  }
}

namespace {

// The length of a Wall2's reference line (along the arc when curved).
double Wall2RefLength(const Wall2& w) {
  const double chord = std::hypot(w.endC.x - w.begC.x, w.endC.y - w.begC.y);
  if (std::fabs(w.arcAngle) < kEps) return chord;
  Coord c{};
  CalcArcCenter(&w.begC, &w.endC, w.arcAngle, &c);
  return std::hypot(w.begC.x - c.x, w.begC.y - c.y) * std::fabs(w.arcAngle);
}

// Reverses the point order of every contour of a POLY block in place (each contour's closing point
// repeats its new first point), with the arcs of each contour renumbered.
void ReversePolyContours(int32_t poly) {
  const int32_t n = GetPolyPointCount(poly), contours = GetPolyContourCount(poly);
  const int32_t arcCount = GetPolyArcCount(poly);
  Coord* coords = GetPolyCoords(poly);
  const int32_t* ends = GetPolyEnds(poly);
  if (coords == nullptr || ends == nullptr || n < 2 || contours < 1) return;
  PolyArc* arcs = arcCount > 0 ? GetPolyArcs(poly) : nullptr;
  for (int32_t k = 0; k < contours; ++k) {
    const int32_t first = ends[k], last = ends[k + 1];
    if (first < 0 || last > n || last - first < 2) continue;
    // The arcs of this contour, in local numbering, and the slots they came from.
    std::vector<int32_t> slots;
    std::vector<PolyArc> local;
    for (int32_t a = 0; arcs != nullptr && a < arcCount; ++a) {
      if (arcs[a].begInd > first && arcs[a].begInd <= last) {
        slots.push_back(a);
        local.push_back(PolyArc{arcs[a].begInd - first, arcs[a].endInd - first, arcs[a].arcAng});
      }
    }
    ReverseBandPoly(last - first, coords + first, static_cast<int32_t>(local.size()), local.data());
    for (size_t a = 0; a < slots.size(); ++a) {
      arcs[slots[a]] = PolyArc{local[a].begInd + first, local[a].endInd + first, local[a].arcAng};
    }
  }
}

// The outline's vertex numbers of the faces after its point order was reversed (n points, the last
// closing the ring).
void RenumberWall2Faces(Wall2* w, int32_t n) {
  const int32_t top = n - 1;
  if (std::abs(w->refFaceVertex) != top) {
    w->refFaceVertex = w->refFaceVertex >= 1 ? top - w->refFaceVertex : -w->refFaceVertex - top;
  }
  if (w->faceVertex1 != top) w->faceVertex1 = top - w->faceVertex1;
  if (w->faceVertex2 != top) w->faceVertex2 = top - w->faceVertex2;
}

}  // namespace

void XformWall2s(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach) {
  if (count > CountOf(kWall2Type)) count = CountOf(kWall2Type);
  const bool logging = IsUndoLogging();
  const EditXform& xf = CurEditXform();
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Selected(kWall2Type, i) || GetElemRec(kWall2Type, i)->state <= 0) continue;
    if (inPlace && redrawEach) Erase(kWall2Type, i);
    if (inPlace) UnlinkWall2(i);
    int32_t j = i;
    if (logging) {
      DupWall2(i, &j, !inPlace);
      if (MemFullFlag() != 0 || j == 0) break;
    }
    Wall2 w = Read<Wall2>(kWall2Type, j);
    if (logging && !inPlace) RemapCopyGroupIds(&w.head);
    const bool mirror = xf.kind == kXformMirror;
    const bool curved = std::fabs(w.arcAngle) >= kEps;
    const double len = Wall2RefLength(w);
    const Coord oldBeg = w.begC, oldEnd = w.endC;
    if (mirror) {
      // A mirrored Wall2 runs the other way: its ends and their widths exchange, and the arc keeps
      // its signed angle, so that its faces stay on their sides of the reference line.
      std::swap(w.begC, w.endC);
      std::swap(w.begThick, w.endThick);
      std::swap(w.begOffset, w.endOffset);
      w.forwardFlag = w.forwardFlag != 0 ? 0 : 1;
    }
    XformCoord(&w.begC);
    XformCoord(&w.endC);
    const int32_t poly = w.baseOutline.poly;
    Coord* pts = poly > 0 ? GetPolyCoords(poly) : nullptr;
    const int32_t n = poly > 0 ? GetPolyPointCount(poly) : 0;
    if (pts != nullptr) {
      for (int32_t k = 1; k <= n; ++k) XformCoord(&pts[k]);
      if (mirror) {
        ReversePolyContours(poly);
        RenumberWall2Faces(&w, n);
      }
      UpdMemoCheckSum(poly);
    }
    if (RaiseNow(inPlace, kind, quiet)) w.bottom += xf.zOffset;
    UpdWall2Extent(&w);
    PutWall2Rec(j, &w);
    if (mirror) {
      MirrorWall2Openings(j, curved, len);
      // The gables are re-expressed for the reversed reference line, then mirrored across it.
      RotateGables(w.firstGable, std::atan2(oldBeg.y - oldEnd.y, oldBeg.x - oldEnd.x), kPi, oldEnd.x - oldBeg.x,
                   oldEnd.y - oldBeg.y);
      MirrorGablesAcrossAxis(w.firstGable);
    }
    XformWall2Labels(j);
    UpdWall2WinDims(j);
    if (logging) {
      if (inPlace) RmveWall2(i);
      LogElemChange(kWall2Change, j);
    }
    UpdWall2Links(j, 1, 0);
    if (redrawEach) Draw(kWall2Type, j);
  }
}

void CopyOpening(int32_t opening, int32_t* newInd, int16_t openingKind) {
  if (newInd == nullptr) return;
  *newInd = 0;
  const ElemTypeCode type = openingKind == 2 ? kWindType : kDoorType;
  if (!IsInElemTable(type, opening)) return;
  Wind c = Read<Wind>(type, opening);
  const int32_t ind = openingKind == 2 ? NewWindInd() : NewDoorInd();
  if (ind == 0) {
    SetMemFullFlag();
    return;
  }
  DupAddParMemo(&c.addPar);
  if (c.winDim > 0) {
    DupWinDim(&c.winDim, ind, true);
    if (MemFullFlag() != 0) {
      FreeMemoInd(c.addPar);
      return;
    }
  }
  c.head.unId = GetNewUnId();
  c.head.index = 0;
  c.label = c.label > 0 ? DupLabel(c.label, ind, c.head.unId, true) : 0;
  const int32_t next = c.nextLink;
  c.ownerLink = opening;
  PutWindDoorRec(ind, &c, openingKind);
  Wind* src = reinterpret_cast<Wind*>(GetElemRec(type, opening));
  src->nextLink = ind;
  UpdElemCheckSum(src, false);
  if (IsInElemTable(type, next)) {
    Wind* after = reinterpret_cast<Wind*>(GetElemRec(type, next));
    after->ownerLink = ind;
    UpdElemCheckSum(after, false);
  }
  LogElemChange(openingKind == 2 ? kWindChange : kDoorChange, ind);
  MapElemIndex(type, opening, ind);
  *newInd = ind;
}

Coord WallPointAt(const Wall& w, double pos) {
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  if (std::fabs(w.arcAngle) < kEps) {
    const double len = std::hypot(e.x - b.x, e.y - b.y);
    if (len <= 0.0) return b;
    return Coord{b.x + (e.x - b.x) * pos / len, b.y + (e.y - b.y) * pos / len};
  }
  Coord c{};
  CalcArcCenter(&b, &e, w.arcAngle, &c);
  const double r = std::hypot(b.x - c.x, b.y - c.y);
  const double a0 = std::atan2(b.y - c.y, b.x - c.x);
  const double a = a0 + (w.arcAngle < 0.0 ? -pos / r : pos / r);
  return Coord{c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

bool XformOpeningInWall(int32_t opening, int32_t wallInd, int16_t openingKind, bool withElev, bool inPlace,
                        XformKind kind, bool* notDone) {
  if (notDone != nullptr) *notDone = true;
  const ElemTypeCode type = openingKind == 2 ? kWindType : kDoorType;
  if (!IsInElemTable(type, opening)) return false;
  const EditXform& xf = CurEditXform();
  Wind o = Read<Wind>(type, opening);
  const int32_t ownWall = wallInd >= 1 ? wallInd : GetOpeningWall(opening, openingKind);
  if (!IsInElemTable(kWallType, ownWall)) return false;
  const Wall w = Read<Wall>(kWallType, ownWall);
  if (!IsInElemTable(kNodeType, w.begNode) || !IsInElemTable(kNodeType, w.endNode)) return false;
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  // The wall's length along its reference line (along the arc for a curved wall); the movement
  // along it only when the openings move within a given wall.
  double len = 0.0, along = 0.0, axisPos = 0.0;
  if (std::fabs(w.arcAngle) < kEps) {
    len = std::hypot(e.x - b.x, e.y - b.y);
    if (wallInd >= 1) {
      const Coord d{w.dirX, w.dirY};
      along = d.x * xf.vector.x + d.y * xf.vector.y;
      axisPos = d.x * (xf.centre.x - b.x) + d.y * (xf.centre.y - b.y);
    }
  } else {
    Coord c{};
    CalcArcCenter(&b, &e, w.arcAngle, &c);
    const double r = std::hypot(b.x - c.x, b.y - c.y);
    len = r * std::fabs(w.arcAngle);
    if (wallInd >= 1) {
      axisPos = r * std::fabs(CalcArcSweep(&c, &b, &xf.centre, w.arcAngle < 0.0));
      double a = xf.rotAngle;
      if (xf.clockwise != 0 && kind == kXformMove) a -= kTwoPi;
      along = r * a * (w.arcAngle < 0.0 ? -1.0 : 1.0);
    }
  }
  const Coord p0 = WallPointAt(w, o.pos);
  double pos = o.pos, width = o.width;
  if (kind == kXformMove) {
    pos += along;
  } else if (kind == kXformMirror && wallInd >= 1) {
    pos = 2.0 * axisPos - pos;
  } else if (kind == kXformResize) {
    // The grabbed side follows the movement along the wall and the other side stays: the width
    // grows or shrinks by it and the middle moves by half of it. On a curved wall the width is a
    // chord, so the change is taken on its angle.
    const bool beginSide = XformOpeningSide();
    if (std::fabs(w.arcAngle) < kEps) {
      width = beginSide ? width - along : width + along;
    } else {
      Coord c{};
      CalcArcCenter(&b, &e, w.arcAngle, &c);
      const double r = std::hypot(b.x - c.x, b.y - c.y);
      if (r < kEps) return false;
      const double angle = 2.0 * SafeArcSin(width / (2.0 * r));
      const double a = along / r;
      const double turned = beginSide ? angle - a : angle + a;
      width = std::fabs(2.0 * r * std::sin(turned / 2.0));
    }
    pos += along / 2.0;
    // A side dragged onto or past the other would leave an opening of no or negative width.
    if (!(width > kEps)) return false;
  }
  if (!(pos + width / 2.0 >= -kEps && pos - width / 2.0 <= len + kEps)) return false;
  if (kind == kXformMirror && !inPlace && std::fabs(axisPos - pos) < kEps) return false;
  const Coord p1 = WallPointAt(w, pos);
  const Coord offset{p1.x - p0.x, p1.y - p0.y};
  double sill = o.sillHeight;
  if (withElev) {
    sill += xf.zOffset;
    if (sill + o.height < 0.0 || w.height < sill) return false;
  }
  int32_t j = opening;
  if (IsUndoLogging()) {
    if (inPlace) RenewOpening(opening, &j, openingKind);
    else CopyOpening(opening, &j, openingKind);
    if (MemFullFlag() != 0 || j == 0) return false;
  }
  Wind r = Read<Wind>(type, j);
  if (kind == kXformMove) r.pos = pos;
  if (kind == kXformResize) {
    r.pos = pos;
    r.width = width;
  }
  if (kind == kXformRotate) {
    ToggleByte(&r, ef::kOpeningSide);
    ToggleByte(&r, ef::kOpeningRevealSide);
  }
  if (kind == kXformMirror) {
    if (wallInd >= 1) r.pos = pos;
    ToggleByte(&r, ef::kOpeningMirror);
  }
  if (withElev) r.sillHeight = sill;
  PutWindDoorRec(j, &r, openingKind);
  if (IsInElemTable(kWinDimType, r.winDim)) {
    if (!withElev && kind != kXformResize) EditUpdWinDim(r.winDim);
    else UpdWinDimFromOpening(r.winDim, &r, kind == kXformResize, false, withElev);
  }
  if (r.label > 0) OffsetLabelParts(r.label, offset, true, true);
  if (notDone != nullptr) *notDone = false;
  return true;
}

void XformOpenings(int32_t count, int16_t openingKind, bool withElev, bool inPlace, XformKind kind, int32_t wallInd) {
  const ElemTypeCode type = openingKind == 2 ? kWindType : kDoorType;
  if (count > CountOf(type)) count = CountOf(type);
  bool beeped = false;
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Selected(type, i) || GetElemRec(type, i)->state <= 0) continue;
    bool notDone = false;
    if (!XformOpeningInWall(i, wallInd, openingKind, withElev, inPlace, kind, &notDone) && notDone &&
        MemFullFlag() == 0) {
      SetElemSelFlag(type, i, false);
      if (!beeped) Beep(1);
      beeped = true;
    }
  }
}

void XformColus(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach) {
  const EditXform& xf = CurEditXform();
  XformEach(TypeOps<Colu>{kColuType, kColuChange, DupColu, RmveColu}, count, inPlace, redrawEach,
            [&](Colu* c, int32_t) {
              XformCoord(&c->centre);
              XformDir(&c->rotCos, &c->rotSin);
              if (RaiseNow(inPlace, kind, quiet)) c->bottom += xf.zOffset;
              UpdColuExtent(c);
            },
            [](int32_t j, Colu* c) {
              PutColuRec(j, c);
              XformLabel(c->label);
            });
}

namespace {
void DupVirtSy(int32_t sy, int32_t* newInd, bool renew) { DupSymbKind(sy, newInd, renew, 5); }

// The symbol-reference handle of a section edit and the copy pass running: a copy of an opening's
// symbol stands for the plan opening made for that copy.
const SectSymbRefs* gSymbRefs = nullptr;
int32_t gCopyPass = 0;

void RelinkCopiedSymbol(Symb* s, int32_t original) {
  const SectSymbRefs* refs = gSymbRefs;
  if (refs == nullptr || gCopyPass < 1 || gCopyPass > refs->copies) return;
  const size_t entries = refs->virtSy.size();
  for (size_t k = 0; k < entries; ++k) {
    if (refs->virtSy[k] != original) continue;
    const size_t at = static_cast<size_t>(gCopyPass - 1) * entries + k;
    const int32_t made = at < refs->newInd.size() ? refs->newInd[at] : 0;
    if (made > 0) s->vsElemInd = GetPlanElemUnId(static_cast<ElemTypeCode>(refs->typeCode[k]), made);
    return;
  }
}
}  // namespace

void XformSymbKinds(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach, int16_t symbKind) {
  const EditXform& xf = CurEditXform();
  const ElemTypeCode type = symbKind == 4 ? kLightType : symbKind == 5 ? kVirtSyType : kSymbType;
  auto dup = symbKind == 4 ? DupLight : symbKind == 5 ? DupVirtSy : DupSymb;
  auto rmve = symbKind == 4 ? RmveLight : symbKind == 5 ? RmveVirtSy : RmveSymb;
  const int16_t change = symbKind == 4 ? kLightChange : symbKind == 5 ? kVirtSyChange : kSymbChange;
  XformEach(TypeOps<Symb>{type, change, dup, rmve}, count, inPlace, redrawEach,
            [&](Symb* s, int32_t original) {
              if (symbKind == 5 && !inPlace) RelinkCopiedSymbol(s, original);
              XformCoord(&s->pos);
              if (xf.kind == kXformMirror) s->mirror = s->mirror != 0 ? 0 : 1;
              XformElemAngle(&s->angle, true);
              if (RaiseNow(inPlace, kind, quiet)) s->elev += xf.zOffset;
              UpdObjExtent(0, s, symbKind);
            },
            [symbKind](int32_t j, Symb* s) {
              PutSymbKindRec(j, s, symbKind);
              XformLabel(s->label);
            });
}

namespace {

// Whether a stretch moves only the points of this record that lie in the stretch area (a record of
// an active group moves whole).
bool StretchesPart(const ElemHead& head) {
  return CurEditXform().kind == kXformStretch && GetRecTopGroup(&head) == 0;
}

bool InStretchArea(Coord pt) {
  const AreaShape* area = CurStretchArea();
  return area != nullptr && ElemHitsSelRect(kAreaModeInside, 1, &pt, area);
}

// The points of a POLY block transformed (with part, only those in the stretch area); a mirror
// negates every arc's angle. True when every point moved.
bool XformPolyBlock(int32_t poly, bool part) {
  Coord* pts = poly > 0 ? GetPolyCoords(poly) : nullptr;
  if (pts == nullptr) return true;
  const int32_t n = GetPolyPointCount(poly);
  bool all = true;
  for (int32_t k = 1; k <= n; ++k) {
    if (part && !InStretchArea(pts[k])) {
      all = false;
      continue;
    }
    XformCoord(&pts[k]);
  }
  if (CurEditXform().kind == kXformMirror) {
    PolyArc* arcs = GetPolyArcs(poly);
    const int32_t m = GetPolyArcCount(poly);
    for (int32_t k = 0; arcs != nullptr && k < m; ++k) arcs[k].arcAng = -arcs[k].arcAng;
  }
  UpdMemoCheckSum(poly);
  return all;
}

}  // namespace

void XformCeils(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach) {
  const EditXform& xf = CurEditXform();
  bool all = true;
  XformEach(TypeOps<Ceil>{kCeilType, kCeilChange, DupCeil, RmveCeil}, count, inPlace, redrawEach,
            [&](Ceil* c, int32_t) {
              all = XformPolyBlock(c->poly.poly, StretchesPart(c->head));
              if (RaiseNow(inPlace, kind, quiet)) c->elev += xf.zOffset;
              UpdCeilExtent(c);
            },
            [&](int32_t j, Ceil* c) {
              PutCeilRec(j, c);
              if (all) XformLabel(c->label);
            });
}

void XformOldRoofs(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach) {
  const EditXform& xf = CurEditXform();
  bool all = true;
  XformEach(TypeOps<OldRoof>{kOldRoofType, kOldRoofChange, DupOldRoof, RmveOldRoof}, count, inPlace, redrawEach,
            [&](OldRoof* r, int32_t) {
              // The net's point count is bounded by what its block holds.
              Coord* pts = GetNetMemoCoords(r->pointBlock);
              const int32_t n = GetOldRoofPointCount(r);
              const bool part = StretchesPart(r->head);
              all = true;
              for (int32_t k = 1; pts != nullptr && k <= n; ++k) {
                if (part && !InStretchArea(pts[k])) {
                  all = false;
                  continue;
                }
                XformCoord(&pts[k]);
              }
              if (pts != nullptr) UpdMemoCheckSum(r->pointBlock);
              if (RaiseNow(inPlace, kind, quiet)) r->pivotElev += xf.zOffset;
              UpdOldRoofExtent(r);
            },
            [&](int32_t j, OldRoof* r) {
              PutOldRoofRec(j, r);
              if (all) XformLabel(r->label);
            });
}

void XformNewRoofs(int32_t count, bool inPlace, XformKind kind, bool quiet, bool redrawEach) {
  const EditXform& xf = CurEditXform();
  bool all = true;
  XformEach(TypeOps<NewRoof>{kNewRoofType, kNewRoofChange, DupNewRoof, RmveNewRoof}, count, inPlace, redrawEach,
            [&](NewRoof* r, int32_t) {
              all = XformPolyBlock(r->poly.poly, StretchesPart(r->head));
              // The pivot line follows the roof only when all of it moved.
              if (all) {
                XformCoord(&r->pivotBeg);
                XformCoord(&r->pivotEnd);
                // Mirrored, the roof still rises away from the same side of its pivot line.
                if (xf.kind == kXformMirror) std::swap(r->pivotBeg, r->pivotEnd);
              }
              if (RaiseNow(inPlace, kind, quiet)) r->pivotHeight += xf.zOffset;
              UpdNewRoofExtent(r);
            },
            [&](int32_t j, NewRoof* r) {
              PutNewRoofRec(j, r);
              if (all) XformLabel(r->label);
            });
}

void XformHatches(int32_t count, bool inPlace, XformKind kind, bool redrawEach) {
  (void)kind;
  const EditXform& xf = CurEditXform();
  bool all = true;
  XformEach(TypeOps<Hatch>{kHatchType, kHatchChange, DupHatch, RmveHatch}, count, inPlace, redrawEach,
            [&](Hatch* h, int32_t) {
              const bool part = StretchesPart(h->head);
              all = XformPolyBlock(h->poly.poly, part);
              if (h->hideArea == 0 && (!part || InStretchArea(h->textPt))) {
                XformCoord(&h->textPt);
                if (xf.kind == kXformRotate) RotateAngle(&h->value205);
                else if (xf.kind == kXformMirror) MirrorAngle(&h->value205);
              }
              UpdHatchBox(h);
            },
            [&](int32_t j, Hatch* h) {
              PutHatchRec(j, h);
              if (all) XformLabel(h->label);
              if (IsInElemTable(kNoteType, h->areaNote)) {
                Note n = Read<Note>(kNoteType, h->areaNote);
                if (!StretchesPart(h->head) || InStretchArea(n.pos)) {
                  XformNote(&n);
                  PutNoteRec(h->areaNote, &n);
                }
              }
              if (xf.kind == kXformStretch) EditUpdHatchAreaText(j);
            });
}

void XformLines(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<Line>{kLineType, kLineChange, DupLine, RmveLine}, count, inPlace, redrawEach,
            [](Line* l, int32_t) {
              XformCoord(&l->beg);
              XformCoord(&l->end);
            },
            [](int32_t j, Line* l) { PutLineRec(j, l); });
}

void SwapArrowEnds(int32_t arrowInd) {
  if (!IsInElemTable(kArrowType, arrowInd)) return;
  Arrow a = Read<Arrow>(kArrowType, arrowInd);
  std::swap(a.end1, a.end2);
  // The state byte holds the kind: 1 a head at the begin, 2 at the end, 3 at both.
  if (a.head.state == 1) a.head.state = 2;
  else if (a.head.state == 2) a.head.state = 1;
  PutArrowRec(arrowInd, &a);
}

namespace {
void XformArcRec(Arc* a) {
  const EditXform& xf = CurEditXform();
  XformCoord(&a->centre);
  XformCoord(&a->beg);
  XformCoord(&a->end);
  if (xf.kind == kXformRotate) {
    RotateAngle(&a->begAng);
    RotateAngle(&a->endAng);
  } else if (xf.kind == kXformMirror) {
    // A mirrored arc runs the other way: its ends exchange.
    double b = a->endAng, e = a->begAng;
    const bool full = std::fabs(a->endAng - a->begAng - kTwoPi) < kEps;
    MirrorAngle(&b);
    MirrorAngle(&e);
    if (full) e = b + kTwoPi;
    a->begAng = b;
    a->endAng = e;
    std::swap(a->beg, a->end);
    // The heads stay at their points, which are now the other ends.
    if (a->arrow > 0) SwapArrowEnds(a->arrow);
  }
}
}  // namespace

void XformArcs(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<Arc>{kArcType, kArcChange, DupArc, RmveArc}, count, inPlace, redrawEach,
            [](Arc* a, int32_t) { XformArcRec(a); }, [](int32_t j, Arc* a) { PutArcRec(j, a); });
}

void XformCircs(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<Circ>{kCircType, kCircChange, DupCirc, RmveCirc}, count, inPlace, redrawEach,
            [](Circ* c, int32_t) {
              XformCoord(&c->centre);
              XformCoord(&c->beg);
              XformCoord(&c->end);
            },
            [](int32_t j, Circ* c) { PutCircRec(j, c); });
}

void XformHots(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<Hot>{kHotType, kHotChange, DupHot, RmveHot}, count, inPlace, redrawEach,
            [](Hot* h, int32_t) { XformCoord(&h->pt); }, [](int32_t j, Hot* h) { PutHotRec(j, h); });
}

void XformLabels(int32_t count, bool inPlace, bool redrawEach) {
  // Free labels; a label with an owner moves with it.
  auto dup = [](int32_t i, int32_t* j, bool renew) {
    *j = DupLabel(i, 0, 0, renew);
    if (*j == 0) SetMemFullFlag();
  };
  if (count > CountOf(kLabelType)) count = CountOf(kLabelType);
  const bool logging = IsUndoLogging();
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    if (!Selected(kLabelType, i) || GetElemRec(kLabelType, i)->state <= 0) continue;
    const Label l = Read<Label>(kLabelType, i);
    if (l.owner != 0 && l.ownerKind != 9) continue;
    if (inPlace && redrawEach) Erase(kLabelType, i);
    int32_t j = i;
    if (logging) {
      dup(i, &j, !inPlace);
      if (MemFullFlag() != 0) break;
    }
    if (StretchesPart(l.head)) {
      // A stretch moves the parts of the label in the area: its anchor, or its leader's elbow and
      // end with the text.
      const bool moveText = InStretchArea(l.pointerPt2) || InStretchArea(l.elbow);
      const bool moveAnchor = InStretchArea(l.pointerPt1);
      OffsetLabelParts(j, CurEditXform().vector, moveAnchor, moveText);
      Label moved = Read<Label>(kLabelType, j);
      EditUpdLabelGeom(&moved);
      PutLabelRec(j, &moved);
    } else {
      XformLabel(j);
    }
    if (logging) {
      if (inPlace) RmveLabel(i);
      LogElemChange(kLabelChange, j);
    }
    if (redrawEach) Draw(kLabelType, j);
  }
}

void UprightWord(Word* w) {
  if (!(w->angle >= kPi / 2.0 + kEps && w->angle <= 3.0 * kPi / 2.0 + kEps)) return;
  TextBoxRec box{};
  CalcWordBox(&box, w, false);
  w->angle -= kPi;
  if (w->angle < 0.0) w->angle += kTwoPi;
  // The box keeps its place: its corners are renamed for the half turn, the anchor found again.
  Coord c[4] = {box.corners[2], box.corners[3], box.corners[0], box.corners[1]};
  ShapeAnchorPoint(&w->anchor, c, w->anchorCode);
}

void XformWord(Word* w) {
  const EditXform& xf = CurEditXform();
  switch (xf.kind) {
    case kXformMove:
    case kXformStretch: XformCoord(&w->anchor); break;
    case kXformRotate:
      w->angle += xf.rotAngle;
      if (w->angle > kTwoPi) w->angle -= kTwoPi;
      XformCoord(&w->anchor);
      UprightWord(w);
      break;
    case kXformMirror: {
      TextBoxRec box{};
      CalcWordBox(&box, w, false);
      for (Coord& c : box.corners) XformCoord(&c);
      // The mirror image reads from right to left: its baseline runs from the image of the lower
      // right corner to that of the lower left, and the corners exchange sides so that it reads on.
      const Coord c[4] = {box.corners[3], box.corners[2], box.corners[1], box.corners[0]};
      w->angle = std::atan2(c[3].y - c[0].y, c[3].x - c[0].x);
      if (w->angle < 0.0) w->angle += kTwoPi;
      ShapeAnchorPoint(&w->anchor, c, w->anchorCode);
      UprightWord(w);
      break;
    }
    default: break;
  }
}

namespace {
// A stretch moves a drafting element whose points all lie in the stretch area (a grouped one moves
// whole); the others keep their place.
bool StretchKeeps(const ElemHead& head, const Coord* pts, int32_t n) {
  if (!StretchesPart(head)) return false;
  for (int32_t k = 0; k < n; ++k) {
    if (!InStretchArea(pts[k])) return true;
  }
  return false;
}
}  // namespace

void XformWords(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<Word>{kWordType, kWordChange, DupWord, RmveWord}, count, inPlace, redrawEach,
            [](Word* w, int32_t) {
              if (!StretchKeeps(w->head, &w->anchor, 1)) XformWord(w);
            },
            [](int32_t j, Word* w) { PutWordRec(j, w); });
}

void XformPictObjs(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<PictObj>{kPictObjType, kPictObjChange, DupPictObj, RmvePictObj}, count, inPlace, redrawEach,
            [](PictObj* p, int32_t) {
              const Coord ends[2] = {p->anchor, p->corner};
              if (StretchKeeps(p->head, ends, 2)) return;
              const EditXform& xf = CurEditXform();
              const Coord d{p->corner.x - p->anchor.x, p->corner.y - p->anchor.y};
              XformCoord(&p->anchor);
              if (xf.kind == kXformRotate) {
                p->angle += xf.rotAngle;
                WrapAngle(&p->angle);
              } else if (xf.kind == kXformMirror) {
                p->mirror = p->mirror != 0 ? 0 : 1;
                p->angle = 2.0 * xf.axisAngle - p->angle + kPi;
                WrapAngle(&p->angle);
                WrapAngle(&p->angle);
              }
              p->corner = Coord{p->anchor.x + d.x, p->anchor.y + d.y};
            },
            [](int32_t j, PictObj* p) { PutPictObjRec(j, p); });
}

void XformSplines(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<Spline>{kSplineType, kSplineChange, DupSpline, RmveSpline}, count, inPlace, redrawEach,
            [](Spline* s, int32_t) {
              // The block's arrays are read into handles and written back whole: their sizes, not a
              // count stored beside them, bound the walk.
              tb::Handle ptsH = nullptr, dirsH = nullptr;
              if (!GetBezierMemo(s->bezier, &ptsH, &dirsH)) return;
              const int32_t n = std::min(tb::GetHandleSize(ptsH) / static_cast<int32_t>(sizeof(Coord)),
                                         tb::GetHandleSize(dirsH) / static_cast<int32_t>(sizeof(SplineDir)));
              Coord* pts = reinterpret_cast<Coord*>(*ptsH);
              SplineDir* dirs = reinterpret_cast<SplineDir*>(*dirsH);
              const EditXform& xf = CurEditXform();
              const bool part = StretchesPart(s->head);
              bool moved = false;
              for (int32_t k = 0; k < n; ++k) {
                if (part && !InStretchArea(pts[k])) continue;
                XformCoord(&pts[k]);
                moved = true;
              }
              if (part && moved && s->bytes104[1] != 0) CalcSplineDirs(pts, dirs, n, s->bytes104[0] != 0);
              for (int32_t k = 0; k < n; ++k) {
                if (xf.kind == kXformRotate) RotateAngle(&dirs[k].dirAng);
                else if (xf.kind == kXformMirror) MirrorAngle(&dirs[k].dirAng);
              }
              if (!PutBezierMemo(s->bezier, &ptsH, &dirsH)) {
                KillHandle(&ptsH);
                KillHandle(&dirsH);
                SetMemFullFlag();
              }
            },
            [](int32_t j, Spline* s) {
              PutSplineRec(j, s);
              UpdSplineBox(j);
            });
}

void XformElDims(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<ElDim>{kElDimType, kElDimChange, DupElDim, RmveElDim}, count, inPlace, redrawEach,
            [](ElDim* e, int32_t) {
              if (StretchKeeps(e->head, &e->pt, 1)) return;
              XformCoord(&e->pt);
              if (IsInElemTable(kNoteType, e->note)) {
                Note n = Read<Note>(kNoteType, e->note);
                XformCoord(&n.pos);
                PutNoteRec(e->note, &n);
              }
            },
            [](int32_t j, ElDim* e) {
              PutElDimRec(j, e);
              const XformKind k = CurEditXform().kind;
              if (k == kXformRotate || k == kXformMirror) EditUpdElDimGeom(j);
            });
}

void UpdDimElemTextOffs(const Note& note) {
  if (note.ownerKind != 0 || !IsInElemTable(kDimElemType, note.owner)) return;
  DimElem e = Read<DimElem>(kDimElemType, note.owner);
  if (!IsInElemTable(kDimType, e.dim)) return;
  const Coord u = Read<Dim>(kDimType, e.dim).dir;
  const Coord d{note.pos.x - e.pt.x, note.pos.y - e.pt.y};
  const double along = u.x * d.x + u.y * d.y;
  const double across = -u.y * d.x + u.x * d.y;
  // The offset is kept along the way the text reads: a dimension line running left or down has its
  // text turned, so the offset is taken from the text's other end.
  if (u.x > kEps || (u.x > -kEps && u.y > 0.0)) {
    e.textOffset[0] = along;
    e.textOffset[1] = across;
  } else {
    e.textOffset[0] = along - note.width * CurDrawScale().factor;
    e.textOffset[1] = -across;
  }
  e.flag193 = 1;
  PutDimElemRec(note.owner, &e);
}

namespace {

// The value text c of a linear dimension moved to where moved says: the dimension is replaced by a
// whole copy (old one removed undoably) whose point stores the text's new offset. False, with
// MemFullFlag set, when the copy cannot be made.
bool MoveDimValueText(int32_t c, const Note& moved) {
  const int32_t point = moved.owner;
  if (!IsInElemTable(kDimElemType, point)) return true;
  const int32_t dim = Read<DimElem>(kDimElemType, point).dim;
  if (!IsInElemTable(kDimType, dim)) return true;
  // The point's place among the points the dimension shows; the copy holds the same points in the
  // same places (both lists come from the one chain walk), so the copy's point at that place is this
  // point's copy.
  const std::vector<int32_t> points = DimChainPointList(Read<Dim>(kDimType, dim).firstDimElem);
  const auto found = std::find(points.begin(), points.end(), point);
  if (found == points.end()) return true;
  const size_t place = static_cast<size_t>(found - points.begin());
  Erase(kDimType, dim);
  int32_t copy = dim;
  EditDupDimChain(&copy, false, true, false);
  if (copy <= 0 || MemFullFlag() != 0) {
    SetMemFullFlag();
    return false;
  }
  const std::vector<int32_t> copied = DimChainPointList(Read<Dim>(kDimType, copy).firstDimElem);
  if (copied.size() != points.size()) {
    // A copy that ran short of records would lose the points it lacks: the dimension stays.
    FreeDim(copy);
    Draw(kDimType, dim);
    SetMemFullFlag();
    return false;
  }
  const int32_t p = copied[place];
  const int32_t note = IsInElemTable(kDimElemType, p) ? Read<DimElem>(kDimElemType, p).note1 : 0;
  if (IsInElemTable(kNoteType, note)) {
    Note n = Read<Note>(kNoteType, note);
    n.pos = moved.pos;
    n.angle = moved.angle;
    PutNoteRec(note, &n);
    UpdDimElemTextOffs(n);
    MapElemIndex(kNoteType, c, note);
  }
  MapElemIndex(kDimType, dim, copy);
  RmveDim(dim);
  LogElemChange(kDimChange, copy);
  Draw(kDimType, copy);
  return true;
}

}  // namespace

void XformNotes(int32_t count, bool inPlace, bool redrawEach) {
  if (count > CountOf(kNoteType)) count = CountOf(kNoteType);
  const bool logging = IsUndoLogging();
  for (int32_t c = 1; c <= count && MemFullFlag() == 0; ++c) {
    if (!Selected(kNoteType, c) || GetElemRec(kNoteType, c)->state <= 0) continue;
    Note n = Read<Note>(kNoteType, c);
    XformNote(&n);
    if (!inPlace) {
      // A copy of a dimension text alone measures nothing: it becomes a free text block.
      Word w{};
      uint8_t abort = 0;
      NoteToWord(&n, &w, &abort);
      const int32_t k = abort == 0 ? NewWordInd() : 0;
      if (k == 0) {
        if (abort == 0 && w.text > 0) DisposeTextMemo(w.text);
        SetMemFullFlag();
        break;
      }
      w.head.unId = GetNewUnId();
      w.head.index = 0;
      PutWordRec(k, &w);
      if (logging) LogElemChange(kWordChange, k);
      if (redrawEach) Draw(kWordType, k);
      continue;
    }
    // The value text of a linear dimension: its place along and across the line is kept in its
    // dimension point, which has to change with it; the whole dimension is renewed so that undo
    // gives the point back as well.
    if (logging && n.ownerKind == 0 && n.ownerSubKind == 1) {
      if (!MoveDimValueText(c, n)) break;
      continue;
    }
    if (redrawEach) Erase(kNoteType, c);
    int32_t k = c;
    if (logging) {
      k = NewNoteInd();
      if (k == 0) {
        SetMemFullFlag();
        break;
      }
      RmveNote(c);
      MapElemIndex(kNoteType, c, k);
    }
    PutNoteRec(k, &n);
    // The owner names the new record (the replay links the old one back on undo).
    if (logging) LinkNoteToOwner(k);
    // A linear dimension's value text now stands apart from its place on the line.
    if (n.ownerKind == 0 && n.ownerSubKind == 1) UpdDimElemTextOffs(n);
    if (logging) LogElemChange(kNoteChange, k);
    if (redrawEach) Draw(kNoteType, k);
  }
}

namespace {

Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
double Dot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }
Coord AddScaled(Coord p, double k, Coord d) { return Coord{p.x + k * d.x, p.y + k * d.y}; }

}  // namespace

void StretchCutPlanePoints(CutPlane* c) {
  int32_t n = c->pointCount;
  if (n < 2 || n > 10) return;
  Coord* p = c->pts;
  // The directions before the change: u along the first segment, nrm to the viewing side.
  Coord u{};
  UnitVect(&u, p[1].x - p[0].x, p[1].y - p[0].y);
  const bool sideSet = ef::Read<uint8_t>(c, ef::kCutPlaneSide) != 0;
  const Coord nrm = sideSet ? Coord{-u.y, u.x} : Coord{u.y, -u.x};
  Coord depthBeg{}, depthEnd{};
  CalcCutPlaneDepthLine(c, &depthBeg, &depthEnd);
  const Coord depthMid{(depthBeg.x + depthEnd.x) / 2, (depthBeg.y + depthEnd.y) / 2};
  const bool depthMoves = ef::Read<uint8_t>(c, ef::kCutPlaneDepthLine) != 0 &&
                          (InStretchArea(depthBeg) || InStretchArea(depthEnd) || InStretchArea(depthMid));
  bool moved[10] = {};
  for (int32_t k = 0; k < n; ++k) {
    moved[k] = InStretchArea(p[k]);
    if (moved[k]) XformCoord(&p[k]);
  }
  // The steps keep their directions: segment k (from point k - 1 to point k, 0-based) runs along u
  // when k is odd and along nrm when k is even. Where a moved point bent a segment, the other end of
  // it is shifted across; a shifted point carries its shift on to the next segment.
  for (int32_t k = 1; k < n; ++k) {
    const Coord across = k % 2 == 1 ? nrm : u;
    const double off = Dot(Sub(p[k], p[k - 1]), across);
    if (std::fabs(off) <= kEps) continue;
    if (!moved[k]) p[k] = AddScaled(p[k], -off, across);
    else p[k - 1] = AddScaled(p[k - 1], off, across);
  }
  // Pieces along u that the stretch turned back are taken out, the line keeping its steps.
  auto removeTwo = [&](int32_t first) {
    for (int32_t k = first; k + 2 < n; ++k) {
      p[k] = p[k + 2];
      moved[k] = moved[k + 2];
    }
    n -= 2;
  };
  bool again = true;
  for (int pass = 0; again && pass < 10; ++pass) {
    again = false;
    for (int32_t k = 1; k < n; k += 2) {
      if (Dot(Sub(p[k], p[k - 1]), u) >= -kEps) continue;
      again = true;
      if (n == 2 || (n == 3 && k == 1)) {
        // The moved end stays and the other is put 0.1 from it: a short line never turns round.
        const Coord d = AddScaled(Coord{}, 0.1, u);
        if (moved[0]) {
          const Coord shift = Sub(AddScaled(p[0], 1.0, d), p[1]);
          for (int32_t m = 1; m < n; ++m) p[m] = AddScaled(p[m], 1.0, shift);
        } else {
          p[0] = AddScaled(p[1], -1.0, d);
        }
        break;
      }
      if (k == 1 && moved[0]) {
        p[1] = AddScaled(p[0], Dot(Sub(p[3], p[0]), u), u);
        removeTwo(2);
      } else if (k == n - 1 && moved[k]) {
        p[k - 3] = AddScaled(p[k], Dot(Sub(p[k - 3], p[k]), u), u);
        p[k - 2] = p[k];
        moved[k - 2] = true;
        n -= 2;
      } else if (k == n - 1) {
        n -= 2;
      } else if (moved[k]) {
        if (k > 1) {
          p[k - 2] = AddScaled(p[k], Dot(Sub(p[k - 2], p[k - 1]), nrm), nrm);
          moved[k - 2] = true;
          removeTwo(k - 1);
        } else {
          p[0] = AddScaled(p[1], -0.1, u);
        }
      } else {
        p[k - 1] = AddScaled(p[k - 1], Dot(Sub(p[k + 1], p[k]), nrm), nrm);
        moved[k - 1] = true;
        removeTwo(k);
      }
      break;
    }
  }
  c->pointCount = static_cast<int16_t>(n);
  if (depthMoves) {
    XformCoord(&depthBeg);
    c->depth = Dot(Sub(depthBeg, p[0]), nrm);
    NormCutPlaneDepth(c);
  }
}

void XformCutPlanes(int32_t count, bool inPlace, bool redrawEach) {
  XformEach(TypeOps<CutPlane>{kCutPlaneType, kCutPlaneChange, DupCutPlane, RmveCutPlane}, count, inPlace, redrawEach,
            [](CutPlane* c, int32_t) {
              // The count comes from the plan file: a line of fewer than 2 or more than 10 points is
              // left as it is.
              const int32_t n = c->pointCount;
              if (n < 2 || n > 10) return;
              if (StretchesPart(c->head)) {
                StretchCutPlanePoints(c);
                return;
              }
              for (int32_t k = 0; k < n; ++k) XformCoord(&c->pts[k]);
              // Mirrored, the line looks to the other side.
              if (CurEditXform().kind == kXformMirror) ToggleByte(c, ef::kCutPlaneSide);
            },
            [](int32_t j, CutPlane* c) { PutCutPlaneRec(j, c); });
}

void XformCameras(int32_t count, bool inPlace, int32_t copyNo, bool redrawEach) {
  const int32_t setInd = GetCurCamSet();
  if (!IsInElemTable(kCamSetType, setInd) || MemFullFlag() != 0 || gCameraStop) return;
  if (count > CountOf(kCameraType)) count = CountOf(kCameraType);
  const EditXform& xf = CurEditXform();
  auto picked = [](int32_t i) { return Selected(kCameraType, i); };
  CamSet set = Read<CamSet>(kCamSetType, setInd);
  // The links of a network set whose two cameras both move move their midpoints along.
  if (set.kind == kCamSetNetwork && set.link > 0) {
    std::vector<CamLinkEntry> links = ReadCamLinks(set);
    bool changed = false;
    for (CamLinkEntry& l : links) {
      if (l.camA == 0 || l.camB == 0) continue;
      const int32_t a = FindCamByUnId(set.firstCam, l.camA), b = FindCamByUnId(set.firstCam, l.camB);
      if (a < 1 || b < 1 || !picked(a) || !picked(b)) continue;
      XformCoord(&l.mid);
      changed = true;
    }
    if (changed) {
      LogElemChange(kCamSetLinkChange, -set.link);
      const int32_t block = StoreCamLinks(links);
      if (block <= 0) {
        SetMemFullFlag();
        return;
      }
      LogElemChange(kCamSetLinkChange, block);
      set.link = block;
      PutCamSetRec(setInd, &set);
    }
  }
  // An orbit set holds one camera: it is never copied.
  if (set.kind == kCamSetOrbit && !inPlace) return;
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    const Camera* old = reinterpret_cast<const Camera*>(GetElemRec(kCameraType, i));
    if (old->head.state <= 0 || old->camSet != setInd || !picked(i)) continue;
    if (inPlace && redrawEach) Erase(kCameraType, i);
    int32_t k = i;
    if (IsUndoLogging()) {
      if (inPlace) {
        DupCameraInSet(i, &k, false);
      } else {
        // The n-th copy goes behind the (n-1)-th copy made before it, which follows the camera.
        int32_t behind = i;
        for (int32_t step = 1; step < copyNo; ++step) {
          const int32_t next = Read<Camera>(kCameraType, behind).nextCam;
          if (!IsInElemTable(kCameraType, next)) break;
          behind = next;
        }
        k = behind;
        DupCameraInSet(i, &k, true);
        if (k > 0 && Read<CamSet>(kCamSetType, setInd).lastLimit > 0) {
          LogCamSetState(setInd, true);
          SetCamSetField(setInd, 4227, nullptr);
          LogCamSetState(setInd, false);
        }
      }
      if (k < 1) {
        gCameraStop = true;
        break;
      }
    }
    Camera c = Read<Camera>(kCameraType, k);
    // An orbit camera keeps its position relative to its target.
    const bool orbit = c.kind == kCamSetOrbit;
    Coord pos{c.pos.x, c.pos.y};
    if (orbit) pos = Coord{c.target.x + c.pos.x, c.target.y + c.pos.y};
    Coord target{c.target.x, c.target.y};
    XformCoord(&pos);
    XformCoord(&target);
    c.target.x = target.x;
    c.target.y = target.y;
    double angle = ef::Read<double>(&c, ef::kCameraLineAngle);
    if (xf.kind == kXformRotate) RotateAngle(&angle);
    else if (xf.kind == kXformMirror) MirrorAngle(&angle);
    if (angle > kTwoPi) angle -= kTwoPi;
    if (angle < 0.0) angle += kTwoPi;
    ef::Write<double>(&c, ef::kCameraLineAngle, angle);
    if (!inPlace || xf.kind == kXformElevate) {
      c.pos.z += xf.zOffset;
      c.target.z += xf.zOffset;
    }
    if (orbit) {
      SnapOrbitCamPos(&c, pos.x, pos.y);
    } else {
      c.pos.x = pos.x;
      c.pos.y = pos.y;
    }
    if (IsUndoLogging() && !inPlace) RemapCopyGroupIds(&c.head);
    PutCameraRec(k, &c);
    if (redrawEach) Draw(kCameraType, k);
  }
}

void XformGroupRef(tb::Handle info, int16_t kind, int32_t inPlace, int32_t quiet) {
  // The reference record: position x, y, elevation, mirror factor, rotation angle. A block too short
  // for it (from a plan file) is left alone.
  constexpr int32_t kRefBytes = 5 * static_cast<int32_t>(sizeof(double));
  if (info == nullptr || *info == nullptr || tb::GetHandleSize(info) < kRefBytes) return;
  double ref[5];
  std::memcpy(ref, *info, sizeof ref);
  const EditXform& xf = CurEditXform();
  Coord pos{ref[0], ref[1]};
  XformCoord(&pos);
  ref[0] = pos.x;
  ref[1] = pos.y;
  if (xf.kind == kXformRotate) {
    ref[4] += xf.rotAngle;
    if (ref[4] > kTwoPi) ref[4] -= kTwoPi;
  } else if (xf.kind == kXformMirror) {
    ref[4] = 2.0 * xf.axisAngle - ref[4] + kPi;
    WrapAngle(&ref[4]);
    WrapAngle(&ref[4]);
    ref[3] = -ref[3];
  }
  if (inPlace == 0 || kind == kXformElevate || quiet != 0) ref[2] += xf.zOffset;
  std::memcpy(*info, ref, sizeof ref);
}

bool ResizeRoofSideMemo(int32_t* ref, int32_t n) {
  if (ref == nullptr || *ref <= 0) return true;
  const int32_t old = *ref;
  const int32_t held = GetRoofSideMemoCount(old);
  if (held == n) return true;
  if (n <= 0) {
    *ref = 0;
    return true;
  }
  const char* data = GetRoofSideMemoData(old);
  // Entries 0..n; the old block's entries (as many as it holds and the new one takes), the rest zero.
  constexpr int32_t kEntry = 16;
  constexpr int32_t kMaxPoints = 1 << 20;
  if (n > kMaxPoints) return false;
  std::vector<char> entries(static_cast<size_t>(n + 1) * kEntry, 0);
  if (data != nullptr && held >= 0 && held <= kMaxPoints) {
    const int32_t keep = std::min(held, n) + 1;
    std::memcpy(entries.data(), data, static_cast<size_t>(keep) * kEntry);
  }
  // The new block is stored before the old one is given up, so a failure keeps the old reference.
  const int32_t ind = NewRoofSideMemoInd();
  if (ind <= 0 || !PutRoofSideMemoFrom(ind, entries.data(), n)) {
    if (ind > 0) DisposeRoofSideMemo(ind);
    SetMemFullFlag();
    return false;
  }
  DisposeRoofSideMemo(old);
  *ref = ind;
  return true;
}

void XformSelection(XformKind kind, int32_t n, bool inPlace, bool withElev, int32_t wallInd, int16_t op, bool quiet,
                    const SectSymbRefs* symbRefs) {
  EditXform& xf = CurEditXform();
  gSymbRefs = symbRefs;
  const Coord vector0 = xf.vector;
  const double rot0 = xf.rotAngle;
  if (n < 1) n = 1;
  if (!quiet && (inPlace || op == kXformOpOpenings)) FlushSelMarks();
  ClearMemFullFlag();
  gInProgress = true;
  gCameraStop = false;
  // The camera path is taken off the screen while its cameras change, and drawn again after.
  bool anyCamera = false;
  for (int32_t c = 1; c <= CountOf(kCameraType) && !anyCamera; ++c) anyCamera = Selected(kCameraType, c);
  if (anyCamera && !quiet) {
    const uint8_t was = EraseMode();
    EraseMode() = 1;
    DrwCamPath();
    EraseMode() = was;
  }
  if (op == kXformOpContour) {
    // One contour of one polygon element: the element is replaced by a copy whose contour (or n
    // copies of it) is transformed; the dimensions follow unless the element is a room.
    if (!quiet) FlushSelMarks();
    SelItem item{};
    const int32_t pos = FindSelEntry(true, false, false);
    const bool room = pos > 0 && GetSelItem(pos, &item) && item.kind == 18;
    if (!room) EditUpdDimLinkFlags();
    XformSelContour(n, inPlace);
    if (!room && MemFullFlag() == 0) {
      EditUpdAssocDims(false, false);
      SetDimsUpdatedInStep(true);
    }
    gInProgress = false;
    if (MemFullFlag() != 0) Beep(2);
    // The picked item names the copy before the window is brought up to date (which drops items of
    // removed elements).
    if (!quiet && MemFullFlag() == 0) RenumberSelList();
    if (!quiet) UpdPlanWindow();
    return;
  }
  int32_t counts[kLastElemType - kFirstElemType + 1];
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) counts[t - kFirstElemType] = CountOf(t);
  auto saved = [&](ElemTypeCode t) { return counts[t - kFirstElemType]; };
  int32_t drawn = 0, estimate = 0;
  CountDrawItems(counts, &drawn, &estimate, true);
  const bool redrawEach = !inPlace || estimate < drawn / 2;
  // The dimension points that follow: in place those measuring what moves; for copies those whose
  // elements are all copied; dimensions alone their selected points.
  if (op == kXformOpDims) EditSetDimSelFlags();
  else if (inPlace) EditUpdDimLinkFlags();
  else EditSetDimCopyFlags();
  for (int32_t i = 1; i <= n && MemFullFlag() == 0; ++i) {
    if (kind == kXformMove || kind == kXformStretch) xf.vector = Coord{i * vector0.x, i * vector0.y};
    if (kind == kXformRotate) SetRotAngle(std::fmod(i * rot0, kTwoPi));
    xf.zOffset = withElev ? (xf.divideElev != 0 ? (double(i) / n) * xf.elevStep : i * xf.elevStep) : 0.0;
    if (op == kXformOpDims) {
      if (inPlace) EditMoveSelectedDims();
      else EditCopySelectedDims(saved(kDimType), saved(kLevDimType), saved(kAngDimType), saved(kRadDimType));
      xf.kind = kind;
      continue;
    }
    if (op == kXformOpOpenings) {
      XformOpenings(saved(kWindType), 2, withElev, inPlace, kind, wallInd);
      XformOpenings(saved(kDoorType), 1, withElev, inPlace, kind, wallInd);
    } else if (op == kXformOpGeneral) {
      // The selected groups: copied for the copies (their members join the copies), or their
      // reference records transformed with them.
      if (!inPlace && IsUndoLogging()) DupSelGroups(saved(kGroupType), kind, 0, quiet ? 1 : 0);
      else if (inPlace && i == 1) TransformGroupInfos(kind, 1, quiet ? 1 : 0);
      XformColus(saved(kColuType), inPlace, kind, quiet, redrawEach);
      XformWalls(saved(kWallType), inPlace, kind, quiet, redrawEach);
      XformWall2s(saved(kWall2Type), inPlace, kind, quiet, redrawEach);
      XformCeils(saved(kCeilType), inPlace, kind, quiet, redrawEach);
      XformOldRoofs(saved(kOldRoofType), inPlace, kind, quiet, redrawEach);
      XformNewRoofs(saved(kNewRoofType), inPlace, kind, quiet, redrawEach);
      XformHatches(saved(kHatchType), inPlace, kind, redrawEach);
      XformSymbKinds(saved(kSymbType), inPlace, kind, quiet, redrawEach, 3);
      XformSymbKinds(saved(kLightType), inPlace, kind, quiet, redrawEach, 4);
      gCopyPass = i;
      XformSymbKinds(saved(kVirtSyType), inPlace, kind, quiet, redrawEach, 5);
      gCopyPass = 0;
      XformLabels(saved(kLabelType), inPlace, redrawEach);
      XformLines(saved(kLineType), inPlace, redrawEach);
      XformArcs(saved(kArcType), inPlace, redrawEach);
      XformCircs(saved(kCircType), inPlace, redrawEach);
      XformHots(saved(kHotType), inPlace, redrawEach);
      XformNotes(saved(kNoteType), inPlace, redrawEach);
      XformElDims(saved(kElDimType), inPlace, redrawEach);
      XformCutPlanes(saved(kCutPlaneType), inPlace, redrawEach);
      XformWords(saved(kWordType), inPlace, redrawEach);
      XformSplines(saved(kSplineType), inPlace, redrawEach);
      XformPictObjs(saved(kPictObjType), inPlace, redrawEach);
      XformCameras(saved(kCameraType), inPlace, i, redrawEach);
    }
    if (MemFullFlag() != 0) break;
    if (inPlace) {
      bool curvedOpenings = false;
      if (op == kXformOpOpenings && kind == kXformMove && !quiet && IsInElemTable(kWallType, wallInd)) {
        curvedOpenings = std::fabs(Read<Wall>(kWallType, wallInd).arcAngle) >= kEps;
      }
      if (curvedOpenings) xf.kind = kXformRotate;
      EditUpdAssocDims(op == kXformOpOpenings && !curvedOpenings, kind == kXformElevate);
      SetDimsUpdatedInStep(true);
    } else if (op == kXformOpGeneral && IsUndoLogging()) {
      // The dimensions and rooms that measured the copied elements get copies that measure the copies
      // (the flags are set again for each pass: the room update clears its own).
      if (i > 1) EditSetDimCopyFlags();
      EditCopyMarkedDims(saved(kDimType), saved(kLevDimType), saved(kAngDimType), saved(kRadDimType),
                         saved(kRoomType));
    }
    xf.kind = kind;
  }
  gInProgress = false;
  if (!inPlace || op == kXformOpDims) EditClearDimLinkFlags();
  if (MemFullFlag() != 0) Beep(2);
  if (anyCamera && !quiet) {
    const uint8_t was = EraseMode();
    EraseMode() = 0;
    DrwCamPath();
    EraseMode() = was;
  }
  if (!quiet) {
    if (redrawEach) {
      UpdPlanWindow();
    } else {
      RedrawWindow(6, DbWinRef());
      DelFromTypeSet(&PendingUpdates(), 3);
    }
  }
  xf.vector = vector0;
  SetRotAngle(rot0);
  gSymbRefs = nullptr;
}
