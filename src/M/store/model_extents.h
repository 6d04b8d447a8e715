// Boxes and extents of the current 3D model, and the fitting of a view exchange record's frame and
// scale to an extent and an image size. Boxes are six doubles: minimum x, y, z, then maximum x, y, z.
#pragma once

#include <cstdint>

#include "M/store/view3d_access.h"

// The processing box of the current model, grown body by body during a rebuild.
void GetModelProcBox(double box[6]);
void SetModelProcBox(const double box[6]);

// The union of the view boxes (uBody) of bodies first to the last, leaving out deleted bodies, bodies
// without view data, type 30800, and types 30500 and 30600 unless asked for. A flat result is widened:
// an empty x range by 1e-5 of the y range (and y by x's), both empty by 1 on each side. False (the box
// untouched) when no body counts.
bool GetBodiesBox(double box[6], bool withShadows, bool withShadowLines, int32_t first);
// The model limits from the processed bodies (shadow-line bodies while the view shows shadows):
// (0, 0, 0)-(1, 1, 1) when no body counts. At the end of a processing pass.
void LimitsFromBodies();
// The same without shadow-line bodies: after a stored model was read.
void LimitsFromAllBodies();
// The processing box takes the body's view box widened by 0.001 (replace), or grows to it; the body's
// view record is then reset (no view data).
void AddBodyProcBox(int32_t body, int32_t last, bool replace);

// The rectangle (minimum x, minimum y, maximum x, maximum y) of the model extent's eight corners in
// the current projection; (-1, -1, 1, 1) for kinds 10 and 21.
void GetProjModelRect(double rect[4]);
// The box of the vertices of the primary bodies (not deleted, not of type 30500 or 30800) taken
// through projection proj of kind. False when no vertex counted.
bool GetProjExtent(int16_t kind, const ProjRec* proj, double box[6]);
// The box of the model's vertices turned so that direction (x, y, z) is the viewing axis, measured
// from the model extent's minimum corner. False (the box zeroed) for an invalid model or no vertex.
bool GetTurnedExtent(double box[6], double x, double y, double z);
// Fits the record's frame to the model seen through its own projection and image size; -1111 without
// bodies or vertices, or for an image of 4 pixels or less.
int16_t FitViewRec(View3DRec* rec);
// Fits the record to the model with the current view state's projection and image size; -1111
// without bodies, for an unusable image or projection.
int16_t FitViewRecToModel(View3DRec* rec);
// The record's model extent, scale, flag bit 0x4000, width and height for box seen through proj of
// kind in an image of width x height; 0, or -1111 (the record unchanged) for an image of 4 pixels or
// less, a kind-10 projection of second distance 0, or a box with no extent.
int16_t FitViewFrame(View3DRec* rec, const double box[6], const ProjRec* proj, int16_t kind, int16_t width,
                     int16_t height);
// The box of the light cone with its apex at position along the unit axis, between the near distance
// (radius nearRadius) and the far one (radius grown by the tangent), each circle taken as the
// enclosing 16-gon; 0.
int16_t GetLightConeBox(const Coord3D* position, const Coord3D* axis, double tangent, double nearDist,
                        double farDist, double nearRadius, double* xMin, double* xMax, double* yMin, double* yMax,
                        double* zMin, double* zMax);
