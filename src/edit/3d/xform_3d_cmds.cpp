/*
 * Runs a transform or resize command given in the 3D window from the first pick to the rebuilt
 * window. BeginXform3DCmd turns the selection into flags, gets the reference, settles the
 * operation, lists the elements and leaves the parameters in the shared CurEditXform(); the
 * command then hands list and transformation to the floor plan code. EndXform3DCmd has to follow
 * each BeginXform3DCmd, even one that stopped early, because it undoes the pushed input state, the
 * tool code, the flags and the list. The saved tool and the pushed mark are single file-wide
 * variables, so one command cannot be started inside another.
 */
#include "edit/3d/xform_3d_cmds.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_pick.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "edit/3d/edit_3d_lists.h"
#include "edit/3d/input_plane.h"
#include "edit/3d/repeat_xform_3d.h"
#include "edit/resize_grip.h"
#include "edit/xform_sel_tests.h"
#include "geom/angles_arcs.h"
#include "geom/vectors3d.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/menus.h"
#include "shell/point_input.h"
#include "tools/cursor_track.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "tools/rubber_band.h"
#include "tools/tool_dispatch.h"
#include "windows/coord_box_window.h"
#include "windows/input_stack.h"
#include "windows/loop_windows.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// A full turn in radians, added to or taken from differences of atan2 angles.
constexpr double kTurn = 6.283185307179586;
// Serves two measures: the arc angle below which a wall counts as straight, and the shortest plan
// length of a mirror axis.
constexpr double kArcEps = 0.0001;
constexpr double kParallel = 0.9999;
constexpr double kConcentric = 0.0001;
constexpr int16_t kPromptList = 522;
constexpr int16_t kXformTool = 24;

// The tool code and snap set in force before the command's own tool code.
CommandToolSave gSavedTool;
// Remembers whether PushInputState succeeded, so that EndXform3DCmd pops only what was really
// pushed.
bool gInputPushed = false;


// The range test has to come first: GetElemRec is reached only with an index from 1 to the table's
// count.
bool LiveWall(int32_t ind) {
  return ind >= 1 && ind <= CountOf(kWallType) && GetElemRec(kWallType, ind)->state > 0;
}

// Goes through the whole table of each type, deleted records included, so no old flag is left
// behind.
void ClearTypeFlags(std::initializer_list<ElemTypeCode> types) {
  for (ElemTypeCode t : types) {
    for (int32_t i = 1; i <= CountOf(t); ++i) SetElemSelFlag(t, i, false);
  }
}

Coord PlanOf(const Coord3D& p) { return Coord{p.x, p.y}; }

// A further point from the reference on the input plane: its view point and the 3D point under it.
bool PointFrom3D(const Xform3DRef& ref, Coord3D* out) {
  SnapInfo startSnap{};
  Coord view{};
  // InputPointFrom works in view coordinates. With an input plane active the 3D reference is
  // therefore projected to the view first, and the answer is brought back to 3D through the same
  // plane; without one, the view point is taken as x and y, at the reference's height.
  const Coord start = CurInputPlane().active ? ProjectToView(ref.pt3D) : ref.plan;
  if (InputPointFrom(start, &view, startSnap, nullptr, nullptr) == 0) return false;
  if (CurInputPlane().active) CursorToPlane3D(view, out);
  else *out = Coord3D{view.x, view.y, ref.pt3D.z};
  return true;
}

// A rotation about c on the current plane: the start point, then the end point; the turn from the
// one to the other counterclockwise in the plan, or, when the cursor went round clockwise, the
// clockwise turn that reaches the same end (negative).
bool InputTurn(const Xform3DRef& about, bool resize, bool withSecondPrompt) {
  // Writes its result into the current edit transformation only after both points were given, so a
  // cancelled input leaves angle, centre and vector as they were.
  EditXform& xf = CurEditXform();
  PushPrompt(kPromptList, resize ? 30 : 14, 1);
  Coord3D s{}, n{};
  bool ok = PointFrom3D(about, &s);
  // Popped before the result is looked at, so that a cancelled first point still leaves the prompt
  // stack balanced.
  PopPrompt();
  bool clockwise = false;
  if (ok) {
    if (withSecondPrompt) PushPrompt(kPromptList, 13, 1);
    // The swept arc is shown only while the end point is asked; the mode is put back whether or
    // not a point came.
    RubberModes().arcSweep = 1;
    ok = PointFrom3D(about, &n);
    RubberModes().arcSweep = 0;
    clockwise = RubberCircle().sweepDir != 0;
    if (withSecondPrompt) PopPrompt();
  }
  if (!ok) return false;
  const Coord c = about.plan, sp = PlanOf(s), np = PlanOf(n);
  // The difference of two atan2 values can be negative. From 170 to -170 degrees it is -340, which
  // plus 360 gives 20; if the cursor went round clockwise, 20 minus 360 gives -340, the same end
  // reached the other way. A turn of exactly 0 stays 0 in both cases.
  double a = std::atan2(np.y - c.y, np.x - c.x) - std::atan2(sp.y - c.y, sp.x - c.x);
  if (a < 0.0) a += kTurn;
  if (clockwise && a > 0.0) a -= kTurn;
  SetRotAngle(a);
  xf.clockwise = clockwise ? 1 : 0;
  xf.centre = c;
  // A turn carries no shift, so the vector and height left by an earlier command are cleared.
  xf.vector = Coord{0.0, 0.0};
  xf.zOffset = 0.0;
  return true;
}

}  // namespace

bool Edit3DInFront() { return Select3DOn() && CurWinKind() == kWinKind3D; }

bool GetWallFrame3D(int32_t wall, WallFrame3D* frame) {
  *frame = WallFrame3D{};
  if (!LiveWall(wall)) return false;
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, wall), sizeof w);
  const Coord b = NodePos(w.begNode), e = NodePos(w.endNode);
  const double z0 = GetStoryLevel(w.head.story) + w.bottom;
  // When no arc centre can be calculated, curved stays 0 and the wall is treated as straight along
  // its chord. For a curved wall axisDir is the chord's direction too.
  if (std::fabs(w.arcAngle) > kArcEps) {
    Coord c{};
    if (CalcArcCenter(&b, &e, w.arcAngle, &c)) {
      frame->curved = 1;
      frame->arcCentre = Coord3D{c.x, c.y, z0};
    }
  }
  const Coord3D dir{e.x - b.x, e.y - b.y, 0.0};
  NormCoord3D(&dir, &frame->axisDir);
  return true;
}

// A straight and a curved wall never match. Curved walls are compared by their centres in the plan
// alone: neither radius nor height counts, so concentric walls of different radius are parallel.
bool IsOpeningWallParallel(const WallFrame3D& frame, int32_t wall) {
  WallFrame3D other;
  if (!GetWallFrame3D(wall, &other) || other.curved != frame.curved) return false;
  if (frame.curved == 0) {
    // Both directions have unit length, so the dot product is the cosine of the angle between
    // them; the test against -0.9999 accepts walls drawn in the opposite sense.
    const double dot = frame.axisDir.x * other.axisDir.x + frame.axisDir.y * other.axisDir.y +
                       frame.axisDir.z * other.axisDir.z;
    return dot > kParallel || dot < -kParallel;
  }
  return std::hypot(frame.arcCentre.x - other.arcCentre.x, frame.arcCentre.y - other.arcCentre.y) <= kConcentric;
}

void PrepXform3DSelFlags(int16_t op, int32_t wall) {
  if (op != kXformOpOpenings) {
    // Cleared first, so that an opening selected by itself in a wall that is not selected does not
    // take part; the next call then flags the openings of the flagged walls.
    ClearTypeFlags({kWindType, kDoorType});
    SelOpeningsOfSelWalls(CountOf(kWallType));
    return;
  }
  ClearTypeFlags({kWallType, kWall2Type, kColuType, kSymbType, kLightType, kVirtSyType, kOldRoofType, kNewRoofType,
                  kCeilType});
  if (wall <= 0) return;
  WallFrame3D frame;
  // Tested before the window and door flags are cleared: without a usable wall frame they stay as
  // the selection made them.
  if (!GetWallFrame3D(wall, &frame)) return;
  ClearTypeFlags({kWindType, kDoorType});
  // The flags were just cleared, so the choice is made again from the selection list, which still
  // names each picked opening.
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item)) continue;
    const bool window = item.kind == 4 || item.kind == 5;
    const bool door = item.kind == 7 || item.kind == 8;
    if (!window && !door) continue;
    const ElemTypeCode type = window ? kWindType : kDoorType;
    if (item.index < 1 || item.index > CountOf(type) || GetElemRec(type, item.index)->state <= 0) continue;
    // Any result other than 0 means that the element may not be edited, and its flag stays clear.
    if (CheckSelEditRight(item, 0, false) != 0) continue;
    const int32_t itsWall = window ? GetWindWall(item.index) : GetDoorWall(item.index);
    if (IsOpeningWallParallel(frame, itsWall)) SetElemSelFlag(type, item.index, true);
  }
}

bool FacePointUnderCursor(Coord viewPt, int32_t body, int32_t pgon, Coord3D* out) {
  if (body < 1 || body > GetBodyNum()) return false;
  ModelBody* bp = nullptr;
  GetCurBody(&bp, body);
  const ModelBody b = *bp;
  // pgon counts through the whole model, so it must also fall within this body's own range.
  if ((b.status & kBodyDeleted) != 0 || pgon < b.pgonFirst || pgon > b.pgonLast) return false;
  ModelPgon* pp = nullptr;
  GetCurPgon(&pp, pgon);
  const ModelPgon pg = *pp;
  if (pg.ivect == 0) return false;
  Coord3D normal{};
  m3d::GetCurPgonNormal(b.vectFirst, pg.ivect, &normal.x, &normal.y, &normal.z);
  const int32_t vertCount = b.vertLast - b.vertFirst + 1;
  // The polygon's edge references are counted from the body's first one: with a body start of 100
  // and a polygon range of 4 to 7, entries 104 to 107 are read. The second limit keeps a bad range
  // from running into the next body.
  for (int32_t k = b.pedgFirst + pg.pedgFirst; k <= b.pedgFirst + pg.pedgLast && k <= b.pedgLast; ++k) {
    int32_t* ref = nullptr;
    GetCurPedg(&ref, k);
    const int32_t value = *ref;
    // A zero entry ends the search, so only the edges listed before the first zero are tried.
    if (value == 0) return false;
    int32_t s = 0, e = 0;
    if (m3d::GetCurPedgEdgeVerts(b.edgeFirst, b.edgeLast, value, &s, &e) != 0) continue;
    // Vertex numbers are counted from 0 within the body; anything outside its vertex range is
    // passed over before it is used as an index.
    if (s < 0 || e < 0 || s >= vertCount || e >= vertCount) continue;
    ModelVert* v = nullptr;
    GetCurVert(&v, b.vertFirst + s);
    const Coord3D a{v->x, v->y, v->z};
    GetCurVert(&v, b.vertFirst + e);
    const Coord3D c{v->x, v->y, v->z};
    // The edge serves only to fix the plane together with the normal, so the first edge that gives
    // a point is enough.
    if (EdgePlanePoint(viewPt, a, c, normal, out)) return true;
  }
  return false;
}

bool InputXform3DRefPt(bool useStoredPt, Xform3DRef* ref) {
  *ref = Xform3DRef{};
  const XformKind kind = CurEditXform().kind;
  // Openings turn within their walls and need no reference point; the reference is returned
  // cleared and the command goes on.
  if (kind == kXformRotate && OnlyOpeningsSel()) return true;
  if (useStoredPt) {
    ref->item = CursorHit();
    ref->pt3D = Cursor3D();
    ref->plan = PlanOf(ref->pt3D);
    return true;
  }
  int16_t item = 0;
  switch (kind) {
    case kXformMove:
    case kXformElevate: item = 31; break;
    case kXformRotate: item = 12; break;
    case kXformMirror: item = 33; break;
    case kXformResize: item = 29; break;
    default: break;
  }
  if (item != 0) PushPrompt(kPromptList, item, 1);
  SetInputIndicators(1, 1);
  Coord view{};
  const bool done = GetInputPoint(&view, nullptr) != 0;
  // The indicators and the prompt are taken back before the result is tested, so that cancelling
  // leaves neither behind.
  SetInputIndicators(0, 0);
  if (item != 0) PopPrompt();
  if (!done) return false;
  // A hotspot under the cursor wins over a face, because it gives an exact 3D point and names its
  // element.
  if (CursorHit().kind != 0) {
    ref->item = CursorHit();
    ref->pt3D = Cursor3D();
    ref->plan = PlanOf(ref->pt3D);
    return true;
  }
  int32_t body = 0, pgon = 0;
  // With no hotspot, the point comes from the face under the cursor; the item then keeps kind 0.
  // If no body is hit, or its face gives no point, the command ends with a beep.
  if (!m3d::PickModelPolygon(&body, &pgon, view.x, view.y) || !FacePointUnderCursor(view, body, pgon, &ref->pt3D)) {
    Beep(1);
    return false;
  }
  ref->plan = PlanOf(ref->pt3D);
  return true;
}

bool InputXform3DParams(const Xform3DRef& ref, int16_t op, int32_t wall) {
  EditXform& xf = CurEditXform();
  const XformKind kind = xf.kind;
  SetRotAngle(0.0);
  Coord3D xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
  bool restrict = false, special = false, vertical = false;
  WallFrame3D frame;
  const bool haveWall = op == kXformOpOpenings && wall > 0 && GetWallFrame3D(wall, &frame);
  // For openings in a straight wall the plane stands upright in the wall: its x axis runs along
  // the wall and its y axis points up, so the input keeps to the directions in which an opening
  // can move.
  if (haveWall && frame.curved == 0) {
    xAxis = frame.axisDir;
    yAxis = zAxis = Coord3D{0, 0, 1};
    restrict = special = true;
  }
  if (kind == kXformResize || kind == kXformRotate || kind == kXformMirror) restrict = true;
  if (kind == kXformElevate) vertical = true;
  // Returns before SetInputPlane, so there is no plane to end on this path.
  if (kind == kXformRotate && op == kXformOpOpenings) {
    xf.centre = ref.plan;
    return true;  // the openings turn within their walls without input
  }
  SnapDirSettings savedSnap{};
  // planeSet records whether an input plane is in force; EndInputPlane at the end of the method
  // depends on it, so each later change of plane has to update it.
  bool planeSet = SetInputPlane(ref.pt3D, xAxis, yAxis, zAxis, restrict, special, vertical, &savedSnap);
  bool ok = planeSet;
  if (!planeSet) Beep(1);
  const bool curved = haveWall && frame.curved != 0;
  if (ok) {
    if (kind == kXformResize && op == kXformOpGeneral) {
      Coord to{};
      Coord3D to3D{};
      ok = InputResizeGrip(&to, &ref.pt3D, ref.plan, &to3D);
      // The point given is a view point of the 3D window: its 3D point lies on the input plane.
      if (ok) CursorToPlane3D(to, &to3D);
      xf.centre = ref.plan;
      if (ok) xf.vector = Coord{to3D.x - ref.pt3D.x, to3D.y - ref.pt3D.y};
    } else if (kind == kXformMirror && op == kXformOpOpenings) {
      // Mirroring openings needs no second point: the reference alone gives the place.
      xf.centre = ref.plan;
    } else if (kind == kXformMirror) {
      RubberModes().moveShape = 1;
      PushPrompt(kPromptList, 34, 1);
      Coord3D q{};
      ok = PointFrom3D(ref, &q);
      PopPrompt();
      RubberModes().moveShape = 0;
      if (ok) {
        // An axis whose two points lie on one vertical line has no direction in the plan.
        const Coord qp = PlanOf(q);
        // The axis runs from the second point to the reference. With the reference at (3,4) and
        // the second point at (0,0) the length is 5 and the direction (0.6,0.8).
        const double len = std::hypot(ref.plan.x - qp.x, ref.plan.y - qp.y);
        if (len <= kArcEps) {
          Beep(1);
          ok = false;
        } else {
          double angle = CalcAng(&qp, &ref.plan);
          if (angle < 0.0) angle += kTurn;
          xf.centre = qp;
          xf.axisAngle = angle;
          xf.axisDir = Coord{(ref.plan.x - qp.x) / len, (ref.plan.y - qp.y) / len};
        }
      }
    } else if (kind == kXformRotate || (curved && (kind == kXformMove || kind == kXformElevate || kind == kXformResize))) {
      Xform3DRef about = ref;
      if (curved) {
        // The plane through the reference is ended before a level one through the arc centre is
        // set. planeSet then speaks for the second plane, so the common end of the method closes
        // each plane once.
        EndInputPlane(&savedSnap);
        about.pt3D = frame.arcCentre;
        about.plan = PlanOf(frame.arcCentre);
        planeSet = SetInputPlane(about.pt3D, Coord3D{1, 0, 0}, Coord3D{0, 1, 0}, Coord3D{0, 0, 1}, true, false, false,
                                 &savedSnap);
        ok = planeSet;
      }
      if (ok) ok = InputTurn(about, kind == kXformResize, !curved);
    } else {
      RubberModes().moveShape = 1;
      PushPrompt(kPromptList, kind == kXformResize ? 30 : 32, 1);
      Coord3D q{};
      ok = PointFrom3D(ref, &q);
      PopPrompt();
      RubberModes().moveShape = 0;
      if (ok) {
        xf.centre = ref.plan;
        // With the reference at (2,3,0) and the second point at (5,3,1) the vector is (3,0) and
        // the vertical offset 1.
        xf.vector = Coord{q.x - ref.pt3D.x, q.y - ref.pt3D.y};
        xf.zOffset = q.z - ref.pt3D.z;
      }
    }
  }
  if (planeSet) EndInputPlane(&savedSnap);
  ClearRubberModes();
  DrawCoordBox(true, 0, 0);
  return ok;
}

// op is set only in the last line, once everything has succeeded. Every earlier return therefore
// reads as "nothing to do" to the caller, who still has to call EndXform3DCmd for what was set up
// by then.
void BeginXform3DCmd(bool useStoredPt, int32_t* wall, int16_t* op, int32_t* count, tb::Handle* list) {
  *wall = 0;
  *op = kXformOpNone;
  *count = 0;
  *list = nullptr;
  // Cleared here so that a flag found later comes from this command and not from an earlier one.
  ClearMemFullFlag();
  tb::HiliteMenu(0);
  gInputPushed = PushInputState(false);
  gSavedTool = EnterCommandTool(kXformTool);
  // Without a marquee polygon the operation covers just the current story.
  if (!XformOp().marqueePoly) XformOp().firstStory = XformOp().lastStory = GetCurStory();
  if (NewConstrSelFlags() != 0 || MemFullFlag() != 0) return;
  SelListToFlags(true, false, false, false);
  Xform3DRef ref;
  if (!InputXform3DRefPt(useStoredPt, &ref)) return;
  int32_t opening = 0;
  int16_t openingKind = 0;
  // Besides the operation, GetDragMode fills in the wall that PrepXform3DSelFlags and the input
  // plane are then built on.
  const int16_t mode = GetDragMode(&opening, &openingKind, ref.plan, wall);
  if (mode == kXformOpNone) {
    Beep(1);
    return;
  }
  XformOp().op = mode;
  XformOp().wall = *wall;
  // The flags have to be final before the list is collected, because the list is made from the
  // flagged elements.
  PrepXform3DSelFlags(mode, *wall);
  Box3D box{};
  if (!CollectEdit3DList(count, list, &box)) return;
  // A resize gets only an empty coordinate buffer; the other kinds get the outline of the listed
  // elements to follow the cursor. Either way the buffers are freed after the input, given or not.
  const bool outline = CurEditXform().kind == kXformResize ? AllocCoordBuf(0) : BuildOutline3D(box, *count, *list);
  const bool given = outline && InputXform3DParams(ref, mode, *wall);
  FreeCoordBufs();
  if (given) *op = mode;
}

void EndXform3DCmd(int32_t* count, tb::Handle* list) {
  DisposeHdl1(list);
  *count = 0;
  DisposeConstrSelFlags();
  FreeCoordBufs();
  LeaveCommandTool(gSavedTool);
  EditXform& xf = CurEditXform();
  xf.clockwise = 0;
  if (gInputPushed) PopInputState(false);
  gInputPushed = false;
  xf.kind = kXformNone;
}

void DoXform3DCmd(XformKind kind, int32_t count, bool inPlace, bool withElev, bool useStoredPt) {
  (void)withElev;
  EditXform& xf = CurEditXform();
  xf.kind = kind;
  xf.zOffset = 0.0;
  // Kept because the elevation step is replaced while the floor plan does its work.
  const double elevStep = xf.elevStep;
  int32_t wall = 0, listed = 0;
  int16_t op = kXformOpNone;
  tb::Handle list = nullptr;
  // Elevating never starts from the stored cursor point; its reference is always asked.
  BeginXform3DCmd(useStoredPt && kind != kXformElevate, &wall, &op, &listed, &list);
  // Copies of openings are refused for a rotation, and for a mirroring with no wall to mirror in.
  if (!inPlace && op == kXformOpOpenings && (kind == kXformRotate || (kind == kXformMirror && wall == 0))) {
    Beep(1);
    op = kXformOpNone;
  }
  bool done = false;
  if (MemFullFlag() == 0 && op != kXformOpNone && kind >= kXformMove && kind <= kXformElevate) {
    // The kind's number is the index into both tables of undo names, so a change in the order of
    // the kinds has to be repeated here; the test above keeps the index in range.
    static const int16_t kInPlaceNames[] = {0, 1002, 1003, 1004, 0, 1005};
    static const int16_t kCopyNames[] = {0, 1007, 1008, 1009, 0, 1010};
    const int16_t undoName = inPlace ? kInPlaceNames[kind] : kCopyNames[kind];
    // The plan-side work steps the vertical offset by the elevation step: the vertical part of the
    // input is that step, and the user's step comes back afterwards.
    xf.elevStep = xf.zOffset;
    if (RepeatXformInPlan(undoName, listed, list, count, inPlace)) {
      // Needs the new indexes in the list, so it has to run before EndXform3DCmd disposes it.
      ReselectEdit3DList(list, listed);
      done = true;
    } else {
      SetMemFullFlag();
    }
    xf.elevStep = elevStep;
  }
  EndXform3DCmd(&listed, &list);
  // The window is rebuilt after the end of the command, when the user's tool and input state are
  // back in force.
  if (done) Rebuild3DWindow();
  ClearMemFullFlag();
}

void DoResize3D(bool useStoredPt) {
  CurEditXform().kind = kXformResize;
  int32_t wall = 0, listed = 0;
  int16_t op = kXformOpNone;
  tb::Handle list = nullptr;
  BeginXform3DCmd(useStoredPt, &wall, &op, &listed, &list);
  bool done = false;
  if (MemFullFlag() == 0 && op != kXformOpNone) {
    // Follows the same begin, work and end order as DoXform3DCmd, but the elevation step is not
    // touched and no copies are made.
    done = Resize3DInPlan(1006, listed, list);
    if (!done) SetMemFullFlag();
  }
  EndXform3DCmd(&listed, &list);
  if (done) Rebuild3DWindow();
  ClearMemFullFlag();
}
