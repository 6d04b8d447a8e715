// Named points of elements: the placement corners of library-part elements, the hotspots along a
// symbol's box, picture corners, the legs of an angle dimension, a section marker's depth line, the
// ends of a camera's symbol, the frames of a camera animation, and GetElemRefCoord, which resolves a
// selection or snapping entry to a plan point.
//
// Point lists in handles are 0-based arrays of Coord. Every chain of camera links is walked at most
// as many steps as the Camera table has records.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/geom_types.h"
#include "geom/transformations.h"
#include "platform/toolbox/types.h"

// Library-part elements. Kinds: 3 Symb, 4 Light, 5 VirtSy, 6 Room.
//
// The corners of a 2D box placed by a transformation: (xMin, yMin), (xMax, yMin), (xMax, yMax),
// (xMin, yMax) of the scaled box (x swapped when the transformation mirrors), turned and moved.
void TransfBoxCorners(const Box* box, const Transf* transf, Coord corners[4]);
// The placed corners of the part's 2D box (rec, or the table's record ind when rec is null); false,
// with all corners at the element's position, when there is no box or the kind is another.
bool CalcVisObjCorners(int32_t ind, const void* rec, int16_t kind, Coord corners[4]);
// CalcVisObjCorners of a live element on a layer that is not hidden; false otherwise.
bool GetVisObjCorners(int32_t ind, int16_t kind, Coord corners[4]);

// Box hotspots of library-part symbols. The handles hold count Coords in room for capacity; they
// grow by 30 entries when full.
void BoxCornersAndCenter(const Box* box, Coord out[5]);
void AddBoxEdgePoint(const Coord* pt, const Box* box, int32_t* count, int32_t* capacity,
                     tb::Handle handle);
void AddMissingBoxCorners(const Box* box, int32_t* count, int32_t* capacity, tb::Handle handle);
// Orders the points along the box's boundary (bottom, right, top, left), keeps the two ends of each
// edge, then appends a small frame when at most two boundary points remain, and the midpoints of the
// edges with two points and the box centre. True when more than two boundary points remain; false
// with the list unchanged when the handle cannot grow.
bool OrderBoxHotspots(const Box* box, int32_t* count, int32_t* boundaryOut, int32_t* capacity,
                      tb::Handle handle, bool addCorners);
void SmallPointFrame(int32_t n, const Coord* points, Coord out[4]);

// Pictures, angle dimensions and section markers.
Coord CalcPictObjCorner(const PictObj* pictObj, int16_t corner, Coord* out);
Coord GetPictObjCorner(int32_t pictObjInd, int16_t corner, Coord* out);
void GetPictObjCorners(const PictObj* pictObj, Coord corners[4]);
void GetAngDimLegs(const AngDim* angDim, Coord* leg1Out, Coord* leg2Out);
void CalcCutPlaneDepthLine(const CutPlane* cutPlane, Coord* beg, Coord* end);
void NormCutPlaneDepth(CutPlane* cutPlane);

// Cameras and animation frames.
Coord CalcCamDirCoord(Coord* out, const Camera* camera);
Coord CalcCamAngleCoord(Coord* out, const Camera* camera);
void CalcCamLineEnds(const Camera* camera, Coord* beg, Coord* end, bool full);
// The view values a camera gives its view: the sun's azimuth (the record's angle, which the plan
// draws as the camera's sun handle) and altitude, the view cone (the view angle the plan draws the
// camera's cone with) and the roll angle, all in degrees. A value that is not finite reads as 0.
struct CameraViewValues {
  double sunAzimuth, sunAltitude, viewCone, rollAngle;
};
CameraViewValues ReadCameraViewValues(const Camera* camera);
int32_t CountCamChain(int32_t camInd);
// The number of cameras reached from the current camera set's first camera along the next links; 0
// without a current set.
int32_t CountSetChainCameras();
int32_t GetNthCamInSet(int32_t n);
bool IsCamInRange(int32_t camInd);
int32_t GetCamOfFrame(int32_t frameNo);
int32_t SumCamExtraFrames(int32_t n);
int32_t GetSetLastCamLink();
void GetAnimFrameRange(int32_t* firstOut, int32_t* lastOut, int32_t* totalOut, int32_t* setFirstOut,
                       int32_t* setLastOut, int32_t* lastCamOut);

// The animation settings that the camera and movie code keep, read here.
struct CamAnimSettings {
  uint8_t pathClosed;      // the path returns from the last camera to the first
  int16_t inBetween;       // frames from one camera to the next
  uint8_t rangeOnly;       // only the cameras between the set's limits count
  uint8_t camLinePercent;  // share of the camera line drawn when not full
  tb::Handle pathFrames;   // the computed path, 80 bytes a frame (not owned here)
};
CamAnimSettings& CamAnim();
void ResetCamAnim();

// The plan's current camera set (of the floor plan's story record); 0 none.
int32_t GetCurCamSet();

// The plan point of a selection or snapping entry, by its kind (part is the point's number); out is
// left unchanged for kinds without reference points. Sets SnapRefResolved after each resolved kind.
void GetElemRefCoord(Coord* out, const SelItem* item);
