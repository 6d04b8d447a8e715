/*
 * Takes an angle or radial dimension from the user's click to a stored record, its text note, the
 * drawing and an undo step. InputAngDim gets four points and a placement from the dimension point
 * input; InputRadDim snaps the click to a curved element and lets the user pull the text out along
 * the radius. Geometry and text come largely from the hooks in DimToolRoutines. A dimension and
 * its note point at each other by index, so both indexes are needed before either record is
 * filled.
 */
#include "tools/ang_rad_dim_tool.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "geom/geom_tolerances.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/coord_lock.h"
#include "tools/cursor_snap.h"
#include "tools/dim_point_input.h"
#include "tools/dim_tool_hooks.h"
#include "tools/input_services.h"
#include "tools/lin_dim_tool.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kRadDimTool = 13;
constexpr int16_t kAngDimTool = 16;
constexpr uint8_t kAngDimOwner = 5;
constexpr uint8_t kRadDimOwner = 6;
constexpr uint8_t kArcItem = 27;
constexpr uint8_t kArcBody = 28;
constexpr uint8_t kCircItem = 29;
constexpr uint8_t kCircBody = 30;
constexpr uint8_t kWallEndItem = 1;
constexpr int16_t kArcBegSub = 2;
constexpr int16_t kArcEndSub = 3;
// These are the kinds RadialArc has a case for; a kind added only here would be snapped to and
// then give no dimension.
constexpr uint8_t kRadialKinds[] = {27, 28, 29, 30, 2, 21, 12, 16, 23};
constexpr double kDegPerRad = 57.29577951308232;
constexpr float kUpright = 1.5707963267948966f;
constexpr int16_t kAngRadDimPromptList = 545;
constexpr int16_t kTextPrompt = 18;

AngDimSettings gAng;
RadDimSettings gRad;

// The look of the text comes from the linear dimension defaults; only the layer comes from the
// caller's own settings. Fields not set here stay zero.
Note NewValueNote(int32_t owner, uint8_t ownerKind, int16_t layer) {
  const LinDimSettings& text = LinDimDefaults();
  Note n;
  std::memset(&n, 0, sizeof n);
  n.head.state = text.textPen;
  n.head.layer = layer;
  n.head.story = GetCurStory();
  n.head.unId = GetNewUnId();
  n.owner = owner;
  n.ownerKind = ownerKind;
  n.size = static_cast<float>(text.textSize);
  n.slant = kUpright;
  n.font = text.font;
  return n;
}

StoredElemRef RefOf(const DimPtEntry& p) { return StoredElemRef{p.kind, p.flag, p.sub, p.index}; }
uint32_t UnIdOf(const DimPtEntry& p) {
  // A free point belongs to no element and gets id 0.
  if (p.kind == 0) return 0;
  const SelItem item{p.kind, p.flag, p.sub, p.index};
  return static_cast<uint32_t>(GetSelElemUnId(&item));
}

double ModelPerMM() {
  // A zero, negative or non-finite scale factor falls back to 1, which keeps the least text
  // distance in InputRadDim usable.
  const double f = CurDrawScale().factor;
  return f > 0.0 && std::isfinite(f) ? f : 1.0;
}

double Norm2Pi(double a) {
  // fmod keeps the sign of its argument, so a negative remainder is moved up by one turn: -π/2
  // becomes 3π/2.
  a = std::fmod(a, kTwoPi);
  return a < 0.0 ? a + kTwoPi : a;
}

// The arc a radial hit names, as the dimension reads it: an Arc (28) or a Circle (30) element, or the
// curved edge of the element (false for a straight edge or an unknown kind).
bool RadialArc(const SelItem& hit, ElemEdge* arc, StoredElemRef* ref) {
  switch (hit.kind) {
    case kArcItem:
    case kArcBody:
      *ref = StoredElemRef{kArcBody, 0, hit.part, hit.index};
      // Element indexes run from 1 to the count, so 0 is rejected as well.
      if (hit.index < 1 || hit.index > GetElemCount(kArcType, nullptr, false)) return false;
      // A raw copy: the stored arc must begin with the same layout as ElemEdge.
      std::memcpy(arc, GetArcRec(hit.index), sizeof *arc);
      return arc->radius > 0.0;
    case kCircItem:
    case kCircBody:
      *ref = StoredElemRef{kCircBody, 0, hit.part, hit.index};
      if (hit.index < 1 || hit.index > GetElemCount(kCircType, nullptr, false)) return false;
      std::memcpy(arc, GetCircRec(hit.index), sizeof *arc);
      // A circle is treated as one full counterclockwise turn from angle 0, whatever the copied
      // bytes held in these fields.
      arc->begAng = 0.0;
      arc->endAng = kTwoPi;
      arc->clockwise = 0;
      return arc->radius > 0.0;
    case 2:
    case 12:
    case 16:
    case 21:
    case 23: {
      *ref = StoredElemRef{hit.kind, hit.inHole, hit.part, hit.index};
      // Packs the kind into the low byte, the hole number above it and the part into the upper 16
      // bits: kind 21, hole 1, part 3 gives 0x00030115. The unsigned casts keep a negative part
      // from being shifted as a signed number.
      const int32_t code = int32_t{hit.kind} | (int32_t{hit.inHole} << 8) |
                           static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(hit.part)) << 16);
      LineSeg seg{};
      uint8_t isArc = 0;
      std::memset(arc, 0, sizeof *arc);
      GetElemEdge(false, &seg, code, hit.index, nullptr, &isArc, arc);
      if (isArc == 0) return false;
      // A clockwise edge from A to B covers the same curve as a counterclockwise one from B to A.
      // The ends are swapped before the angles are taken, so the sweep can be read as end minus
      // beginning.
      if (arc->clockwise != 0) {
        std::swap(arc->begPt, arc->endPt);
        arc->clockwise = 0;
      }
      arc->begAng = CalcAng(&arc->centre, &arc->begPt);
      arc->endAng = CalcAng(&arc->centre, &arc->endPt);
      return true;
    }
    default: return false;
  }
}

}  // namespace

AngDimSettings& AngDimDefaults() { return gAng; }
RadDimSettings& RadDimDefaults() { return gRad; }
void ResetAngRadDimDefaults() {
  gAng = AngDimSettings{};
  gRad = RadDimSettings{};
}

void InstallAngRadDimTools() {
  ToolRoutines().inputAngDim = InputAngDim;
  ToolRoutines().inputRadDim = InputRadDim;
}

// Projects the entered point onto the line from the centre through the arc point; the distance is
// negative towards the centre. With centre (0,0), arc point (5,0) and minDist 1, entering (8,3)
// gives 3 and the point (8,0); entering (4.6,2) gives -0.4, which is pushed out to -1 and the
// point (4,0). If the centre and the arc point coincide, the direction is (1,0).
Coord RadDimTextPoint(Coord centre, Coord arcPt, Coord entered, double minDist, double* dist) {
  Coord u{arcPt.x - centre.x, arcPt.y - centre.y};
  const double len = std::hypot(u.x, u.y);
  u = len > 0.0 ? Coord{u.x / len, u.y / len} : Coord{1.0, 0.0};
  double d = u.x * (entered.x - arcPt.x) + u.y * (entered.y - arcPt.y);
  if (std::fabs(d) < minDist) d = d < 0.0 ? -minDist : minDist;
  if (dist != nullptr) *dist = d;
  return Coord{arcPt.x + u.x * d, arcPt.y + u.y * d};
}

void InputAngDim(Coord click) {
  if (!CheckToolLayer(gAng.layer, kAngDimTool)) return;
  Coord placement{};
  if (!DimPointInput(click, &placement)) return;
  const int32_t ind = NewAngDimInd();
  const int32_t noteInd = ind != 0 ? NewNoteInd() : 0;
  // A zero noteInd stands for either failure: no dimension index or no note index.
  if (noteInd == 0 || DimPointCount() < 4) {
    EndDimInput();
    return;
  }
  DimPtEntry p[4];
  // DimPointAt counts from 1. The entries are copied before EndDimInput closes the input they
  // belong to.
  for (int32_t i = 0; i < 4; ++i) p[i] = *DimPointAt(i + 1);
  EndDimInput();

  AngDim d;
  std::memset(&d, 0, sizeof d);
  d.head.state = gAng.markerPen;
  d.head.layer = gAng.layer;
  d.head.story = GetCurStory();
  d.head.unId = GetNewUnId();
  d.pen = gAng.pen;
  d.markerKind = gAng.markerKind & 0x0F;
  d.textPos = gAng.textPos & 0x0F;
  d.markerSize = gAng.markerKind == 2 ? gAng.markerSize2 : gAng.markerSize;
  d.textDir = gAng.textDir;
  d.witnessStyle = gAng.witnessStyle;
  d.witnessLen = gAng.witnessLen;
  d.belowPi = ToolDefaults().angDimDir != 0 ? 0 : 1;
  d.noteInd = noteInd;

  // The first two points on one element: the sweep of an arc (its points were taken together) or of
  // a curved wall's end; two free points measure legs as usual; any other element makes nothing.
  const bool sameElem = p[0].kind == p[1].kind && p[0].index == p[1].index &&
                        (p[0].kind == kArcItem || p[0].sub == p[1].sub);
  if (sameElem && p[0].kind == kArcItem) {
    if (p[0].index < 1 || p[0].index > GetElemCount(kArcType, nullptr, false)) return;
    Arc a;
    std::memcpy(&a, GetArcRec(p[0].index), sizeof a);
    // Both points of a leg become the same end of the arc, so the legs give no direction of their
    // own; arcMode marks this case for the calculation.
    p[0] = p[1] = DimPtEntry{kArcItem, 0, kArcBegSub, p[0].index, a.beg};
    p[2] = p[3] = DimPtEntry{kArcItem, 0, kArcEndSub, p[0].index, a.end};
    d.arcMode = 1;
  } else if (sameElem && p[0].kind == kWallEndItem) {
    d.arcMode = 1;
    // The last two points keep their coordinates but lose their element, so they are stored with
    // kind 0 and id 0.
    p[2].kind = p[3].kind = 0;
  } else if (sameElem && p[0].kind != 0) {
    return;
  }
  // Runs after the cases above, because they may have replaced the points or their kinds.
  for (int i = 0; i < 4; ++i) {
    d.refs[i] = RefOf(p[i]);
    d.refUnIds[i] = UnIdOf(p[i]);
  }
  d.leg1A = p[0].pt;
  d.leg1B = p[1].pt;
  d.leg2A = p[2].pt;
  d.leg2B = p[3].pt;

  DimToolHooks& h = DimToolRoutines();
  // A false result ends the input before the records are put, drawn or logged.
  if (!h.calcAngDimFromPt(&d, &placement)) return;
  UpdAngDimBox(&d);
  Note note = NewValueNote(ind, kAngDimOwner, gAng.layer);
  h.formatAngValue(&note, d.angle);
  h.placeAngDimArc(&d, &note);
  h.placeAngDimText(&d, &note);
  // The box is taken again because placing the arc and the text may have changed the dimension
  // since the first call.
  UpdAngDimBox(&d);
  PutAngDimRec(ind, &d);
  PutNoteRec(noteInd, &note);
  DrawNewElem(kAngDimType, ind);
  LogOneChangeStep(kAngDimChange, ind);
}

void InputRadDim(Coord click, tb::Point pix) {
  if (!CheckToolLayer(gRad.layer, kRadDimTool)) return;
  TypeSet kinds;
  EmptyTypeSet(&kinds);
  for (uint8_t k : kRadialKinds) AddToTypeSet(&kinds, k);
  SnapRef snapped{};
  Coord at = click;
  SnapInputs().modelPtValid = true;
  SnapCursorPt(&pix, &at, nullptr, &kinds, &snapped, false, false);
  const SelItem hit{snapped.kind, snapped.flag, snapped.sub, snapped.index};
  // No hit, an arc's centre or a circle's centre.
  if (hit.kind == 0 || (hit.kind == kArcItem && hit.part == 1) || (hit.kind == kCircItem && hit.part == 0)) return;
  ElemEdge arc{};
  StoredElemRef ref{};
  if (!RadialArc(hit, &arc, &ref)) return;
  const bool circle = ref.kind == kCircBody;
  // The snapped point must lie on the drawn part of the arc; a circle has no ends, so it needs no
  // test.
  if (!circle && !IsCoordOnArc(&arc, &at)) return;

  ToggleInputSnapPoint(&at, true);
  PushPrompt(kAngRadDimPromptList, kTextPrompt, 0);
  // The lock takes degrees while CalcAng gives radians. It holds the input to the direction from
  // the centre through the picked point.
  LockFromPoint(kLockAngle, at, CalcAng(&arc.centre, &at) * kDegPerRad);
  Coord entered = at;
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(at, &entered, SnapInfo{}, &snap, nullptr);
  // The lock, the snap mark and the prompt are taken back before the result is tested, so a
  // cancelled input leaves none of them behind.
  UnlockFromPoint();
  ToggleInputSnapPoint(nullptr, true);
  PopPrompt();
  tb::PenNormal();
  if (done == 0) return;
  double dist = 0.0;
  // The text stays at least two marker sizes from the arc, converted to model units: a marker of
  // 2.5 at a factor of 0.1 gives 0.5.
  const Coord textPt = RadDimTextPoint(arc.centre, at, entered, 2.0 * gRad.markerSize * ModelPerMM(), &dist);

  const int32_t ind = NewRadDimInd();
  const int32_t noteInd = ind != 0 ? NewNoteInd() : 0;
  if (noteInd == 0) return;
  RadDim d;
  std::memset(&d, 0, sizeof d);
  d.head.state = gRad.markerPen;
  d.head.layer = gRad.layer;
  d.head.story = GetCurStory();
  d.head.unId = GetNewUnId();
  d.pen = gRad.pen;
  d.markerSize = gRad.markerSize;
  d.markerKind = gRad.markerKind & 0x0F;
  d.textPos = gRad.textPos & 0x0F;
  d.textDir = gRad.textDir;
  d.hasPt4 = ToolDefaults().radDimOption;
  d.note = noteInd;
  d.ref = ref;
  d.refValid = static_cast<uint32_t>(GetSelElemUnId(&hit));
  d.pt4 = arc.centre;
  d.pt1 = at;
  d.pt2 = textPt;
  d.kneeDist = dist;
  d.radius = DistCoord(&arc.centre, &at);
  // The place on the arc, counted from the nearer end.
  const double sweep = circle ? kTwoPi : Norm2Pi(arc.endAng - arc.begAng);
  const double fromBeg = Norm2Pi(CalcAng(&arc.centre, &at) - arc.begAng);
  // Over an arc from 0 to π/2 a point at 1.2 lies past the middle (0.785), so fromBeg is 0 and the
  // offset is 1.571 - 1.2 = 0.371 from the end. A point exactly in the middle counts from the
  // beginning.
  d.fromBeg = fromBeg <= sweep / 2.0 ? 1 : 0;
  d.arcOffset = d.fromBeg != 0 ? fromBeg : sweep - fromBeg;
  Note note = NewValueNote(ind, kRadDimOwner, gRad.layer);
  // Both records are put before the hooks run, since setRadDimText and updRadDim are given only
  // the index; the angle hooks work on local copies instead.
  PutRadDimRec(ind, &d);
  PutNoteRec(noteInd, &note);
  DimToolRoutines().setRadDimText(ind, nullptr);
  DimToolRoutines().updRadDim(ind);
  LogOneChangeStep(kRadDimChange, ind);
  DrawNewElem(kRadDimType, ind);
}
