// Snapping in the perspective 3D window: with the 3D input option on, the cursor search picks a point
// or an edge that the window's reference-point picking registered in its snap grid, and returns
// besides the view coordinate the 3D model point of the hit (x and y in the plan, z the elevation).
// In this window a model coordinate is a point of the view's picture plane, not of the plan.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "tools/cursor_snap.h"

// The value that stands for no 3D point.
constexpr double kNo3DPoint = 1e25;

// Set when the last 3D-window search delivered a 3D point.
uint8_t& Snap3DValid();

// What the 3D window's reference-point picking offers the search: its 3D input plane (whether it is
// active, whether a 3D point lies in it, the plane's point under a view coordinate), recording the
// current 3D input point, the 3D reference point, and the projection of a 3D point into the view.
// Defaults: no plane, the reference point at the origin, the projection of the current 3D view.
struct RefPick3DHooks {
  bool (*planeActive)() = nullptr;
  bool (*inPlane)(const Coord3D& p) = nullptr;
  Coord3D (*planePoint)(Coord view) = nullptr;
  void (*recordInputPoint)(const Coord3D& p) = nullptr;
  Coord3D (*refPoint)() = nullptr;
  Coord (*project)(const Coord3D& p) = nullptr;
};
RefPick3DHooks& RefPick3D();
void ResetRefPick3D();

// The 3D point of a point hit by its kind and sub-index; false for kinds that have none.
bool Snap3DPointOf(const SnapRef& hit, Coord3D* out);

// The search of the 3D window: SearchPlanSnap's arguments and the 3D point. pt is never moved.
SnapResult SearchSnap3D(int16_t row, int16_t col, tb::Point* pt, Coord* coord, const TypeSet* kinds, SnapRef* hit,
                        bool preferSel, bool editableOnly, Coord3D* point3D);
