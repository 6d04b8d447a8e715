#include "addons/elem_cut_services.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/shell_services.h"
#include "database/table_reads.h"
#include "geom/angles_arcs.h"
#include "geom/wall_geometry.h"
#include "primitives/model_build_driver.h"

namespace {

constexpr int16_t kIdTextList = 10101;
constexpr size_t kIdTextMax = 31;
constexpr double kThinWall = 0.0001;
constexpr double kParallel = 1e-12;
// How far beyond a face's end a crossing still counts as on it.
constexpr double kFaceSlack = 1e-9;

static_assert(offsetof(Wall, idText) == offsetof(Wind, idText) && offsetof(Wall, idText) == offsetof(Symb, idText) &&
              offsetof(Wall, idText) == offsetof(Ceil, idText) && offsetof(Wall, idText) == offsetof(Colu, idText) &&
              offsetof(Wall, idText) == offsetof(OldRoof, idText) && offsetof(Wall, idText) == offsetof(NewRoof, idText));

ElemTypeCode CutKindType(int16_t kind) {
  switch (kind) {
    case 1: return kWallType;
    case 3: return kDoorType;
    case 4: return kWindType;
    case 5: return kSymbType;
    case 6: return kCeilType;
    case 8: return kOldRoofType;
    case 9: return kNewRoofType;
    case 10: return kLightType;
    case 12: return kColuType;
    default: return 0;
  }
}

// The live record of the type at index; nil outside the table or for a dead element.
const ElemHead* LiveRec(ElemTypeCode type, int32_t index) {
  if (type == 0 || index < 1 || index > GetElemCount(type, nullptr, true)) return nullptr;
  const ElemHead* rec = GetPlanElemRec(type, index, false);
  return rec != nullptr && rec->state > 0 ? rec : nullptr;
}

// The first variation of composite index comp (positive); false when it cannot be read whole.
bool ReadComposite(int16_t comp, CompVariation* out) {
  tb::Ptr copy = nullptr;
  if (comp <= 0 || GetAttr(kAttrComposite, comp, &copy) != 0 || copy == nullptr) {
    if (copy != nullptr) DisposeBlock(copy);
    return false;
  }
  AttrRecHeader head;
  std::memcpy(&head, copy, sizeof head);
  bool ok = false;
  if (head.length >= static_cast<int32_t>(sizeof(CompositeRec) + sizeof(CompVariation))) {
    int16_t variations = 0;
    std::memcpy(&variations, copy + offsetof(CompositeRec, nVariation), sizeof variations);
    std::memcpy(out, copy + sizeof(CompositeRec), sizeof *out);
    ok = variations >= 1 && out->nSkins >= 1 && out->nSkins <= kMaxSkins;
  }
  DisposeBlock(copy);
  return ok;
}

float PenWidthOf(int16_t pen) {
  const char* rec = GetAttrRec(kAttrPen, pen);
  if (rec == nullptr) return -1.0f;
  float width = 0;
  std::memcpy(&width, rec + offsetof(PenRec, width), sizeof width);
  return std::isfinite(width) ? width : -1.0f;
}

// Per skin (in the order given) its fill and pens, the positions from the running thicknesses scaled
// by scale and added to base (sign: +1 wall positions grow, -1 slab heights fall).
void FillSkins(const CompVariation& var, bool reversed, double base, double sign, double scale, SkinCut* out) {
  CompVariation ordered = var;
  if (reversed) std::reverse(ordered.skins, ordered.skins + ordered.nSkins);
  out->count = ordered.nSkins;
  double run = 0;
  for (int16_t i = 0; i < ordered.nSkins; ++i) {
    const SkinSlot& s = ordered.skins[i];
    run += std::isfinite(s.fillThick) && s.fillThick > 0 ? s.fillThick : 0.0;
    out->positions[i] = base + sign * run * scale;
    out->fills[i] = s.fillID;
    out->fillPens[i] = s.fillPen;
    out->contourPens[i] = s.framePen;
  }
  SkinBorderPens(ordered, out->borderPens);
  out->flags = kCutComposite;
}

// Where the line a x + b y = c crosses the face from p to q; false when it runs parallel to it or
// crosses its line beyond the face's ends.
bool LineCrossing(double a, double b, double c, Coord p, Coord q, Coord* at) {
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double den = a * dx + b * dy;
  if (std::fabs(den) < kParallel) return false;
  const double t = (c - a * p.x - b * p.y) / den;
  const double slack = kFaceSlack / std::max(std::hypot(dx, dy), kFaceSlack);
  if (!(t >= -slack && t <= 1.0 + slack)) return false;
  *at = Coord{p.x + t * dx, p.y + t * dy};
  return true;
}

// Whether p lies on the arc about the centre from the angle of from, sweeping sweep radians.
bool OnArc(Coord centre, Coord from, double sweep, Coord p) {
  const double start = std::atan2(from.y - centre.y, from.x - centre.x);
  double d = std::atan2(p.y - centre.y, p.x - centre.x) - start;
  if (sweep < 0) d = -d;
  d = std::fmod(d, 2 * M_PI);
  if (d < 0) d += 2 * M_PI;
  const double radius = std::hypot(p.x - centre.x, p.y - centre.y);
  const double slack = radius > 0 ? kFaceSlack / radius : 0.0;
  return d <= std::fabs(sweep) + slack || d >= 2 * M_PI - slack;
}

// Where the line crosses the face arc (about the centre, from the angle of from by sweep radians):
// the crossing on the arc, the one nearer to near when both are; false when it misses the arc.
bool ArcCrossing(double a, double b, double c, Coord centre, Coord from, double sweep, Coord near, Coord* at) {
  const double len = std::hypot(a, b);
  const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  if (len < kParallel || radius <= 0) return false;
  const double nx = a / len, ny = b / len, d = c / len;
  const double dist = nx * centre.x + ny * centre.y - d;  // centre's signed distance from the line
  if (std::fabs(dist) > radius) return false;
  const double half = std::sqrt(radius * radius - dist * dist);
  const Coord foot{centre.x - dist * nx, centre.y - dist * ny};
  const Coord p1{foot.x - ny * half, foot.y + nx * half}, p2{foot.x + ny * half, foot.y - nx * half};
  const bool on1 = OnArc(centre, from, sweep, p1), on2 = OnArc(centre, from, sweep, p2);
  if (!on1 && !on2) return false;
  if (on1 && on2) *at = std::hypot(p1.x - near.x, p1.y - near.y) <= std::hypot(p2.x - near.x, p2.y - near.y) ? p1 : p2;
  else *at = on1 ? p1 : p2;
  return true;
}

}  // namespace

int16_t GetLayerCount() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) != 0 || max < 1) return 1;
  return max;
}

int16_t GetLayerNameOrEmpty(int16_t index, char* name) {
  name[0] = 0;
  if (CheckAttrInd(kAttrLayer, index) == kAttrDeleted) return 0;
  return GetAttrName(kAttrLayer, index, name);
}

int16_t GetModelOptionBits() { return static_cast<int16_t>(ParamSettings().modelOptionBits & 0x3); }

void FormatElemIdText(int32_t elemInd, int16_t category, int32_t a, int32_t b, char* text) {
  text[0] = 0;
  char format[256] = {};
  if (!GetIndStr(format, kIdTextList, category)) return;
  // Only integer conversions are formatted: a format with any other is taken as plain words.
  int conversions = 0;
  bool plain = false;
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
    } else if (p[1] == 'd' || (p[1] == 'l' && p[2] == 'd')) {
      ++conversions;
    } else {
      plain = true;
    }
  }
  char out[512] = {};
  const bool twoValues = category == 2 || category == 3 || category == 4 || category == 7;
  if (category == 11 || plain || conversions > 2) {
    std::snprintf(out, sizeof out, "%s", format);
  } else {
    // The values as long, whichever of %d and %ld the item uses.
    std::string f;
    for (const char* p = format; *p != 0; ++p) {
      if (*p == '%' && p[1] == 'd') {
        f += "%ld";
        ++p;
      } else {
        f += *p;
      }
    }
    const long first = a, second = twoValues ? b : elemInd;
    std::snprintf(out, sizeof out, f.c_str(), first, second);
  }
  const size_t n = std::min(std::strlen(out), kIdTextMax);
  std::memcpy(text, out, n);
  text[n] = 0;
}

void SkinBorderPens(const CompVariation& skins, int16_t* pens) {
  const int16_t n = std::clamp<int16_t>(skins.nSkins, 0, kMaxSkins);
  for (int16_t i = 0; i < n; ++i) {
    const int16_t own = skins.skins[i].framePen;
    if (i == 0) {
      pens[i] = own;
      continue;
    }
    const int16_t before = skins.skins[i - 1].framePen;
    pens[i] = PenWidthOf(before) > PenWidthOf(own) ? before : own;
  }
  if (n > 0) pens[n] = skins.skins[n - 1].framePen;
}

bool CutWallSkins(int16_t kind, int32_t wallInd, double a, double b, double offset, SkinCut* out) {
  *out = SkinCut{};
  if (kind != 1) return false;
  const ElemHead* rec = LiveRec(kWallType, wallInd);
  if (rec == nullptr) return false;
  Wall wall;
  std::memcpy(&wall, rec, sizeof wall);
  if (wall.fillInd >= 0 || !(wall.thick >= kThinWall)) return false;
  CompVariation var;
  if (!ReadComposite(static_cast<int16_t>(-wall.fillInd), &var)) return false;
  Node beg, end;
  if (!ReadNodeRec(wall.begNode, &beg) || !ReadNodeRec(wall.endNode, &end)) return false;
  Coord c1, c2, c3, c4;
  CalcBandCorners(&beg.pos, &end.pos, &c1, &c2, &c3, &c4, wall.offset, wall.thick, wall.arcAngle);
  // The first face (c1-c2) and the second (c3-c4).
  Coord first{}, second{};
  if (std::fabs(wall.arcAngle) < kWallArcEps) {
    if (!LineCrossing(a, b, offset, c1, c2, &first) || !LineCrossing(a, b, offset, c3, c4, &second)) return false;
  } else {
    Coord centre{};
    if (!CalcArcCenter(&beg.pos, &end.pos, wall.arcAngle, &centre)) return false;
    const Coord mid{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
    if (!ArcCrossing(a, b, offset, centre, c1, wall.arcAngle, mid, &first)) return false;
    if (!ArcCrossing(a, b, offset, centre, c3, wall.arcAngle, first, &second)) return false;
  }
  const double across = std::hypot(second.x - first.x, second.y - first.y);
  // The composite's first skin lies on the first face unless the wall's skins are flipped.
  const bool flipped = !(wall.skinOrder == 1 || wall.skinOrder == 3);
  double total = 0;
  for (int16_t i = 0; i < var.nSkins; ++i) total += std::isfinite(var.skins[i].fillThick) ? var.skins[i].fillThick : 0.0;
  if (!(total > 0)) return false;
  FillSkins(var, flipped, 0.0, 1.0, across / total, out);
  if (wall.compPens == 0) {
    // Without the composite's own pens, the cut draws with the wall's.
    for (int16_t i = 0; i < out->count; ++i) {
      out->fillPens[i] = wall.fillPen;
      out->contourPens[i] = wall.contourPen();
    }
  }
  return true;
}

bool CutSlabSkins(int16_t kind, int32_t slabInd, SkinCut* out) {
  *out = SkinCut{};
  if (kind != 6) return false;
  const ElemHead* rec = LiveRec(kCeilType, slabInd);
  if (rec == nullptr) return false;
  Ceil slab;
  std::memcpy(&slab, rec, sizeof slab);
  if (slab.poly.fillOrComp >= 0) return false;
  CompVariation var;
  if (!ReadComposite(static_cast<int16_t>(-slab.poly.fillOrComp), &var)) return false;
  const double top = GetStoryLevel(slab.head.story) + slab.elev;
  FillSkins(var, false, top, -1.0, 1.0, out);
  return true;
}

bool GetElemCutInfo(int16_t layerIndex, int16_t kind, int32_t elemInd, int32_t wallInd, ElemCutInfo* out) {
  *out = ElemCutInfo{};
  const ElemTypeCode type = CutKindType(kind);
  const ElemHead* rec = LiveRec(type, elemInd);
  if (rec == nullptr) return false;
  std::memcpy(out->idText, reinterpret_cast<const char*>(rec) + offsetof(Wall, idText), sizeof(Wall::idText));
  out->idText[sizeof(Wall::idText)] = 0;
  GetLayerNameOrEmpty(layerIndex, out->layerName);
  // Openings give their wall's facts.
  if (type == kDoorType || type == kWindType) {
    const int32_t owner = wallInd > 0 ? wallInd : GetOpeningWallCtx(elemInd, type == kDoorType ? 1 : 2);
    rec = LiveRec(kWallType, owner);
    if (rec == nullptr) return true;
    wallInd = owner;
    kind = 1;
  }
  if (kind == 1) {
    Wall wall;
    std::memcpy(&wall, rec, sizeof wall);
    out->penByte = static_cast<uint8_t>(wall.contourPen());
    CompVariation var;
    if (wall.fillInd < 0 && ReadComposite(static_cast<int16_t>(-wall.fillInd), &var)) {
      out->fill = var.skins[0].fillID;
      out->flags |= kCutComposite;
    } else {
      out->fill = wall.fillInd;
    }
  } else if (kind == 6) {
    Ceil slab;
    std::memcpy(&slab, rec, sizeof slab);
    out->penByte = slab.poly.pen;
    CompVariation var;
    if (slab.poly.fillOrComp < 0 && ReadComposite(static_cast<int16_t>(-slab.poly.fillOrComp), &var)) {
      out->fill = var.skins[0].fillID;
      out->flags |= kCutComposite;
    } else {
      out->fill = slab.poly.fillOrComp;
    }
  } else if (kind == 9) {
    NewRoof roof;
    std::memcpy(&roof, rec, sizeof roof);
    out->penByte = roof.poly.pen;
    out->fill = roof.poly.fill;
  }
  return true;
}
