// The move, rotate, mirror and elevate commands (with their copying and multiplying forms) and the
// resize command given in the 3D window. The reference point is picked on an element hotspot or on
// the face of a body under the cursor, the parameters are given on the 3D input plane
// (edit/3d/input_plane.h), the selected construction elements are listed (edit/3d/edit_3d_lists.h)
// and their outline follows the cursor, and the work is done in the floor plan, whose database holds
// the elements: RepeatXformInPlan for the transforms, Resize3DInPlan for the resize. The new records
// are then selected in place of the old ones and the 3D window is rebuilt.
//
// In the 3D window a model coordinate of the point input is a point of the view's picture plane, so
// the plan point of every 3D input here is the x and y of its 3D point.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "edit/edit_xform.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The frame of a wall in 3D: curved when |arc angle| > 0.0001; the horizontal unit direction from
// its begin node to its end node; for a curved wall the centre of its arc at its bottom elevation
// (story level + bottom offset).
struct WallFrame3D {
  uint8_t curved = 0;
  Coord3D axisDir{};
  Coord3D arcCentre{};
};

// The reference of a 3D command: the element item the cursor snapped to (kind 0 for none), its plan
// point and its 3D point.
struct Xform3DRef {
  SelItem item{};
  Coord plan{};
  Coord3D pt3D{};
};

// False (frame cleared) when the wall is outside its table or deleted.
bool GetWallFrame3D(int32_t wall, WallFrame3D* frame);
// The opening's wall lies parallel to the frame: both straight with their directions within
// 0.9999 of each other (either sense), or both curved about centres no more than 0.0001 apart.
bool IsOpeningWallParallel(const WallFrame3D& frame, int32_t wall);
// The selected flags for the operation: openings within one wall (op 3) keep only the selected doors
// and windows that may be edited and whose wall is parallel to the wall's (wall > 0; with no wall
// they stay as they are), every other type cleared; other operations take the openings of the
// selected walls in place of the selected openings.
void PrepXform3DSelFlags(int16_t op, int32_t wall);
// The point where the eye ray through the view point meets the plane of polygon pgon of body body
// (both model indexes): the plane is that of the polygon's normal through the first of its edges
// that gives an answer. False when no edge does, or the body or polygon is not in the model.
bool FacePointUnderCursor(Coord viewPt, int32_t body, int32_t pgon, Coord3D* out);
// The reference point: not needed when only openings are rotated; the tracked cursor for a drag
// (useStoredPt); otherwise asked, then an element hotspot under it or the face of the body under
// it. False (with a beep when nothing is under the point) when there is none.
bool InputXform3DRefPt(bool useStoredPt, Xform3DRef* ref);
// The parameters of the current edit transformation's kind, given on an input plane through the
// reference; false when cancelled or when no input plane can be used (beep).
bool InputXform3DParams(const Xform3DRef& ref, int16_t op, int32_t wall);

// The start of a 3D command: the input state pushed, the transform tool set, the construction
// selected flags made from the selection, the reference and operation found, the flags prepared,
// the elements listed with their outline, and the parameters asked. op 0 when the command ends
// without change; the list and the flags stay for the caller and EndXform3DCmd.
void BeginXform3DCmd(bool useStoredPt, int32_t* wall, int16_t* op, int32_t* count, tb::Handle* list);
// The end: the list disposed (count 0), the flags freed, the tool code and the input state restored,
// the edit transformation's kind cleared.
void EndXform3DCmd(int32_t* count, tb::Handle* list);

// The commands. withElev is not used: the vertical part comes from the 3D input.
void DoXform3DCmd(XformKind kind, int32_t count, bool inPlace, bool withElev, bool useStoredPt);
void DoResize3D(bool useStoredPt);

// True when 3D editing is on and the 3D window is in front: the transform, resize and settings
// commands then hand over to the 3D variants.
bool Edit3DInFront();
