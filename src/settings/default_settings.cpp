#include "settings/default_settings.h"

#include <cstring>

#include "base/tools_typesets.h"

namespace {

// The arrow block of a tool: both ends a filled marker of 2 paper millimetres.
void InitArrowBlock(Arrow* a) {
  std::memset(a, 0, sizeof *a);
  a->end1.kind = 1;
  a->end2.kind = 1;
  a->end1.vals[0] = 2.0;
  a->end2.vals[0] = 2.0;
}

ToolDefaultsRec FactoryDefaults() {
  ToolDefaultsRec d;
  std::memset(&d, 0, sizeof d);
  WallSettings& w = d.wall;
  w.pen = 1;
  w.fillPen = 1;
  w.layer = 1;
  w.height = 2.7;
  w.thick = 0.3;
  w.fill = 1;
  Wall2Settings& w2 = d.wall2;
  w2.pen = 1;
  w2.fillPen = 1;
  w2.layer = 1;
  w2.height = 2.7;
  w2.begThick = 0.3;
  w2.endThick = 0.3;
  w2.fill = 1;
  InitArrowBlock(&d.lineArrow);
  InitArrowBlock(&d.arcArrow);
  InitArrowBlock(&d.splineArrow);
  return d;
}

ToolDefaultsRec gDefaults = FactoryDefaults();

Arrow* ArrowBlockOf(int16_t tool) {
  switch (tool) {
    case 21: return &gDefaults.lineArrow;
    case 22: return &gDefaults.arcArrow;
    case 23: return &gDefaults.splineArrow;
    default: return nullptr;
  }
}

}  // namespace

ToolDefaultsRec& ToolDefaults() { return gDefaults; }

void ResetToolDefaults() { gDefaults = FactoryDefaults(); }

uint8_t CurWallRefKind() { return Wall2Switch() != 0 ? gDefaults.wall2.refKind : gDefaults.wall.refKind; }

void SetCurWallRefKind(uint8_t kind) {
  if (Wall2Switch() != 0) {
    gDefaults.wall2.refKind = kind;
  } else {
    gDefaults.wall.refKind = kind;
  }
}

uint8_t GetToolArrowKind(int16_t tool) {
  const Arrow* a = ArrowBlockOf(tool);
  return a != nullptr ? static_cast<uint8_t>(a->head.state) : 0;
}

void SetToolArrowKind(int16_t tool, uint8_t kind) {
  if (Arrow* a = ArrowBlockOf(tool); a != nullptr && kind <= 3) a->head.state = static_cast<int8_t>(kind);
}

const Arrow* GetToolArrowBlock(int16_t tool) { return ArrowBlockOf(tool); }
