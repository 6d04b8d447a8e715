// The 2D projection collector of runs that produce 2D output, the 2D twins of the body builder's
// reset and flush, and the part-output entries of the drawing conversion's 2D pass.
//
// The collector is a stack of at most two collections of transformed 3D points, each with a view
// kind: 12 front (x, z), 13 side (y, z), any other (the runs use 11) plan (x, y). Vertices are
// collected first and edges refer to them by index; each visible edge becomes one 2D line of the
// symbol being made (scripthost/part_receivers.h). A nested run keeps its own points on the second
// level. Every entry used while nothing is open answers -1111.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "platform/toolbox/types.h"
#include "script/body_build_state.h"

constexpr int16_t kViewPlan = 11;
constexpr int16_t kViewFront = 12;
constexpr int16_t kViewSide = 13;
// The body type that the 2D reset gives the builder record.
constexpr int16_t kBodyType2D = 30900;

// Opens the next level (-1111 above the second; the stack is then unchanged).
int16_t PushCollector2D(int16_t viewKind);
int16_t PopCollector2D();
int16_t SetCollectorKind(int16_t viewKind);
// The 2D point of (x, y, z) in the current level's view.
int16_t ProjectPoint2D(double x, double y, double z, double* u, double* v);
// The level index (-1 when nothing is open) and the current level's point count.
int16_t GetCollectorLevel();
int32_t CountCollected2D();

// The ResetBody3D and FlushBody3D slots of 2D runs: the builder record's ranges emptied, status 0,
// body type kBodyType2D, and the current collection emptied (-1111 when nothing is open or the
// handle cannot be resized). The flush resets and answers 0 whatever became of the reset.
int16_t ResetBody2D(BodyBuildState* st);
int16_t FlushBody2D(BodyBuildState* st, int32_t unused);

// The 2D twins of the body builder's message install and remove: 2D runs keep no messages.
using BuildTextProc2D = bool (*)(char* buf, int16_t listId, int16_t n);
using BuildMsgSinkProc2D = void (*)(const char* text);
int16_t SetBuildMsgProcs2D(BuildTextProc2D fetch, BuildMsgSinkProc2D sink);
int16_t ClearBuildMsgProcs2D();

// Vertex entry: the point transformed and appended with its value; its 0-based index in the
// collection goes to indexOut when given.
int16_t Collect2DVertex(int16_t value, const Transf* tr, double x, double y, double z, int32_t* indexOut);
// Edge entry: points by 0-based index. Status bit 1 (hidden) draws nothing; otherwise one line with
// pen value1, line type value2 and the first point's value. An index outside the collection: -1111.
int16_t Collect2DEdge(int16_t value1, int16_t value2, int32_t from, int32_t to, int32_t unused1, int32_t unused2,
                      int16_t status, int32_t unused3);
// Hotspot entry: the point transformed and projected; the hotspot gets pen value2 and value value1.
int16_t Collect2DHotspot(int16_t value1, int16_t value2, double x, double y, double z, const Transf* tr);

// Part-output entries: the receivers of the same names with their answers mapped (non-zero -> -1111).
int16_t OutputBegin();
int16_t OutputEnd();
int16_t OutputPartBegin();
// The name is copied into a 256-byte buffer (at most 255 characters) first.
int16_t OutputPartEnd(const char* name);
int16_t OutputDrawingInfo(const double* spacings, int32_t offsetA, int32_t offsetB);
int16_t OutputExtent(double x1, double y1, double x2, double y2);
int16_t OutputGroupBegin(const char* name, int32_t value1, int32_t value2);
int16_t OutputGroupEnd();
// Places the part of that name under the transformation, split into scales, an angle and the origin.
int16_t OutputPlacePart(int16_t pen1, int16_t pen2, const char* name, int32_t parCount, tb::Handle params,
                        const Transf* tr);
