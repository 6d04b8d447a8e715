/*
 * Reads camera records into the flat set of values a navigation palette shows, and supplies the
 * small conversions around that. CountSelCameras walks the selection and yields one camera index,
 * which a caller can hand to GetCamPaletteData to fill a record. Nothing is kept between calls;
 * the element tables and the selection are only read.
 */
#include "windows/nav_palette.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "windows/palettes.h"

namespace ef = elemfields;

namespace {
constexpr double kRadToDeg = 57.29577951308232;
}  // namespace

double FoldAngle(double a) {
  if (!std::isfinite(a)) return a;
  // 725 becomes 725 - 2 * 360 = 5, while 720, an exact multiple, becomes 360 and not 0.
  if (a > 360.0) a = std::fmod(a, 360.0) == 0.0 ? 360.0 : a - 360.0 * std::floor(a / 360.0);
  return a;
}

int16_t CamSetKindOfPopup(int16_t popupValue) {
  switch (popupValue) {
    case 1: return 0;
    case 2: return 11;
    case 3: return 10;
    default: return -1;
  }
}

int32_t CountSelCameras(int32_t* camIndex) {
  int32_t count = 0, last = 0, chosen = 0;
  const int32_t setInd = GetCurCamSet();
  int32_t setLast = 0;
  // Set indices start at 1; without a valid current set setLast stays 0 and the last selected
  // camera is the answer.
  if (setInd >= 1 && setInd <= GetElemCount(kCamSetType, nullptr, false)) {
    setLast = reinterpret_cast<const CamSet*>(GetCamSetRec(setInd))->lastCam;
  }
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind != kSelKindCamera) continue;
    ++count;
    last = e.index;
    if (e.index == setLast) chosen = e.index;
  }
  if (camIndex != nullptr) *camIndex = chosen != 0 ? chosen : last;
  return count;
}

// NavPaletteRec is the one record of the palette values: the settings code's CamPaletteRec is it.
bool GetCamPaletteData(int32_t camIndex, NavPaletteRec* rec) {
  if (camIndex < 1 || camIndex > GetElemCount(kCameraType, nullptr, false)) return false;
  const Camera& c = *reinterpret_cast<const Camera*>(GetCameraRec(camIndex));
  // Both refusals come before rec is cleared, so on false the caller's earlier values survive.
  if (c.head.state <= 0) return false;
  std::memset(rec, 0, sizeof *rec);
  rec->kind = static_cast<uint8_t>(c.kind);
  rec->value[6] = c.pos.z;
  rec->value[7] = c.target.z;
  rec->value[4] = ef::Read<double>(&c, ef::kCameraSymbolAngle);
  rec->value[5] = ef::Read<double>(&c, ef::kCameraViewAngle);
  rec->value[2] = ef::Read<double>(&c, ef::kCameraSunAltitude);
  rec->value[3] = ef::Read<double>(&c, ef::kCameraRollAngle);
  rec->projChoice = static_cast<uint8_t>(c.head.state);
  rec->option = static_cast<uint8_t>(ef::Read<int16_t>(&c, ef::kCameraHoldFrames));
  if (c.kind == 11) rec->flags = static_cast<uint8_t>(ef::Read<int16_t>(&c, ef::kCameraFlags));
  rec->int1 = ef::Read<int16_t>(&c, ef::kCameraElevSteps);
  rec->int2 = ef::Read<int16_t>(&c, ef::kCameraTurnSteps);
  rec->value13 = ef::Read<double>(&c, ef::kCameraLowElev);
  rec->value14 = ef::Read<double>(&c, ef::kCameraHighElev);
  rec->value15 = ef::Read<double>(&c, ef::kCameraOrbitRadius);
  // Measured in plan, without z: an eye at (0, 0) and a target at (3, 4) give distance 5 and
  // direction about 53.13 degrees.
  if (c.kind == 0) {
    rec->value[0] = std::hypot(c.target.x - c.pos.x, c.target.y - c.pos.y);
    rec->value[1] = std::atan2(c.target.y - c.pos.y, c.target.x - c.pos.x) * kRadToDeg;
  }
  // Has to follow the general copies above, because it zeroes three of the values they set.
  if (c.kind == 10) {
    std::memcpy(rec->name, c.name, sizeof rec->name);
    rec->name[sizeof rec->name - 1] = 0;
    rec->value[2] = rec->value[3] = rec->value[7] = 0;
  }
  return true;
}
