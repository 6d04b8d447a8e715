// The 2D drawing callbacks of symbol runs: HOTSPOT2, LINE2, RECT2, ARC2, CIRCLE2, SPLINE2 and SPLINE2A,
// POLY2, POLY2_ and POLY2_A, TEXT2, FRAGMENT2 and PICTURE2 end here. Each applies the run's current
// transformation and hands 2D records to the symbol receivers (scripthost/part_receivers.h).
//
// Points are transformed in plan (z = 0). Circles, arcs, texts and pictures split the transformation
// into its x and y scales (geom/transformations.h DecompTransf3D); a transformation that cannot be
// split (a plan part without area, or one that tilts the plane) skips them without drawing. Every
// callback answers 0, or -1111 when a receiver fails or an argument array is unusable.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/host_env.h"
#include "script/body_build_state.h"

// Two points closer than this (sum of the coordinate differences) are the same point.
constexpr double kSame2DEps = 0.00001;
// Segment counts of arcs made into chords stay within this.
constexpr int16_t kMaxChordSegments = 3600;
// Texts longer than this are cut.
constexpr int32_t kMaxText2D = 255;

int16_t DrawHotspot2(int16_t mode, int16_t pen, double x, double y, const Transf* tr, BodyBuildState* st);
int16_t DrawLine2(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2,
                  const Transf* tr, BodyBuildState* st);
// The four corners transformed; a rectangle that lies flat after the transformation (no height or no
// width) is one line.
int16_t DrawRect2(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2,
                  const Transf* tr, BodyBuildState* st);
// Arcs and circles about the transformation's origin. Under unequal x and y scales they become the
// given number of chords; otherwise one arc or circle of the scaled radius, an arc under a mirroring
// transformation with start and end exchanged.
int16_t DrawArc2(int16_t mode, int16_t pen, int16_t lineType, int16_t fill, double r, double start, double end,
                 int16_t segments, const Transf* tr, BodyBuildState* st);
int16_t DrawCircle2(int16_t mode, int16_t pen, int16_t lineType, int16_t fill, double r, int16_t segments,
                    const Transf* tr, BodyBuildState* st);
// Points with direction angles in degrees; with handle lengths (SPLINE2A) stored as given and not
// transformed, without them (SPLINE2) handles of half the distances to the neighbours, transformed.
// A spline ending on its first point is closed and loses that last point. Fewer than 2 points: -1111.
int16_t DrawSpline2(int16_t mode, int16_t pen, int16_t lineType, int32_t n, double* x, double* y, double* angles,
                    int16_t flag, double* lengths1, double* lengths2, const Transf* tr, BodyBuildState* st);
// The polygon core. fillFlags: 1 frame, 2 fill, 4 close. A negative status ends a contour at its point;
// a frame segment is drawn from a point whose status has bit 0 (all of them without statuses), as an
// arc when the point's arc angle (radians, counterclockwise positive) is not 0.
int16_t DrawPoly2(int16_t mode, int16_t pen, int16_t lineType, int16_t fill, int16_t fillFlags, int16_t fillPen,
                  int32_t n, double* x, double* y, double* arcs, int16_t* status, const Transf* tr,
                  BodyBuildState* st);
// A text in the current text style; under a mirroring transformation its anchor is mirrored (1<->3,
// 4<->6, 7<->9).
int16_t DrawText2(int16_t mode, int16_t pen, int16_t style, const char* text, double x, double y, double width,
                  int16_t code, const Transf* tr, BodyBuildState* st);
int16_t DrawFragment2(int16_t flag, int16_t fragment, int16_t pen, int16_t lineType, int16_t fill, const Transf* tr);
// The MakePicture slot of 2D runs: the picture's frame from the transformed origin, width and height
// scaled by the transformation's scales.
int16_t MakePicture2D(int16_t mode, int16_t pen, int16_t material, const QZLSource* source, int16_t index,
                      double width, double height, int16_t mask, const Transf* tr, BodyBuildState* st);

// The anchor code seen in a mirror.
int16_t MirrorAnchor(int16_t anchor);

// Fills the 2D drawing slots of a symbol run.
void Fill2DSymbolSlots(HostCallbacks* slots);
