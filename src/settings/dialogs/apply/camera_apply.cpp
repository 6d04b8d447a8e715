/*
 * Writes camera values from a palette record, an info box override or a pen change into camera
 * records. ChCamera_Elem branches on its mode: a positive one runs the pass over the selected
 * cameras, while zero or below changes a single camera. Both paths erase the drawn camera, have
 * RenewCamera supply the slot to write, change a local copy of that record and store it with
 * PutCameraRec before drawing again. The erase has to come first, while the record still holds the
 * look that is on screen.
 */
#include "settings/dialogs/apply/camera_apply.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "plandraw/plan_draw_services.h"
#include "tools/camera_edit.h"
#include "tools/camera_tool.h"
#include "tools/tool_records.h"

namespace ef = elemfields;

namespace {

constexpr int16_t kCameraUndoCmd = 526;
constexpr ElemTypeCode kCameraTypeCode = 25;
constexpr double kDegToRad = 0.017453292519943295;
// The bits that put an orbit camera on its step grid again.
constexpr CamChangeFlags kOrbitPlaceBits = 0x80 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000;

// Returns a copy, so edits to it reach the camera table only through PutCameraRec.
Camera ReadCam(int32_t ind) {
  Camera c;
  std::memcpy(&c, GetElemRec(kCameraType, ind), sizeof c);
  return c;
}

// Indexes start at 1, and a state of 0 or below marks a record that is not in use. The range test
// comes first because GetElemRec is then called without a null check.
bool LiveCam(int32_t ind) {
  return ind >= 1 && ind <= GetElemCount(kCameraType, nullptr, false) && GetElemRec(kCameraType, ind)->state > 0;
}

// The erase mode is shared drawing state, so the former value is put back instead of being assumed
// to be 0.
void DrawCam(int32_t ind, bool erase) {
  const uint8_t was = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwElem(kCameraType, ind);
  EraseMode() = was;
}

void DrawPath(bool erase) {
  const uint8_t was = EraseMode();
  EraseMode() = erase ? 1 : 0;
  DrwCamPath();
  EraseMode() = was;
}

// The camera's direction and elevation as stored (an orbit camera's position is its offset from the
// target, whose length is the radius).
void NoteDirElev(const Camera& c, double* dir, double* elev) {
  *dir = SafeArcTan2(c.pos.y, c.pos.x);
  // A zero or non-finite radius gives elevation 0 and avoids a bad division. With radius 10 and z
  // 5 the sine is 0.5, so the elevation is 30 degrees, held in radians.
  const double r = ef::Read<double>(&c, ef::kCameraOrbitRadius);
  *elev = r != 0.0 && std::isfinite(r) ? SafeArcSin(c.pos.z / r) : 0.0;
}

// An orbit camera placed again on its step grid at the direction and elevation, with its radius.
void PlaceOrbitCam(Camera* c, double dir, double elev) {
  // The radius is read from the record, so a new one must be written before this call. With radius
  // 10, direction 0 and elevation 30 degrees, x lies 8.66 beyond the target and z becomes 5.
  const double r = ef::Read<double>(c, ef::kCameraOrbitRadius);
  const double x = c->target.x + r * std::cos(dir) * std::cos(elev);
  const double y = c->target.y + r * std::sin(dir) * std::cos(elev);
  c->pos.z = r * std::sin(elev);
  SnapOrbitCamPos(c, x, y);
}

void SetName(Camera* c, const char* name) {
  // Clearing the whole field first and copying at most its size less one leaves the name
  // terminated, with no rest of a longer old name behind it.
  std::memset(c->name, 0, sizeof c->name);
  const size_t n = strnlen(name, sizeof c->name - 1);
  std::memcpy(c->name, name, n);
}

// The changed slots written into one camera (steps 4 to 9 of the selected-camera pass).
void WriteChangedSlots(Camera* c, CamChangeFlags flags, const NavPaletteRec& rec, bool withOverride) {
  double dir = 0.0, elev = 0.0;
  // Taken before any slot is written, because a new height or radius would change the elevation
  // worked out from the record.
  if ((flags & kOrbitPlaceBits) != 0) NoteDirElev(*c, &dir, &elev);
  // The pen shares the state byte that LiveCam tests: 0 would make the camera count as unused, and
  // 128 would turn negative in an int8_t.
  if ((flags & 0x1) != 0 && rec.projChoice >= 1 && rec.projChoice <= 127) c->head.state = static_cast<int8_t>(rec.projChoice);
  // The bearing from the target is kept and only the distance changes. With the target at (0,0)
  // and the camera at (3,4), a distance of 10 gives (6,8).
  if ((flags & 0x10) != 0 && std::isfinite(rec.value[0])) {
    const double a = SafeArcTan2(c->pos.y - c->target.y, c->pos.x - c->target.x);
    c->pos.x = c->target.x + rec.value[0] * std::cos(a);
    c->pos.y = c->target.y + rec.value[0] * std::sin(a);
    dir = a;
  }
  // Runs after the distance step, so when both bits are set the turn keeps the new distance. With
  // the target at (10,10) and a distance of 5, 90 degrees gives (10,15).
  if ((flags & 0x80) != 0 && std::isfinite(rec.value[1])) {
    const double d = std::hypot(c->pos.x - c->target.x, c->pos.y - c->target.y);
    const double a = rec.value[1] * kDegToRad;
    c->pos.x = c->target.x + d * std::cos(a);
    c->pos.y = c->target.y + d * std::sin(a);
    dir = a;
  }
  // An override's bottom leaves an orbit camera's height alone, since that height follows from its
  // radius and elevation.
  if ((flags & 0x20) != 0 && !(withOverride && c->kind == kCamSetOrbit)) c->pos.z = rec.value[6];
  if ((flags & 0x40) != 0) c->target.z = rec.value[7];
  if ((flags & 0x100) != 0) ef::Write<double>(c, ef::kCameraSunAltitude, rec.value[2]);
  if ((flags & 0x4) != 0) ef::Write<double>(c, ef::kCameraRollAngle, rec.value[3]);
  if ((flags & 0x2) != 0) ef::Write<int16_t>(c, ef::kCameraHoldFrames, rec.option);
  if ((flags & 0x200) != 0) ef::Write<double>(c, ef::kCameraSymbolAngle, rec.value[4]);
  if ((flags & 0x400) != 0) ef::Write<double>(c, ef::kCameraViewAngle, rec.value[5]);
  if ((flags & 0x800) != 0) ef::Write<int16_t>(c, ef::kCameraElevSteps, rec.int1);
  if ((flags & 0x1000) != 0) ef::Write<int16_t>(c, ef::kCameraTurnSteps, rec.int2);
  if ((flags & 0x2000) != 0) ef::Write<double>(c, ef::kCameraLowElev, rec.value13);
  if ((flags & 0x4000) != 0) ef::Write<double>(c, ef::kCameraHighElev, rec.value14);
  if ((flags & 0x8000) != 0) ef::Write<double>(c, ef::kCameraOrbitRadius, rec.value15);
  if ((flags & 0x10000) != 0) ef::Write<int16_t>(c, ef::kCameraFlags, rec.flags);
  // Comes after the field writes so that the new radius and step values are already in the record.
  // The direction is the one noted at the start unless the distance or direction step replaced it.
  if (c->kind == kCamSetOrbit && (flags & kOrbitPlaceBits) != 0) PlaceOrbitCam(c, dir, elev);
  if ((flags & 0x20000) != 0) SetName(c, rec.name);
}

void ChangeSelectedCameras(int32_t mode, CamChangeFlags flags, const NavPaletteRec& given, const SettingsOverride* ovr) {
  NavPaletteRec rec = given;
  if (ovr != nullptr) {
    // The info box's heights: the top is the target's, the bottom the camera's.
    std::memset(&rec, 0, sizeof rec);
    // An override replaces the caller's mask and record completely; only the two heights below can
    // be set again.
    flags = 0;
    if (ovr->setTop) {
      flags |= 0x40;
      rec.value[7] = ovr->top;
    }
    if (ovr->setBottom) {
      flags |= 0x20;
      rec.value[6] = ovr->bottom;
    }
  }
  const int32_t count = GetElemCount(kCameraType, nullptr, false);
  // Leaving here, before the undo step is opened, means that a call with nothing to change adds no
  // step.
  if (flags == 0 || count == 0) return;
  if (ovr == nullptr) BegUndoStep(kCameraUndoCmd);
  // The indexes are gathered before any camera is renewed, so the loop below does not depend on a
  // selection list that may change under it.
  std::vector<int32_t> marked;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind != kSelKindCamera || e.index < 1 || e.index > count) continue;
    if (CheckElemEditRight(kCameraTypeCode, e.index, 2, false) != 0) continue;
    marked.push_back(e.index);
  }
  // A camera listed twice must be renewed once only: a selection of 7, 3, 7 becomes 3, 7.
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  (void)mode;
  // The path is erased while the cameras still stand at their old places, and drawn once after all
  // changes.
  DrawPath(true);
  StartLongOper(120, false);
  for (const int32_t ind : marked) {
    if (!LiveCam(ind)) continue;
    DrawCam(ind, true);
    const int32_t now = RenewCamera(ind);
    if (now <= 0) {
      SetMemFullFlag();
      // Leaves the loop but not the function, so the long operation, the path drawing and the undo
      // step are still closed. Cameras changed before the failure stay changed.
      break;
    }
    Camera c = ReadCam(now);
    WriteChangedSlots(&c, flags, rec, ovr != nullptr);
    PutCameraRec(now, &c);
    if (!IsToolLayerHidden(1)) DrawCam(now, false);
  }
  EndLongOper();
  DrawPath(false);
  if (ovr == nullptr) EndUndoStep(kCameraUndoCmd);
}

}  // namespace

void ChCamera_Elem(int32_t mode, int32_t camIndex, CamChangeFlags flags, const NavPaletteRec* rec,
                   const SettingsOverride* ovr) {
  if (mode > 0) {
    NavPaletteRec none{};
    ChangeSelectedCameras(mode, flags, rec != nullptr ? *rec : none, ovr);
    return;
  }
  if (!LiveCam(camIndex) || CheckElemEditRight(kCameraTypeCode, camIndex, 2, mode == 0) != 0) return;
  DrawCam(camIndex, true);
  const int32_t now = RenewCamera(camIndex);
  if (now <= 0) {
    SetMemFullFlag();
    return;
  }
  Camera c = ReadCam(now);
  if (mode == 0 && rec != nullptr) {
    // The inject click: the whole record but the camera's place in the plan.
    double dir = 0.0, elev = 0.0;
    // Has to precede the writes below, which replace both the height and the radius that the
    // elevation is computed from. The test uses the incoming kind, as the placing step at the end
    // does.
    if (rec->kind == kCamSetOrbit) NoteDirElev(c, &dir, &elev);
    ef::Write<int16_t>(&c, ef::kCameraHoldFrames, rec->option);
    if (rec->projChoice >= 1 && rec->projChoice <= 127) c.head.state = static_cast<int8_t>(rec->projChoice);
    c.kind = rec->kind;
    // For an orbit camera this height is provisional: PlaceOrbitCam computes z again from the
    // radius and elevation.
    c.pos.z = rec->value[6];
    c.target.z = rec->value[7];
    ef::Write<double>(&c, ef::kCameraSymbolAngle, rec->value[4]);
    ef::Write<double>(&c, ef::kCameraViewAngle, rec->value[5]);
    ef::Write<double>(&c, ef::kCameraSunAltitude, rec->value[2]);
    ef::Write<double>(&c, ef::kCameraRollAngle, rec->value[3]);
    ef::Write<int16_t>(&c, ef::kCameraElevSteps, rec->int1);
    ef::Write<int16_t>(&c, ef::kCameraTurnSteps, rec->int2);
    ef::Write<double>(&c, ef::kCameraLowElev, rec->value13);
    ef::Write<double>(&c, ef::kCameraHighElev, rec->value14);
    ef::Write<double>(&c, ef::kCameraOrbitRadius, rec->value15);
    ef::Write<int16_t>(&c, ef::kCameraFlags, rec->flags);
    SetName(&c, rec->name);
    if (rec->kind == kCamSetOrbit) PlaceOrbitCam(&c, dir, elev);
  } else if (mode < 0) {
    const PenLayerChange& pl = SelPenLayerChange();
    // A pen of 0 or below means no pen change; the camera is still renewed and stored.
    if (pl.pen > 0) c.head.state = static_cast<int8_t>(pl.pen);
  }
  PutCameraRec(now, &c);
  SetElemSelFlag(kCameraType, camIndex, true);
  if (!IsToolLayerHidden(1)) DrawCam(now, false);
}

void ApplyCameraValues(int32_t selCount, int32_t camIndex, uint32_t mask, const NavPaletteRec& rec) {
  // The count doubles as the mode, so a count of 0 takes the single-camera path, which writes the
  // record without consulting the mask.
  ChCamera_Elem(selCount, camIndex, mask, &rec, nullptr);
}
