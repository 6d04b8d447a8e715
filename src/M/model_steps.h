// The progress steps of the long 3D operations, counted in advance from the current view state, the
// rendering settings and the model's pass states (no pass runs), and the services with which the
// conversion of plan elements starts a generation of model bodies and compares the model's stored
// description.
#pragma once

#include <cstdint>

// The steps of a 3D rebuild of the current view: a cut model (view flag 0x400) adds one and counts
// the sun shadows as a full pass, shown sun shadows (0x80) their pass, the generation step (0x20)
// one, then the view passes of the drawing method and two more.
int16_t CountBuildSteps3D(bool flag);
// The steps of one frame of a fly-through or a frame series: a photo-rendered frame (7, and the
// shadow passes of the sun and of the lamps with two more when there are any) or a drawn one.
int16_t CountRenderSteps3D(bool render);
// The steps the next update of the 3D window will take with the model as it is; text receives the
// progress title (52 shadows, the passes' own, else 71). The pass requests stay as the plan of the
// drawing method set them; the status of slots 7 to 11 is given back as it was.
int16_t CountUpdateSteps3D(int16_t* text);

// With clearState status slot 5 becomes 0; with request its request becomes 2.
void SetModelPassReq(bool clearState, bool request);
// At the start of a generation of bodies from plan elements: the model's info field takes length
// bytes of info (at most 200), a new change stamp, firstBody as the first body of the step, the
// processing state reset (slot 3: 0 for a whole build, else a complete state becomes due) and
// requested, slot 1 complete, and the intersection lines of an earlier pass removed.
void BeginModelGen(const void* info, int32_t length, int32_t firstBody);
void SetGenBodyStart(int32_t first);
// The model's info field into dst (*length in: the room, out: the bytes, at most 200) and its change
// stamp.
void GetModelInfo(void* dst, int32_t* length, int32_t* stamp);
// The element sizes of Body, Bext, Vert, Vect, Edge, Pedg, Pgon and LGHT.
void GetModelRecSizes(int32_t* body, int32_t* bext, int32_t* vert, int32_t* vect, int32_t* edge, int32_t* pedg,
                      int32_t* pgon, int32_t* lght);
