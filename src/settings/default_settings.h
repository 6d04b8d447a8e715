// The tools' default settings that the palettes read and change: the two wall records, the column,
// dimension, text, fill, line, arc and spline choices, and the placement choice of the window and
// door tools.
//
// Every new element of a tool takes these values. They are program-wide: one set whatever window or
// story is in front. The palettes change them (the Info box's choice controls) and hand the change
// on to the selected elements (edit/info_box_edits.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/record_layouts.h"

// The wall tool's default record for walls of the first type (104 bytes, stored as it stands).
struct WallSettings {
  int16_t pen;
  int16_t fillPen;
  int16_t layer;
  uint8_t refKind;      // where the reference line lies: 0, 1 one face or the other, 2 (3) the middle
  uint8_t flags7;
  double height;
  double bottom;        // above the story level
  double thick;
  double offset;        // of the reference side
  int16_t fill;         // fill, or minus a composite index
  int16_t rsv42;
  int16_t material[3];
  int16_t rsv50[3];
  char idText[16];
  uint8_t rsv72[32];
};
static_assert(sizeof(WallSettings) == 104);
static_assert(offsetof(WallSettings, refKind) == 6 && offsetof(WallSettings, height) == 8 &&
              offsetof(WallSettings, thick) == 24 && offsetof(WallSettings, fill) == 40 &&
              offsetof(WallSettings, material) == 44 && offsetof(WallSettings, idText) == 56);

// The wall tool's default record for walls of the second type (112 bytes).
struct Wall2Settings {
  int16_t pen;
  int16_t fillPen;
  int16_t layer;
  uint8_t refKind;
  uint8_t flags7;
  double height;
  double bottom;
  double begThick;
  double endThick;
  double offset;
  int16_t fill;
  int16_t material[3];
  uint8_t rsv56[8];
  char idText[16];
  uint8_t rsv80[32];
};
static_assert(sizeof(Wall2Settings) == 112);
static_assert(offsetof(Wall2Settings, refKind) == 6 && offsetof(Wall2Settings, offset) == 40 &&
              offsetof(Wall2Settings, fill) == 48 && offsetof(Wall2Settings, idText) == 64);

struct ToolDefaultsRec {
  WallSettings wall;
  Wall2Settings wall2;
  uint8_t coluOption;           // the column's two-valued option
  uint8_t openingPlacement[2];  // window (0) and door (1) tools: placement choice 0 .. 2
  uint8_t dimMode;              // linear dimensions: 0, 1 or 2
  uint8_t radDimOption;         // radial dimensions: the centre point counts (1) or not (0)
  uint8_t angDimDir;            // angle dimensions: the direction of the measured angle
  int16_t textJust;             // 0 left, 1 centred, -1 right
  uint8_t fillAreaOff;          // new fills show no area text
  uint8_t closedSplineOpt;      // the spline tool closes its splines
  // The arrow blocks of the line, arc and spline tools; the state byte holds the arrow kind
  // (0 none, 1 at the start, 2 at the end, 3 both).
  Arrow lineArrow;
  Arrow arcArrow;
  Arrow splineArrow;
};

ToolDefaultsRec& ToolDefaults();
void ResetToolDefaults();  // the factory values

// The wall tool's current reference kind: of the Wall2 record while the wall tool makes walls of
// the second type (Wall2Switch), else of the Wall record; and its change.
uint8_t CurWallRefKind();
void SetCurWallRefKind(uint8_t kind);

// The arrow kind (0 .. 3) of a tool's arrow block: 21 line, 22 arc, 23 spline; 0 for other tools.
uint8_t GetToolArrowKind(int16_t tool);
void SetToolArrowKind(int16_t tool, uint8_t kind);
const Arrow* GetToolArrowBlock(int16_t tool);  // null for other tools
