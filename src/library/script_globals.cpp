#include "library/script_globals.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/table_reads.h"
#include "library/part_eval.h"
#include "geom/wall_geometry.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;

double gGlobals[kScriptGlobalCount] = {};

template <typename T>
T FieldAt(const void* rec, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(rec) + offset, sizeof v);
  return v;
}

double I16(const void* rec, size_t offset) { return FieldAt<int16_t>(rec, offset); }

// The level of a story and its height (the next story's level less its own).
void StoryValues(int16_t story, double* level, double* height) {
  *level = GetStoryLevel(story);
  *height = GetStoryLevel(static_cast<int16_t>(story + 1)) - *level;
}

// The wall an opening sits in: its owner link names the opening before it in the wall's chain
// (positive) or minus the wall's index. A damaged chain that loops is followed at most as many steps
// as there are openings; then, like an index beyond the wall table, the opening has no wall. The
// indexes are checked against the tables the records are read from (the current database's).
int32_t OpeningWall(int16_t kind, const Wind* op) {
  const ElemTypeCode type = kind == 1 ? kDoorType : kWindType;
  const int32_t openings = GetElemCount(type, nullptr, false);
  int32_t link = op->ownerLink;
  for (int32_t steps = 0; link > 0 && steps <= openings; ++steps) {
    if (link > openings) return 0;
    link = reinterpret_cast<const Wind*>(GetElemRec(type, link))->ownerLink;
  }
  if (link >= 0) return 0;
  const int32_t wallInd = -link;
  if (wallInd > GetElemCount(kWallType, nullptr, false)) return 0;
  return wallInd;
}

void FillWallDefaults(double* g) {
  const WallSettings& w = ToolDefaults().wall;
  g[2] = w.thick;
  g[3] = w.height;
  g[4] = w.pen;
  g[5] = w.fillPen;
  g[6] = w.material[0];
  g[7] = w.material[1];
  g[8] = w.material[2];
}

// Walls and openings in walls: side A and side B materials follow the wall's skin order; an opening
// flipped to the wall's other side takes them the other way round.
void WallSideMaterials(const Wall& wall, bool swap, double* first, double* second) {
  const bool lastSkinIsA = wall.skinOrder == 0 || wall.skinOrder == 2;
  const bool takeB = lastSkinIsA ? swap : !swap;
  *first = takeB ? wall.material2 : wall.material1;
  *second = takeB ? wall.material1 : wall.material2;
}

// A wall's own values (globals 2 to 8): a wall on its own lists its side B material first when its
// last skin is side A.
void FillWallValues(double* g, const Wall& wall) {
  g[2] = wall.thick;
  g[3] = wall.height;
  g[4] = static_cast<uint8_t>(wall.head.state);
  g[5] = wall.fillPen;
  g[8] = wall.material3;
  WallSideMaterials(wall, true, &g[6], &g[7]);
}

void FillOpening(double* g, int16_t kind, int32_t libInd, const Wind* op, bool withHeaderValue, bool withCurveCheck) {
  const int32_t wallInd = OpeningWall(kind, op);
  Wall wall{};
  if (wallInd > 0) {
    std::memcpy(&wall, GetWallRec(wallInd), sizeof wall);
    g[2] = wall.thick;
    g[3] = wall.height;
    g[4] = static_cast<uint8_t>(wall.head.state);
    g[5] = wall.fillPen;
    WallSideMaterials(wall, op->depthFlag != 0, &g[6], &g[7]);
    g[8] = wall.material3;
    const bool lastSkinIsA = wall.skinOrder == 0 || wall.skinOrder == 2;
    g[26] = ResolveCompositeFill(wall.fillInd, lastSkinIsA == (op->sideFlag != 0));
  }
  g[9] = op->sillHeight;
  g[10] = op->revealDepth;
  g[11] = std::abs(static_cast<uint8_t>(op->head.state));
  g[12] = op->material;
  if (op->byte98 != 0) {
    g[27] = op->jambStep;
    g[28] = op->rsv144[1];
    g[29] = op->rsv144[0];
  }
  g[30] = op->depthFlag == op->sideFlag ? 0.0 : 1.0;
  g[47] = op->byte96;
  g[49] = op->pos;
  g[50] = op->sillHeight;
  if (wallInd > 0 && op->depthFlag != 0) {
    g[48] = 0.0;
    g[51] = op->revealDepth - wall.thick;
  } else {
    g[48] = 180.0;
    g[51] = op->revealDepth;
  }
  if (withCurveCheck && wallInd > 0 && std::fabs(wall.arcAngle) > 0.0001) {
    double depth = 0.0;
    CalcOpeningPos(op, &wall, nullptr, nullptr, &depth, true);
    g[17] = depth;
  }
  if (withHeaderValue) GetLibPartHdrValue(libInd, op, &g[31]);
}

void FillPlaced(double* g, int16_t kind, const Symb* s) {
  g[9] = s->elev;
  g[11] = std::abs(static_cast<uint8_t>(s->head.state));
  g[12] = s->material;
  const int16_t cur = GetCurStory();
  const int16_t story = kind == 6 ? cur : s->head.story;
  if (kind != 6 && story != cur) {
    double level = 0.0, height = 0.0;
    StoryValues(cur, &level, &height);
    g[42] = level;
    g[43] = height;
  }
  g[44] = cur - story;
  g[47] = s->mirror;
  g[48] = s->angle * kDegPerRad;
  g[49] = s->pos.x;
  g[50] = s->pos.y;
  g[51] = s->elev + g[1];
}

// The tools' defaults of the placed kinds.
void FillToolDefaults(double* g, int16_t kind) {
  if (kind == 1 || kind == 2) {
    OpeningSettings def{};
    GetLibDefault(kind, nullptr, nullptr, &def);
    g[9] = def.sill;
    g[10] = def.insetDepth;
    g[11] = std::abs(def.pen);
    g[26] = ResolveCompositeFill(ToolDefaults().wall.fill, true);
    g[50] = def.sill;
  } else if (kind == 3 || kind == 4) {
    const SymbSettings& s = ToolDefaults().obj[kind - 3];
    g[9] = s.elev;
    g[11] = std::abs(s.pen);
    g[12] = s.material;
    g[47] = s.mirror;
    g[48] = s.angle * kDegPerRad;
    g[51] = s.elev + g[1];
  } else if (kind == 6) {
    g[11] = ToolDefaults().room.pen;
  }
}

}  // namespace

double* ScriptGlobals() { return gGlobals; }

int16_t ResolveCompositeFill(int16_t fill, bool firstChoice) {
  if ((static_cast<uint16_t>(fill) & 0x8000u) == 0) return fill;
  const auto index = static_cast<int16_t>(-static_cast<int32_t>(fill));
  const char* rec = index > 0 ? GetAttrRec(kAttrComposite, index) : nullptr;
  if (rec == nullptr) return fill;
  CompositeRec comp{};
  std::memcpy(&comp, rec, sizeof comp);
  // The first variation's skins must lie inside the record.
  if (comp.nVariation < 1 || comp.head.length < static_cast<int32_t>(sizeof comp + sizeof(CompVariation))) return fill;
  CompVariation var{};
  std::memcpy(&var, rec + sizeof comp, sizeof var);
  if (var.nSkins < 1 || var.nSkins > kMaxSkins) return fill;
  return firstChoice ? var.skins[0].fillID : var.skins[var.nSkins - 1].fillID;
}

void FillScriptGlobals(int16_t kind, int32_t libInd, const void* rec, bool withHeaderValue, bool withCurveCheck,
                       int16_t callerValue, bool roofFlag) {
  double* g = gGlobals;
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) {
    if (i < 18 || i > 25) g[i] = 0.0;
  }
  const bool placed = kind == 3 || kind == 4;
  const int16_t story = placed && rec != nullptr ? static_cast<const Symb*>(rec)->head.story : GetCurStory();
  double level = 0.0, height = 0.0;
  StoryValues(story, &level, &height);
  g[0] = CurDrawScale().denom;
  g[1] = level;
  g[16] = height;
  FillWallDefaults(g);
  g[13] = -1.0;
  g[42] = g[1];
  g[43] = g[16];
  g[45] = callerValue;
  double north = 0.0;
  GetNorthAngle(&north);
  g[46] = north;

  if (rec == nullptr) {
    FillToolDefaults(g, kind);
    return;
  }
  switch (kind) {
    case 1:
    case 2:
      FillOpening(g, kind, libInd, static_cast<const Wind*>(rec), withHeaderValue, withCurveCheck);
      break;
    case 3:
    case 4:
    case 6:
      FillPlaced(g, kind, static_cast<const Symb*>(rec));
      break;
    case 8: {
      Wall wall{};
      std::memcpy(&wall, rec, sizeof wall);
      FillWallValues(g, wall);
      if (std::fabs(wall.arcAngle) > 0.0001) {
        Node a{}, b{};
        ReadNodeRec(wall.begNode, &a);
        ReadNodeRec(wall.endNode, &b);
        // The circle through both nodes whose arc between them spans the wall's angle.
        const double chord = std::hypot(b.pos.x - a.pos.x, b.pos.y - a.pos.y);
        g[17] = chord / (2.0 * std::sin(std::fabs(wall.arcAngle) / 2.0));
      }
      break;
    }
    case 9:
      g[6] = I16(rec, 122);
      break;
    case 10:
      g[6] = I16(rec, 172);
      g[7] = I16(rec, 176);
      g[8] = I16(rec, 174);
      break;
    case 11:
      if (roofFlag) {
        g[6] = I16(rec, 192);
        g[7] = g[8] = I16(rec, 194);
      } else {
        g[6] = I16(rec, 218);
        g[7] = I16(rec, 222);
        g[8] = I16(rec, 220);
      }
      break;
    default:
      break;
  }
}

void SetOpeningHostGlobals(int32_t wallIndex, int16_t story) {
  double* g = gGlobals;
  double level = 0.0, height = 0.0;
  StoryValues(story, &level, &height);
  g[0] = CurDrawScale().denom;
  g[1] = level;
  g[16] = height;
  // The host wall: a live wall of the table, else the wall tool's defaults.
  const ElemHead* head = nullptr;
  int32_t recSize = 0;
  if (wallIndex > 0 && wallIndex <= GetElemCount(kWallType, nullptr, false)) {
    head = GetElemRecSized(kWallType, wallIndex, &recSize);
  }
  if (head != nullptr && head->state > 0 && recSize >= static_cast<int32_t>(sizeof(Wall))) {
    Wall wall{};
    std::memcpy(&wall, head, sizeof wall);
    FillWallValues(g, wall);
    g[26] = ResolveCompositeFill(wall.fillInd, true);
  } else {
    FillWallDefaults(g);
    g[26] = ResolveCompositeFill(ToolDefaults().wall.fill, true);
  }
  // The 3D projection's values are the 3D views' own; the previews run without them.
  for (int32_t i = 36; i <= 41; ++i) g[i] = 0.0;
  const int16_t cur = GetCurStory();
  g[42] = level;
  g[43] = height;
  if (cur != story) StoryValues(cur, &g[42], &g[43]);
  g[44] = cur - story;
  double north = 0.0;
  GetNorthAngle(&north);
  g[46] = north;
}

void SetInsetGlobals(double first, double second, double third) {
  gGlobals[27] = first;
  gGlobals[28] = second;
  gGlobals[29] = third;
}
