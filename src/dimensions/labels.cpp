#include "dimensions/labels.h"

#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/elem_ind_checks.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_services.h"
#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "settings/default_settings.h"

namespace {

constexpr uint8_t kFreeOwner = 9;


double PositiveAng(double a) { return a < 0.0 ? a + kTwoPi : a; }

// The direction of the owner: a wall's (also for a window or door, of the wall holding it), a
// Wall2's from its begin to its end, an object's or lamp's rotation, 0 for slabs, roofs, fills and
// columns; false for an owner that gives none (the direction then stays).
bool OwnerAngle(const Label& l, double* out) {
  const int32_t owner = l.owner;
  switch (l.ownerKind) {
    case kWallType:
    case kWindType:
    case kDoorType: {
      int32_t wall = owner;
      if (l.ownerKind == kWindType) wall = IsLiveElem(kWindType, owner) ? GetWindWall(owner) : 0;
      if (l.ownerKind == kDoorType) wall = IsLiveElem(kDoorType, owner) ? GetDoorWall(owner) : 0;
      if (!IsInElemTable(kWallType, wall)) return false;
      const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(wall));
      *out = PositiveAng(std::atan2(w->dirY, w->dirX));
      return true;
    }
    case kWall2Type: {
      if (!IsInElemTable(kWall2Type, owner)) return false;
      const Wall2* w = reinterpret_cast<const Wall2*>(GetWall2Rec(owner));
      *out = PositiveAng(std::atan2(w->endC.y - w->begC.y, w->endC.x - w->begC.x));
      return true;
    }
    case kSymbType:
    case kLightType:
    case kVirtSyType: {
      const ElemTypeCode type = static_cast<ElemTypeCode>(l.ownerKind);
      if (!IsInElemTable(type, owner)) return false;
      *out = reinterpret_cast<const Symb*>(GetElemRec(type, owner))->angle;
      return true;
    }
    case kCeilType:
    case kOldRoofType:
    case kNewRoofType:
    case kHatchType:
    case kColuType: *out = 0.0; return true;
    default: return false;
  }
}

}  // namespace

int16_t GetLabelGap() { return ToolDefaults().labelGap; }

void SetLabelGap(int16_t percent) {
  if (ToolDefaults().labelGap == percent) return;
  ToolDefaults().labelGap = percent;
  for (int32_t i = 1, n = GetElemCount(kLabelType, nullptr, false); i <= n; ++i) {
    if (!IsLiveElem(kLabelType, i)) continue;
    Label l;
    std::memcpy(&l, GetLabelRec(i), sizeof l);
    UpdLabelGeom(&l);
    PutLabelRec(i, &l);
  }
}

void GetLabelAngle(Label* label) {
  if (label->ownerKind == kFreeOwner) return;
  switch (label->angMode) {
    case 1: label->dirAng = 0.0; break;
    case 2: label->dirAng = kPi / 2; break;
    case 3: return;  // free: as the user turned it
    default: OwnerAngle(*label, &label->dirAng); break;
  }
  if (label->turned != 0) {
    label->dirAng += kPi;
    if (label->dirAng > kTwoPi) label->dirAng -= kTwoPi;
  }
}

void UpdLabelGeom(Label* label) {
  GetLabelAngle(label);
  const double a = label->dirAng;
  const Coord u{std::cos(a), std::sin(a)}, n{-u.y, u.x};
  const Coord anchor = label->elbow;
  const double len = std::hypot(label->pointerPt2.x - anchor.x, label->pointerPt2.y - anchor.y);
  label->pointerPt2 = Coord{anchor.x + u.x * len, anchor.y + u.y * len};
  const bool readable = a < kPi / 2 + 0.0001 || a > 3 * kPi / 2 + 0.0001;
  label->readable = readable ? 1 : 0;
  label->angle = readable ? a : PositiveAng(a - kPi);
  const double pf = CurDrawScale().factor;
  const double s = label->size * pf, w = label->width * pf;
  const double gap = s * GetLabelGap() * 0.01;
  const Coord e = label->pointerPt2;
  if (readable) {
    label->pos = Coord{e.x + u.x * gap - n.x * s / 2, e.y + u.y * gap - n.y * s / 2};
  } else {
    // The text turned by half a turn still starts at the gap and is centred on the leader's line.
    label->pos = Coord{e.x + u.x * (gap + w) + n.x * s / 2, e.y + u.y * (gap + w) + n.y * s / 2};
  }
}
