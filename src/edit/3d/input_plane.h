// The input plane of a 3D window: point input there needs a third coordinate, so an editing command
// sets up a reference point with three axis directions, one of whose planes (x-y, y-z or x-z) is
// current. The cursor's view point is turned into a 3D point on that plane, the axes are drawn as
// feedback, their projected directions become the snap directions and the origin a snap point.
//
// View coordinates are those of the current 3D projection (geom/view_projections.h); pixels come
// from the plan-style mapping of the window in front (base/screen_mapping.h).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "tools/snap_dirs.h"

// Usable planes: bit 0 x-y, bit 1 y-z, bit 2 x-z, bit 4 the x-y plane in its special mode, bit 5 a
// vertical plane is required.
constexpr uint8_t kPlaneXY = 1;
constexpr uint8_t kPlaneYZ = 2;
constexpr uint8_t kPlaneXZ = 4;

struct InputPlaneState {
  bool active = false;
  bool perspective = false;
  double eyeDist = 0.0;
  Coord3D origin{};
  Coord3D axisEnd[3]{};  // origin + x, y and z axis
  Coord viewOrigin{};
  Coord viewEnd[3]{};
  uint8_t planeSet = 0;
  uint8_t axisShow = 0;  // bit 0 x, bit 1 y, bit 2 z
  uint8_t curPlane = 0;  // 1, 2 or 4, with 0x10, 0x20, 0x40 as mode bits
  bool restrictFlag = false, special = false, vertRequired = false;
  double planeEq[4]{};   // a, b, c, d in eye coordinates (perspective views)
  double lastCoords[3]{};
};
InputPlaneState& CurInputPlane();
// The state cleared (start-up and every registration of a 3D window's hotspots).
void ClearInputPlane();

// Sets the plane; true when a usable plane was made current. savedSnap: where the user's snap
// direction settings are kept while the plane is active (they are switched off meanwhile).
bool SetInputPlane(Coord3D origin, Coord3D xAxis, Coord3D yAxis, Coord3D zAxis, bool restrictToXY, bool special,
                   bool verticalRequired, SnapDirSettings* savedSnap);
// The plane rebuilt from the stored origin and axis ends (after the view changed).
bool RefreshInputPlane();
// The plane chooser: choice 3 the x-y plane, 2 the x-z plane, 1 the y-z plane; a plane that is not
// usable beeps and gives false.
bool ChooseInputPlane(int16_t choice);
// Draws (hide false) or takes away the axes, and makes the origin a snap point ('+', index 1) or not.
void ShowInputAxes(bool hide);
bool InputAxesShown();
// The 3D point on the current plane under a view point.
void CursorToPlane3D(Coord viewPt, Coord3D* out);
// True when no plane is active, the current plane has a mode bit, or pt lies in the current plane.
bool IsOnInputPlane(Coord3D pt);
// The coordinates shown for a point: in the special mode its two in-plane coordinates, else pt less
// the origin.
void PlaneCoords3D(Coord3D pt, double out[3]);
// Ends the plane: the axes taken away, the snap settings restored, the active flag cleared.
void EndInputPlane(SnapDirSettings* savedSnap);
// The snap directions replaced by the projected axis directions of the current plane.
void SetPlaneSnapDirs();
// The 3D point on an edge (2D ends lifted onto the element's plane: z = a x + b y + c, plane null:
// z = c) under the cursor's view point; parallel views only; false when the edge is a point on screen.
bool EdgeToPoint3D(Coord a, Coord b, const double* plane, double baseZ, Coord viewPt, Coord3D* out);
// The point of the plane through a and b with the normal that lies under the view point (the eye
// ray through it meets the face's plane there); parallel views only. False when the edge is a point
// or the plane is seen edge-on.
bool EdgePlanePoint(Coord viewPt, Coord3D a, Coord3D b, Coord3D normal, Coord3D* out);

// View conversions.
Coord ProjectToView(Coord3D pt);
// A model point in eye coordinates of a camera view (unchanged in the other projections).
Coord3D ProjectModel(Coord3D pt);
void ViewToModel(double vx, double vy, double depth, Coord3D* out);
void CalcPlaneEq();
// u a1 + v a2 = r; both 0 when no pivot above 1e-12 allows it.
void Solve2x2(Coord a1, Coord a2, Coord r, double* u, double* v);
