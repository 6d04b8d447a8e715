// Cutting planes of a script run: CUTPLANE, CUTPOLY and CUTSHAPE push a cutting record onto the list of
// the body builder state (`cutPlanes`), CUTEND pops the newest, and the host's body flush cuts every
// body it stores with all records of the list.
//
// A record is built in model coordinates: the run transformation is applied to the plane, the
// polygon and its direction before the model's record constructors see them. The list holds the
// model's `CutRec`s themselves, so that the flush hands them to the cutting code as one array.
#pragma once

#include <cstdint>

#include "M/store/cut_records.h"
#include "geom/geom_types.h"
#include "script/body_build_state.h"

// Element size of the list.
constexpr int32_t kCutRecordSize = static_cast<int32_t>(sizeof(m3d::CutRec));

// Sets up an empty list (grow step 10): 0, or -1111 without memory.
int16_t InitCutPlaneList(BodyBuildState* st);
// The records of the list, oldest first (count in st->cutPlanes.count); nil for an empty list.
m3d::CutRec* CutPlaneRecs(BodyBuildState* st);
// Frees every record's arrays and the list; nothing for a list never set up or freed already.
void FreeCutPlaneList(BodyBuildState* st);

// A half-space record a x + b y + c z > d (model coordinates) with the pen and the material of its cut
// faces, appended to the list of st (set up when it has none) without closing any body: 0, or -1111
// when the list cannot grow. PopCutRec frees the newest record (nothing for an empty list).
int16_t PushPlaneCutRec(BodyBuildState* st, int16_t pen, int16_t material, double a, double b, double c, double d);
void PopCutRec(BodyBuildState* st);

// The host side of the script's cut commands: the cut of CUTPLANE (n 0, no points, no direction,
// s 0), CUTPOLY (n points and a direction, the plane (0, 0, 1, 0)) and CUTSHAPE (s the command's
// number): the plane a x + b y + c z + d = 0 in script coordinates, the removed side where it is
// positive. The points may be rewritten (checked, reversed, transformed). 0, or -1 on failure (a
// record was pushed all the same once step 2 was reached: it cuts nothing, so that the script's
// CUTEND still pairs with it).
int16_t AddScriptCut(int32_t n, Coord3D* points, double a, double b, double c, double d, const Coord3D* direction,
                     double s);
// The script commands' entry: AddScriptCut.
int16_t CmdCutPlane(int32_t n, Coord3D* points, double a, double b, double c, double d, const Coord3D* direction,
                    double s);
// Pushes a record that cuts nothing (a refused CUTPOLY). 0, or -1 when the body flush or memory fails.
int16_t PushInertCut();
// Pops the newest record after closing the bodies built under it; nothing for an empty list. 0 or -1.
int16_t CmdCutEnd();
