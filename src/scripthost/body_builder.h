// The body builder of 3D runs: groups the items that commands pour into the model into bodies, decides
// when the body under construction is closed and stored, completes what the script left out, has
// script-made bodies checked and discards a body whose construction failed.
//
// Every entry returns 0 (or a positive value) on success and -1111 on failure.
#pragma once

#include <cstdint>

#include "script/body_build_state.h"
#include "scripthost/body_check.h"
#include "script/host_env.h"

int16_t BeginBody3D(BodyBuildState* st);
int16_t EndBody3D(BodyBuildState* st);
int16_t ResetBody3D(BodyBuildState* st);
// Closes and stores the body when the flush rules say so. kFlushBreak when a user break polled
// during the flush ended it (the body is dropped); -1111 on failure.
constexpr int16_t kFlushBreak = -2;
int16_t FlushBody3D(BodyBuildState* st, int32_t unused);
int16_t MarkBodyBase(BodyBuildState* st);
// The host's check of a script's cutting prism (CUTPOLY): 0 when it may be used, else the check's
// problem code (1 to 7) in *problem and a non-zero result.
int16_t CheckCutPolygon(int32_t n, const Coord3D* points, double a, double b, double c, double d,
                        const Coord3D* direction, int16_t* problem);
int16_t MakeVoca(int32_t a, int32_t b, int32_t c, int16_t d, int16_t e, int16_t f, int16_t g);

// The index bases that MarkBodyBase sets: script item numbers count from them.
struct BodyIndexBases {
  int32_t vert, vect, edge, pgon;
};
BodyIndexBases GetBodyIndexBases();

// The text fetch procedure and the sink through which the check's messages reach the user.
using BuildMsgSinkProc = void (*)(const char* text);
void SetBuildMsgProcs(BuildTextProc fetch, BuildMsgSinkProc sink);
void ClearBuildMsgProcs();

// Pen rule of the generators: the first pen becomes the body's, a different one marks many pens.
void ApplyPenRule(BodyBuildState* st, int16_t pen);
// Material rule, only for surface and solid models.
void ApplyMaterialRule(BodyBuildState* st, int16_t material);

// Fills the body-building, primitive item and basic generator slots of a 3D run's callback block.
void FillBody3DSlots(HostCallbacks* slots);
