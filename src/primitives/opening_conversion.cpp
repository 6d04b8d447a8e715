/*
 * Turns doors, windows, objects and lamps into driver calls: transformations, global variables,
 * and one library part call inside a body for each element converted. Doors and windows go through
 * their wall: its frame is sent first, the transformation count is remembered, and each opening in
 * the wall's chain is placed relative to that frame after the previous opening's transformations
 * are removed. Objects and lamps start from an empty transformation stack and stand on their
 * story. The passes share gPrimAbort, which a user break sets to stop the loops, and gXformCount
 * and gArcResol, which must match what the driver was last sent.
 */
#include "primitives/opening_conversion.h"

#include <cmath>
#include <cstring>

#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/story_lookups.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/part_eval.h"
#include "library/script_globals.h"
#include "platform/toolbox/memory.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "primitives/wall_conversion.h"
#include "settings/default_settings.h"
#include "walls/wall_frames.h"
#include "windows/progress_win.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr int16_t kHiddenLayerFlag = 1;
constexpr int16_t kPhaseDoors = 55, kPhaseWindows = 56, kPhaseObjects = 2;
// Either of the two low flag bits is enough to keep a part out of the model.
constexpr uint16_t kPartUnusable = 0x0003;

// The parameter record of A and B: int32 length 24, int16 type 2 (length), 2 bytes 0, the value,
// the name zero-padded to the record's end.
constexpr int32_t kSizeRecBytes = 24;
// The record is cleared first, so the one-letter name at byte 16 is followed by seven zero bytes
// and the two bytes after the type are zero. The caller provides room for 24 bytes.
void PutSizeRecord(char* at, double value, char name) {
  std::memset(at, 0, kSizeRecBytes);
  const int32_t len = kSizeRecBytes;
  const int16_t type = 2;
  std::memcpy(at, &len, sizeof len);
  std::memcpy(at + 4, &type, sizeof type);
  std::memcpy(at + 8, &value, sizeof value);
  at[16] = name;
}

ElemTypeCode OpeningType(int16_t kind) { return kind == kOwnerDoor ? kDoorType : kWindType; }

bool LayerHidden(int16_t layer) { return (GetLayerFlags(layer) & kHiddenLayerFlag) != 0; }

// Indexes start at 1. The record is copied out, so callers work on their own wall and hold no
// pointer into the plan's table; on false the caller's wall is untouched.
bool ReadWall(int32_t wallInd, Wall* wall) {
  if (wallInd < 1 || wallInd > GetElemCount(kWallType, nullptr, true)) return false;
  const ElemHead* rec = GetPlanWallRec(wallInd, false);
  if (rec == nullptr) return false;
  std::memcpy(wall, rec, sizeof *wall);
  return true;
}

bool ReadOpening(int16_t kind, int32_t ind, Wind* op) {
  const ElemTypeCode type = OpeningType(kind);
  if (ind < 1 || ind > GetElemCount(type, nullptr, true)) return false;
  const ElemHead* rec = GetPlanElemRec(type, ind, false);
  if (rec == nullptr) return false;
  std::memcpy(op, rec, sizeof *op);
  return true;
}

// The wall's frame for its openings: the first face's line (straight) or the arc (curved).
struct OpeningFrame {
  // Start of the offset line, for straight and curved walls alike.
  Coord origin{};
  // In radians; on a curved wall, the direction at right angles to the line from the origin to the
  // arc's centre.
  double angle = 0;
  // Divides an opening's position along the wall to give its angle on the arc; stays 0 on a
  // straight wall, which SetArcResol is then given.
  double lineRadius = 0;  // curved: the reference line's radius
  double offsetRadius = 0;  // curved: the offset line's radius (0 on a straight wall)
  bool curved = false;
};

OpeningFrame CalcOpeningFrame(const Wall& wall) {
  OpeningFrame f;
  Coord beg{}, end{};
  GetWallOffsetLine(&wall, &beg, &end);
  // An arc angle below the threshold counts as straight, which avoids looking for the centre of a
  // nearly flat arc.
  f.curved = std::fabs(wall.arcAngle) >= kWallArcEps;
  if (!f.curved) {
    f.origin = beg;
    f.angle = std::atan2(end.y - beg.y, end.x - beg.x);
    if (f.angle < 0) f.angle += 2 * M_PI;
    return f;
  }
  const Coord b = NodePos(wall.begNode), e = NodePos(wall.endNode);
  Coord centre{};
  // Without a centre the begin node stands in for it. The line radius then becomes 0, and
  // ConvOpening tests for that before dividing by it.
  if (!CalcArcCenter(&b, &e, wall.arcAngle, &centre)) centre = b;
  f.lineRadius = std::hypot(b.x - centre.x, b.y - centre.y);
  f.offsetRadius = std::hypot(beg.x - centre.x, beg.y - centre.y);
  f.origin = beg;
  // Subtracting a quarter turn makes the frame's y axis point at the centre. With the origin at
  // (0,0) and the centre at (0,5), atan2 gives 90 degrees and the frame's angle is 0.
  f.angle = std::atan2(centre.y - beg.y, centre.x - beg.x) - M_PI / 2;
  return f;
}

// The second argument is true when the skin order and the opening's side flag agree: skin order 0
// with the side flag set gives true, with it clear gives false.
int16_t WallFillForOpening(const Wall& wall, const Wind& op) {
  const bool lastSkinIsA = wall.skinOrder == 0 || wall.skinOrder == 2;
  return ResolveCompositeFill(wall.fillInd, lastSkinIsA == (op.sideFlag != 0));
}

// The opening's own face's material first.
void SendOpeningFaceMats(const Wall& wall, const Wind& op) {
  int16_t a = 0, b = 0;
  WallFaceMaterials(wall, &a, &b);
  if (op.depthFlag != 0) SendFaceMatVars(b, a, wall.material3);
  else SendFaceMatVars(a, b, wall.material3);
}

// Sends the wall's frame and variables for its openings; gives the transformation count after it.
void PlaceOpeningFrame(const Wall& wall, const OpeningFrame& f) {
  SendPrimDelAll();
  SendStoryVars(wall.head.story);
  CallPrim(&PrimDriver::PrimComment, static_cast<const char*>(wall.idText));
  SendPrimAdd(f.origin.x, f.origin.y, GetWallBotTop(&wall, false));
  SendPrimXform(6, f.angle);
  CallPrim(&PrimDriver::PrimLayer, wall.head.layer);
  SendWallVars(wall, wall.fillInd);
  int16_t a = 0, b = 0;
  WallFaceMaterials(wall, &a, &b);
  SendFaceMatVars(a, b, wall.material3);
  SendPrimXform(4, M_PI / 2);
}

bool PartLoads(int32_t libInd) {
  if (libInd < 1 || libInd > CountLoadedLibParts()) return false;
  return LoadLibPartData(libInd) == 0;
}

// One door or window: placed in the wall's frame and called.
void ConvOpening(const Wall& wall, const OpeningFrame& f, int16_t remembered, const Wind& op, int16_t kind,
                 int32_t openingInd) {
  if (op.libInd == 0) return;
  // Replaces the fill sent with the wall's variables, because the choice depends on this opening's
  // side flag.
  SendIntVarPrim(26, WallFillForOpening(wall, op));
  CallPrim(&PrimDriver::PrimComment, static_cast<const char*>(op.idText));
  // Goes back to the bare wall frame. If the frame left 4 transformations and the previous opening
  // raised the count to 8, 4 are removed; for the first opening it is 0. Without this, each
  // opening would be placed relative to the one before it.
  CallPrim(&PrimDriver::PrimDel, static_cast<int16_t>(gXformCount - remembered));
  SendOpeningFaceMats(wall, op);
  // Leaving here is harmless to the next opening, since nothing has yet been added to the wall
  // frame.
  if (!PartLoads(op.libInd)) return;
  double depthValue = 0.0;
  GetLibPartHdrValue(op.libInd, &op, &depthValue);
  const double depthPos = OpeningDepthPos(op, wall.thick, depthValue);
  const bool reveal = op.byte98 != 0;
  SendInstanceVars(static_cast<int16_t>(std::abs(op.head.state)), op.material, op.sillHeight, op.revealDepth,
                   reveal ? op.jambStep : 0.0, reveal ? op.rsv144[1] : 0.0, reveal ? op.rsv144[0] : 0.0,
                   op.depthFlag != op.sideFlag ? 1 : 0, depthValue, op.byte96 != 0 ? 1 : 0,
                   op.depthFlag != 0 ? 0.0 : 180.0, op.pos, op.sillHeight, depthPos);
  CallPrim(&PrimDriver::PrimPen, static_cast<int16_t>(std::abs(op.head.state)));
  CallPrim(&PrimDriver::PrimMaterial, op.material);
  const bool flipped = op.depthFlag != 0, mirrored = op.byte96 != 0;
  double posOnArc = 0.0, angleDeg = 0.0;
  if (!f.curved) {
    SendPrimXform(1, op.pos);
    // The half turn must come before the depth shift: OpeningDepthPos chooses its sign for a depth
    // measured along the axis as it stands after this turn.
    if (!flipped) SendPrimXform(5, M_PI);
    SendPrimXform(3, depthPos);
    if (mirrored) SendPrimXform(7, -1.0);
  } else {
    const double r = f.offsetRadius;
    // Arc length over radius gives the angle in radians: position 2 on a reference line of radius
    // 4 is 0.5.
    double v = f.lineRadius > 0.0001 ? op.pos / f.lineRadius : 0.0;
    // Moves to the arc's centre, turns there and moves back out, so the opening swings along the
    // offset line instead of sliding along a tangent.
    SendPrimXform(3, -r);
    SendPrimXform(5, v);
    SendPrimXform(3, r);
    // The swing has already been sent, so this sign change reaches only the angle in variable 33.
    if (mirrored != flipped) v = -v;
    double p = 0.0;
    CalcOpeningPos(&op, &wall, nullptr, nullptr, &p, false);
    p = -p;
    if (!flipped) SendPrimXform(5, M_PI);
    if (mirrored) SendPrimXform(7, -1.0);
    // Shifts by the difference between the offset radius and the calculated position, keeping a
    // sign. With r = 5, a CalcOpeningPos result of 3 makes p = -3 and the shift -2; a result of -3
    // makes p = 3 and the shift 2.
    SendPrimXform(3, p >= 0 ? r - p : -(r + p));
    posOnArc = p;
    angleDeg = v * kDegPerRad;
  }
  SendPrimXform(2, op.sillHeight);
  // Undoes the negation of p, so variable 17 carries CalcOpeningPos's own value, as in
  // SendOpeningVars. On a straight wall it is zero.
  SendLenVarPrim(17, -posOnArc);
  SendRealVarPrim(33, -angleDeg);
  SendIntVarPrim(35, static_cast<int16_t>(gArcResol));
  tb::Handle params = nullptr;
  // The opening's width and height become the part's A and B. The handle belongs to this function,
  // which disposes of it after the call.
  GetInstanceParams(op.addPar, &params, op.width, op.height);
  CallPrim(&PrimDriver::PrimBodyOpen);
  CallPrim(&PrimDriver::PrimCallLibPart, openingInd, op.libInd, params, op.binSlot, op.head.unId,
           static_cast<const char*>(op.idText), static_cast<uint8_t>(1));
  CallPrim(&PrimDriver::PrimBodyClose);
  ++PrimStatsForPass().libParts;
  DisposeHdl(params);
  (void)kind;
}

// SetArcResol may have changed the resolution for a curved wall. This restores 36 for whatever is
// converted next and sends nothing when it is already in force.
void ResetResolAfterLoop() {
  if (gArcResol != 36) {
    gArcResol = 36;
    CallPrim(&PrimDriver::PrimResol, static_cast<int32_t>(36));
  }
}

// The openings of one kind of one wall, in chain order from its first.
void ConvWallOpenings(int16_t kind, int32_t wallInd, const Wall& wall) {
  const int32_t first = kind == kOwnerDoor ? wall.firstDoor : wall.firstWind;
  const int32_t count = GetElemCount(OpeningType(kind), nullptr, true);
  // Leading openings without a part are skipped; none left, the wall sends nothing for this kind.
  int32_t start = first, steps = 0;
  Wind op{};
  while (start > 0 && steps++ <= count && ReadOpening(kind, start, &op) && op.libInd < 1) start = op.nextLink;
  // Nothing has been sent up to here, so a wall whose openings all lack a part costs the driver no
  // frame.
  if (start <= 0 || !ReadOpening(kind, start, &op)) return;
  const OpeningFrame f = CalcOpeningFrame(wall);
  PlaceOpeningFrame(wall, f);
  SetArcResol(false, f.lineRadius);
  // Must be read after the frame is complete and before the first opening adds to it, since
  // ConvOpening deletes back to this count.
  const int16_t remembered = gXformCount;
  steps = 0;
  for (int32_t i = first; i > 0 && gPrimAbort == 0; i = op.nextLink) {
    // A sound chain cannot be longer than the number of openings of its kind: with 5 doors in the
    // plan, a sixth step means the links go round.
    if (++steps > count) {
      PutReportLine("Opening chain of a wall loops: the openings after the loop are left out");
      break;
    }
    if (!ReadOpening(kind, i, &op)) break;
    // The record is already read, so the loop still moves on through its nextLink.
    if (op.libInd < 1) continue;
    if (CheckInterrupt(true)) {
      gPrimAbort = 1;
      break;
    }
    CallPrim(&PrimDriver::PrimElemInfo, kind, i, wallInd, op.head.unId);
    ConvOpening(wall, f, remembered, op, kind, i);
  }
}

}  // namespace

// For a part with the script flag the sizes are the values of the first two records of its
// parameter list, at bytes 8 and 32; otherwise they are the width and height of its 2D box. Both
// stay 0 when neither source is available.
void PartRefSizes(int32_t libInd, double* a, double* b) {
  *a = *b = 0.0;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info)) return;
  if ((info.flags & kLibPartHasScript2D) != 0) {
    tb::Handle list = nullptr;
    if (GetPartParList(libInd, 0, &list) && list != nullptr && GetHdlSize(list) >= 2 * kSizeRecBytes) {
      std::memcpy(a, *list + 8, sizeof *a);
      std::memcpy(b, *list + kSizeRecBytes + 8, sizeof *b);
    }
    DisposeHdl(list);
    return;
  }
  Box box{};
  if (GetLibPartDef2DBox(libInd, &box)) {
    *a = box.xMax - box.xMin;
    *b = box.yMax - box.yMin;
  }
}

// Skin orders 0 and 2 swap the two materials; with any other order, material1 goes to matA.
void WallFaceMaterials(const Wall& wall, int16_t* matA, int16_t* matB) {
  if (wall.skinOrder != 0 && wall.skinOrder != 2) {
    *matA = wall.material1;
    *matB = wall.material2;
  } else {
    *matA = wall.material2;
    *matB = wall.material1;
  }
}

int32_t OpeningWallOf(int16_t kind, int32_t openingInd) {
  return GetOpeningWallCtx(openingInd, kind == kOwnerDoor ? 1 : 2);
}

bool PartUsableFor3D(int32_t libInd) {
  if (libInd < 1 || libInd > CountLoadedLibParts()) return false;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info) || (info.flags & kPartUnusable) != 0) return false;
  return true;
}

void SendWallVars(const Wall& wall, int16_t fill) {
  SendLenVarPrim(2, wall.thick);
  SendLenVarPrim(3, wall.height);
  SendIntVarPrim(4, static_cast<int16_t>(static_cast<uint8_t>(wall.head.state)));
  SendIntVarPrim(5, wall.fillPen);
  SendIntVarPrim(26, fill);
}

// The numbers run crosswise: the first material goes to variable 7 and the second to 6.
void SendFaceMatVars(int16_t material1, int16_t material2, int16_t edgeMaterial) {
  SendIntVarPrim(7, material1);
  SendIntVarPrim(6, material2);
  SendIntVarPrim(8, edgeMaterial);
}

void SendInstanceVars(int16_t pen, int16_t material, double sill, double depthOffset, double sideReveal,
                      double bottomReveal, double topReveal, int16_t flag30, double depthValue, int16_t mirrored,
                      double angleDeg, double x, double y, double z) {
  SendLenVarPrim(9, sill);
  SendLenVarPrim(10, depthOffset);
  SendIntVarPrim(11, pen);
  SendIntVarPrim(12, material);
  SendLenVarPrim(27, sideReveal);
  SendLenVarPrim(28, bottomReveal);
  SendLenVarPrim(29, topReveal);
  SendIntVarPrim(30, flag30);
  SendLenVarPrim(31, depthValue);
  SendIntVarPrim(47, mirrored);
  SendRealVarPrim(48, angleDeg);
  SendLenVarPrim(49, x);
  SendLenVarPrim(50, y);
  SendLenVarPrim(51, z);
}

// Example with thickness 0.3, reveal depth 0.1 and depth value 0.05. Depth flag clear: 0.1 when
// the side flag is clear too, 0.3 - 0.1 - 0.05 = 0.15 when it is set. Depth flag set: 0.1 - 0.3 =
// -0.2 when the side flag is set too, -(0.05 + 0.1) = -0.15 when it is clear.
double OpeningDepthPos(const Wind& op, double thickness, double depthValue) {
  const bool equal = (op.depthFlag != 0) == (op.sideFlag != 0);
  if (op.depthFlag != 0) return equal ? op.revealDepth - thickness : -(depthValue + op.revealDepth);
  return equal ? op.revealDepth : thickness - op.revealDepth - depthValue;
}

// Sends an opening's variables without placing it or calling its part. A radius of 0.0001 or less
// counts as a straight wall and gives position 0 in variable 17.
void SendOpeningVars(const Wind& op, int16_t kind, const Wall& wall, double radius) {
  (void)kind;
  SendWallVars(wall, WallFillForOpening(wall, op));
  SendOpeningFaceMats(wall, op);
  double depthValue = 0.0;
  GetLibPartHdrValue(op.libInd, &op, &depthValue);
  SendLenVarPrim(31, depthValue);
  double pos = 0.0;
  if (radius > 0.0001) CalcOpeningPos(&op, &wall, nullptr, nullptr, &pos, false);
  SendLenVarPrim(17, pos);
  const bool reveal = op.byte98 != 0;
  SendInstanceVars(static_cast<int16_t>(std::abs(op.head.state)), op.material, op.sillHeight, op.revealDepth,
                   reveal ? op.jambStep : 0.0, reveal ? op.rsv144[1] : 0.0, reveal ? op.rsv144[0] : 0.0,
                   op.depthFlag != op.sideFlag ? 1 : 0, depthValue, op.byte96 != 0 ? 1 : 0,
                   op.depthFlag != 0 ? 0.0 : 180.0, op.pos, op.sillHeight, OpeningDepthPos(op, wall.thick, depthValue));
}

// Builds one block: A, B, then the element's own parameters from byte 48, so 72 bytes of its own
// give 120. With no memo the block holds just A and B. The caller owns the handle and must dispose
// of it; it is null when the memory could not be had.
void GetInstanceParams(int32_t memo, tb::Handle* params, double a, double b) {
  *params = nullptr;
  tb::Handle own = nullptr;
  if (memo > 0) CopyMemoToHandle(memo, &own);
  const int32_t ownSize = own != nullptr && *own != nullptr ? GetHdlSize(own) : 0;
  tb::Handle h = tb::NewHandle(2 * kSizeRecBytes + ownSize);
  if (h != nullptr) {
    PutSizeRecord(*h, a, 'A');
    PutSizeRecord(*h + kSizeRecBytes, b, 'B');
    if (ownSize > 0) std::memcpy(*h + 2 * kSizeRecBytes, *own, static_cast<size_t>(ownSize));
  }
  DisposeHdl(own);
  *params = h;
}

bool ConvOpenings(int16_t kind, const uint8_t* wallMarks, int32_t markCount) {
  const int32_t walls = GetElemCount(kWallType, nullptr, true);
  NextProgressPhase(kind == kOwnerDoor ? kPhaseDoors : kPhaseWindows, walls > 0 ? walls : 0);
  for (int32_t w = 1; w <= walls && gPrimAbort == 0; ++w) {
    if (CheckInterrupt(true)) {
      gPrimAbort = 1;
      break;
    }
    // Marks are indexed by wall number from 1, so a wall at or beyond markCount counts as
    // unmarked. A null array takes every wall.
    if (wallMarks != nullptr && (w >= markCount || wallMarks[w] == 0)) continue;
    StepProgress(w);
    Wall wall{};
    if (!ReadWall(w, &wall) || wall.head.state <= 0 || LayerHidden(wall.head.layer)) continue;
    if ((kind == kOwnerDoor ? wall.firstDoor : wall.firstWind) <= 0) continue;
    // An unchanged wall keeps its openings' bodies.
    if (SkipUnchangedElem(wall.head.unId)) continue;
    ConvWallOpenings(kind, w, wall);
  }
  // Runs after a break as well, so an aborted pass does not leave a curved wall's resolution
  // behind.
  ResetResolAfterLoop();
  return gPrimAbort == 0;
}

// Converts a single opening with the same sequence as the chain loop. It tests neither the wall's
// layer nor the change log, so that choice stays with the caller.
void ConvOpeningOfWall(int16_t kind, int32_t openingInd, int32_t wallInd) {
  Wall wall{};
  Wind op{};
  if (gPrimAbort != 0 || openingInd == 0 || !ReadWall(wallInd, &wall) || wall.head.state <= 0) return;
  if (!ReadOpening(kind, openingInd, &op) || op.libInd < 1) return;
  const OpeningFrame f = CalcOpeningFrame(wall);
  PlaceOpeningFrame(wall, f);
  SetArcResol(false, f.lineRadius);
  const int16_t remembered = gXformCount;
  if (CheckInterrupt(true)) {
    gPrimAbort = 1;
  } else {
    CallPrim(&PrimDriver::PrimElemInfo, kind, openingInd, wallInd, op.head.unId);
    ConvOpening(wall, f, remembered, op, kind, openingInd);
  }
  ResetResolAfterLoop();
}

// Kind 4 is a lamp, anything else an object. Deleted elements and unusable parts are turned away
// here, but hidden layers and unchanged elements are filtered by ConvObjectsAndLamps.
void ConvObject(int32_t index, int16_t kind) {
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  if (index < 1 || index > GetElemCount(type, nullptr, true)) return;
  const ElemHead* rec = GetPlanElemRec(type, index, false);
  if (rec == nullptr) return;
  Symb s{};
  std::memcpy(&s, rec, sizeof s);
  if (s.head.state <= 0) return;
  if (!PartLoads(s.libInd) || !PartUsableFor3D(s.libInd)) return;
  SendPrimDelAll();
  SendStoryVars(s.head.story);
  CallPrim(&PrimDriver::PrimComment, static_cast<const char*>(s.idText));
  // An object has no wall of its own, so the wall variables are filled from the wall tool's
  // default settings.
  const WallSettings& w = ToolDefaults().wall;
  SendLenVarPrim(2, w.thick);
  SendLenVarPrim(3, w.height);
  SendIntVarPrim(4, w.pen);
  SendIntVarPrim(5, w.fillPen);
  SendIntVarPrim(26, w.fill);
  SendFaceMatVars(w.material[0], w.material[1], w.material[2]);
  // A story level of 2.8 and an elevation of 0.5 give 3.3. Variable 9 still receives the bare
  // elevation.
  const double z = GetStoryLevel(s.head.story) + s.elev;
  const int16_t pen = static_cast<int16_t>(std::abs(s.head.state));
  SendInstanceVars(pen, s.material, s.elev, 0.0, 0.0, 0.0, 0.0, 0, 0.0, s.mirror != 0 ? 1 : 0, s.angle * kDegPerRad,
                   s.pos.x, s.pos.y, z);
  CallPrim(&PrimDriver::PrimPen, pen);
  CallPrim(&PrimDriver::PrimMaterial, s.material);
  SendPrimAdd(s.pos.x, s.pos.y, z);
  SendPrimXform(6, s.angle);
  // Sent after the position and the turn, so the part is mirrored in its own axes and its place in
  // the plan does not change.
  if (s.mirror != 0) SendPrimXform(7, -1.0);
  CallPrim(&PrimDriver::PrimElemInfo, static_cast<int16_t>(kind == 4 ? 10 : 5), index, static_cast<int32_t>(0),
           s.head.unId);
  CallPrim(&PrimDriver::PrimLayer, s.head.layer);
  // A and B: the part's reference sizes scaled by the element's size factors.
  double refA = 0.0, refB = 0.0;
  PartRefSizes(s.libInd, &refA, &refB);
  tb::Handle params = nullptr;
  // The sign of a size factor is dropped: a reference size of 0.8 with factor -1.5 gives 1.2.
  // Mirroring comes from the mirror field alone.
  GetInstanceParams(s.addPar, &params, refA * std::fabs(s.sizeX), refB * std::fabs(s.sizeY));
  CallPrim(&PrimDriver::PrimBodyOpen);
  CallPrim(&PrimDriver::PrimCallLibPart, index, s.libInd, params, s.binSlot, s.head.unId,
           static_cast<const char*>(s.idText), static_cast<uint8_t>(0));
  CallPrim(&PrimDriver::PrimBodyClose);
  ++PrimStatsForPass().libParts;
  DisposeHdl(params);
}

bool ConvObjectsAndLamps(const uint8_t* objMarks, int32_t objMarkCount, const uint8_t* lampMarks,
                         int32_t lampMarkCount) {
  const int32_t objects = GetElemCount(kSymbType, nullptr, true), lamps = GetElemCount(kLightType, nullptr, true);
  const int32_t n = objects > 0 ? objects : 0, m = lamps > 0 ? lamps : 0;
  NextProgressPhase(kPhaseObjects, n + m);
  struct Pass {
    ElemTypeCode type;
    int16_t kind;
    int32_t count, stepBase;
    const uint8_t* marks;
    int32_t markCount;
  };
  // Both types share one progress phase, with the lamps counted on from the objects: after 40
  // objects, lamp 3 reports step 43.
  const Pass passes[] = {{kSymbType, 3, n, 0, objMarks, objMarkCount}, {kLightType, 4, m, n, lampMarks, lampMarkCount}};
  for (const Pass& p : passes) {
    for (int32_t i = 1; i <= p.count && gPrimAbort == 0; ++i) {
      if (CheckInterrupt(true)) {
        gPrimAbort = 1;
        break;
      }
      if (p.marks != nullptr && (i >= p.markCount || p.marks[i] == 0)) continue;
      const ElemHead* rec = GetPlanElemRec(p.type, i, false);
      if (rec == nullptr || rec->state <= 0 || LayerHidden(rec->layer) || SkipUnchangedElem(rec->unId)) continue;
      int32_t libInd = 0;
      // Lamps are read through the object's record layout too, as in ConvObject. Only the part
      // index is fetched, so elements with unusable parts are passed over before their part is
      // loaded.
      std::memcpy(&libInd, reinterpret_cast<const char*>(rec) + offsetof(Symb, libInd), sizeof libInd);
      if (!PartUsableFor3D(libInd)) continue;
      StepProgress(p.stepBase + i);
      ConvObject(i, p.kind);
    }
  }
  return gPrimAbort == 0;
}
