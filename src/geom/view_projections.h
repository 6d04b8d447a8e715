// View projections: the current projection through which the 3D views, sections, rendering and the
// add-on 3D interface project model points, the clip planes of a view, and a few transformation
// utilities that sit with the projection code.
//
// A projection is a camera (perspective 10, parallel 20, cylindrical panorama 21) or a standard view
// (plan, elevations, axonometric views: kinds 0 to 9 and 11 to 15) given by a 3 x 3 matrix whose first
// two rows reach the screen. Camera coordinates: x' = d . right, y' = d . up, z' = -(d . view
// direction) with d the point less the reference point; the eye lies at the projection distance
// along the view direction from the reference point.
//
// Angles of the view settings are degrees; arc angles radians. Points passed by address are changed
// in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M/store/cut_records.h"
#include "geom/geom_types.h"
#include "geom/transformations.h"

using m3d::CutRec;

// Projection kinds.
constexpr int16_t kProjPersp = 10;
constexpr int16_t kProjParallel = 20;
constexpr int16_t kProjPano = 21;
constexpr int16_t kProjNoMatrix = 19;

// The camera part of a projection: reference point and the screen axes in model space.
struct CamFrame {
  Coord3D refPt;
  Coord3D right;
  Coord3D up;
};

// The lens part: unit view direction, view length, projection distance, cone angle (degrees) and the
// tangent of half the cone angle.
struct CamLens {
  Coord3D viewDir;
  double viewLen;
  double projDist;
  double coneAng;
  double tangent;
  int32_t reserved[4];
};

struct ViewProj {
  int16_t kind;
  int16_t reserved1;
  int32_t reserved2;
  union {
    double matrix[9];  // standard views: the projection matrix by rows
    CamFrame cam;
  } b1;
  union {
    double inverse[9];  // standard views: its inverse
    CamLens lens;
  } b2;
};

static_assert(sizeof(CamFrame) == 72 && sizeof(CamLens) == 72);
static_assert(sizeof(ViewProj) == 152);
static_assert(offsetof(ViewProj, b1) == 8 && offsetof(ViewProj, b2) == 80);

// The camera view record of the add-on services and the renderer (240 bytes): the projection, then
// what the record builders write behind it.
struct CameraViewRec {
  ViewProj proj;
  int16_t value;        // the drawing method
  int16_t flag;         // the view flag word
  float sunDir[3];      // light direction: cos s1 cos s2, sin s1 cos s2, sin s2
  float sunAng1;        // light azimuth, degrees
  float sunAng2;        // light altitude, degrees
  double boxMin[3];     // model extent (camera views: -1e10 each)
  double boxMax[3];     // (camera views: 1e10 each)
  double scale;         // 1.0 for camera views
  int16_t width;        // image width
  int16_t height;       // image height
  uint8_t reserved[4];
};
static_assert(sizeof(CameraViewRec) == 240);
static_assert(offsetof(CameraViewRec, value) == 152 && offsetof(CameraViewRec, flag) == 154 &&
              offsetof(CameraViewRec, sunDir) == 156 && offsetof(CameraViewRec, sunAng1) == 168 &&
              offsetof(CameraViewRec, sunAng2) == 172 && offsetof(CameraViewRec, boxMin) == 176 &&
              offsetof(CameraViewRec, boxMax) == 200 && offsetof(CameraViewRec, scale) == 224 &&
              offsetof(CameraViewRec, width) == 232 && offsetof(CameraViewRec, height) == 234 &&
              offsetof(CameraViewRec, reserved) == 236);

// What the projection code reads and writes of the current 3D view state: its projection, the
// angle (degrees) from which parallel projections are built, and the background's two colours (sky
// and ground, RGB). Filled by the 3D environment when it starts (M/store/env_record.h); without it a
// projection of the module's own stands in, with equal colours.
struct ViewStateRefs {
  ViewProj* (*proj)();
  void (*setViewAngle)(float degrees);
  void (*backgroundColors)(uint16_t sky[3], uint16_t ground[3]);
};
void SetViewStateRefs(const ViewStateRefs* refs);  // nil: the module's own

// The current projection (by default the one held by the 3D view state).
ViewProj* CurViewProj();
void SetCurViewProjPtr(ViewProj* proj);  // nil: back to the view state's

// The projection kind of a standard view number 0 to 15 (19 for any other number).
int16_t GetProjKind(int16_t viewNum);

// Projection of points through the current projection.
int16_t ProjCoord3D(double* x, double* y, double* z);  // 0 for cameras; else the kind, point unchanged
bool ProjCoord3DVis(double* x, double* y, double* z);
bool ProjVis3D(double* x, double* y, double* z);
void ProjVect3D(double* x, double* y, double* z);
void UnprojCoord3D(double* x, double* y, double* z);
void CamToModel3D(double* x, double* y, double* z);
void UnprojByView(double* x, double* y, double* z);
void UnprojVect3D(double* x, double* y, double* z);

// Projection through a given camera record.
void ProjByView(const ViewProj* rec, double* x, double* y, double* z);
void CamToModelByView(const ViewProj* rec, double* x, double* y, double* z);
bool PerspDivide(const ViewProj* rec, double* x, double* y, double* z);
void UnPerspDivide(const ViewProj* rec, double* x, double* y, double* z);
bool PanoProject(const ViewProj* rec, double* x, double* y, double* z);
void PanoUnproject(const ViewProj* rec, double* x, double* y, double* z);
// Moves the end onto the plane z = -(distance + 0.2) along the segment toward the other end.
void NearClipSeg(double* ex, double* ey, double* ez, double ox, double oy, double oz);

// One axis of a standard view in the plan of the screen: its length and angle in degrees.
struct ViewAxis {
  double length;
  double angle;
};

// Setting the projection.
void CalcViewVectors(int16_t kind, Coord3D* refPt, const Coord3D* eye, const Coord3D* target, float roll,
                     float azimuth, Coord3D* view, Coord3D* up);
void SetViewProj(int16_t kind, const Coord3D* eye, float azimuth, const Coord3D* target, float roll,
                 double coneAng, const ViewAxis axes[3]);
bool MakeCameraProj(const Coord3D* refPt, Coord3D* view, Coord3D* up, double tangent, ViewProj* out);
void SetCameraProjDir(const Coord3D* point, const Coord3D* view, double tangent);
int16_t SetPanoProj();
// The size of a full-turn panorama picture of height about height pixels, for a panorama view of
// tangent v (the tangent of half its vertical view angle): the turn's length *length is 4 x a quarter
// that is a whole multiple of unit (at least one unit), *panoHeight = (trunc(v x length / pi) + 2)
// with its two low bits cleared. A unit below 1 counts as 1; v must be above 0 (else both are 0).
void PanoramaViewSize(int32_t height, int32_t unit, double v, int32_t* length, int32_t* panoHeight);
void MakeCameraProjRec(int16_t viewNum, int16_t value, const Coord3D* eye, const Coord3D* target, float roll,
                       float azimuth, float coneAng, double sunAng1, double sunAng2, bool flag,
                       CameraViewRec* rec);
void MakeAxonProjRec(int16_t viewNum, CameraViewRec* rec, const ViewAxis axes[3], double sunAng1,
                     double sunAng2);
void StdViewMatrix(int16_t kind, double* matrix, double angle, double* inverse);
void SetStdViewMatrix(int16_t kind, ViewProj* rec, double angle);
void SetProjMatrix(int16_t kind, const double* matrix, ViewProj* rec);
void SetProjIfCamera(int16_t kind, const ViewProj* src, ViewProj* dst);
void SetDirProj(const Coord3D* direction);
void SetElevProj(float angle);
void CopyProjRec(const ViewProj* src, ViewProj* dst);
void SetCurProjRec(const ViewProj* rec, ViewProj* dst);

// Queries of the current projection.
int16_t ViewFacing();
bool ViewFromAbove();
void ViewDirOfProj(Coord3D* dir);
// Degrees. For a vertical view direction the roll is taken from the up vector's plan direction (the
// azimuth being 0 there), as CalcViewVectors builds it.
void ViewAnglesOfProj(double* azimuth, double* elevation, double* roll);
void CalcViewFrameSize(const ViewProj* rec, double width, double height, double* halfWidth, double* halfHeight);
void CalcPanoFrameSize(const ViewProj* rec, double width, double height, double* halfWidth, double* halfHeight);
void PanoImageSize(int16_t imageSize, int16_t steps, double tangent, int16_t* size, int16_t* fullWidth);
bool StdViewAngles(int16_t kind, double angle, ViewAxis axes[3]);
bool GetStdViewAngles(int16_t viewNum, double angle, ViewAxis axes[3]);
int16_t FindStdView(double angle, const ViewAxis axes[3]);  // 1 to 13, or 0 when none matches
// frame: x0, y0, x1, y1. above and below receive closed polygons (at most 6 points each).
void SplitFrameAtHorizon(const double* frame, int16_t* nAbove, int16_t* nBelow, Coord* above, Coord* below,
                         double* rightZ, double* upZ, double* heightTerm);
// The image of the plan origin and of the two plan unit axes (as vectors) under the global
// transformation.
void ProjAxes(Coord3D* origin, Coord3D* xAxis, Coord3D* yAxis);

// Clip planes of the current projection into cutting records numbered from 0. frame: x0, y0, x1, y1
// in screen units.
void NormPlanes(CutRec* recs, int16_t count);
void ViewClipPlanes(const double* frame, int16_t* count, int16_t* flag, CutRec* recs);
void PerspClipPlanes(const double* frame, int16_t* count, int16_t* flag, CutRec* recs);
void ParClipPlanes(const double* frame, int16_t* count, int16_t* flag, CutRec* recs);
void PanoClipRec(int16_t* count, int16_t* flag, CutRec* recs);
void PanoClipPlanes(int16_t* count, int16_t* flag, CutRec* recs);
void DepthClipPlanes(int16_t* count, int16_t* count2, float scale, float nearDepth, float farDepth,
                     float depthOffset, CutRec* recs);
void SectionClipPlanes(const Coord3D* dir, const Coord3D* point, float a, float b, float c, int16_t* count,
                       int16_t* count2, CutRec* recs);
void BoxClipPlanes(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                   int16_t* count, CutRec* recs);
void LightClipPlanes(const Coord3D* dir, const Coord3D* origin, double tangent, int16_t lightKind,
                     float farDist, float nearDist, float radius, int16_t* count, CutRec* recs);

// Transformations.
void BuildTransf(Transf* tr, int32_t n, const int32_t* kinds, const double* values);
int16_t InvertTransf(const Transf* tr, Transf* out);  // 0, or 1 when the 3 x 3 part is singular
void RotVect90(double* x, double* y);
// Turns an arc (or a spiral piece, the radius growing linearly) into n + 1 transformed points; n is
// the resolution for a full circle on entry and the number of segments on return.
void ArcToTransfPoints(int32_t* n, const Transf* tr, double cx, double cy, double startRadius, double endRadius,
                       double startAng, double endAng, Coord* out);
