// The plan's 3D cutting planes: up to 10 lines drawn in three orthographic views (1 side, 2 front,
// 3 top), the planes the model cutter takes made from them, and the cut of the 3D window's model.
// The switch that turns the cutting on is bit kView3DCutFlag of the 3D view flags.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t kMaxCuttingLines = 10;

// One stored cutting plane (80 bytes): kind's low three bits the views the line shows in, 16 added
// when the set's own-materials switch was on at storing; a record whose first byte has bit 32 is
// skipped.
struct CuttingLine {
  int16_t kind;
  uint8_t rsv2;
  uint8_t pen;
  int16_t material;
  int16_t rsv6;
  double a1, b1, a2, b2;  // the end points in the coordinates of the line's view
  uint8_t rsv40[40];
};
static_assert(sizeof(CuttingLine) == 80 && offsetof(CuttingLine, a1) == 8 && offsetof(CuttingLine, b2) == 32);

// The plan's set: the cut surfaces' own materials (1) or pen and material below, and the lines.
struct CuttingPlaneSet {
  uint8_t ownMaterials;
  uint8_t rsv1[2];
  uint8_t cutPen;
  int16_t cutMaterial;
  int16_t count;  // lines in use, 0 to kMaxCuttingLines
  CuttingLine lines[kMaxCuttingLines];
};
CuttingPlaneSet& CutPlanes();
// A new or opened plan: no lines, the switches off.
void ResetCutPlanes();

// The cutter's plane (176 bytes): flags 16 for a line stored with own materials, the pen and
// material, and the unit equation nx X + ny Y + nz Z = d.
struct ModelCutPlane {
  int16_t flags;
  int16_t rsv2;
  int16_t rsv4;
  int16_t pen;
  int16_t material;
  int16_t rsv10[3];
  double nx, ny, nz, d;
  uint8_t rsv48[128];
};
static_assert(sizeof(ModelCutPlane) == 176 && offsetof(ModelCutPlane, pen) == 6 && offsetof(ModelCutPlane, nx) == 16 &&
              offsetof(ModelCutPlane, d) == 40);

// Fills out (room for room planes) from the set's lines; the number written, which is smaller than
// the line count when lines skipped or too short to give a plane. A count outside 0..10 (a damaged
// plan) counts as 0.
int16_t CuttingLinesToPlanes(ModelCutPlane* out, int16_t room);
// Cuts the model being built with the plan's planes.
void AddCuttingPlanesToBuild();

// The cut line of a section marker: a base line (origin, unit direction, the angle of its left
// normal in radians, 0 to below 2 pi) and the entries that step it sideways, as running lengths
// along it and signed distances from it (positive on the left), and the depth (-1 for none).
constexpr int16_t kMaxMarkerCutEntries = 5;  // the base and at most four steps of a 10-point marker
struct MarkerCutLine {
  int16_t count;  // 0: the marker has no cut line
  double ox, oy, dx, dy;
  double angle;
  double lengths[kMaxMarkerCutEntries];
  double offsets[kMaxMarkerCutEntries];
  double depth;
};
struct CutPlane;
// The marker's point count is taken as at most 10 (the record's room).
MarkerCutLine SectionMarkerCutLine(const CutPlane& marker);
