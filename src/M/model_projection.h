// The model projection pass: the current model clipped to the view frame (perspective and panorama
// views), every body's vertices carried through the current projection into uVert, and the view
// records of its polygons, edges and box filled (view_data.h), so that the hidden-line, shaded and
// rendering passes can draw it. The pass resumes at the first body of the current generation step
// while its earlier results are current, and starts over otherwise.
//
// Results: 0, -1111 on a failure (reported through the store's error list: item 10 with 12 frame
// clipping, 22 preparing the view arrays, 32 room for a body range, 42, 52, 62 a vertex, edge or
// polygon index that does not follow on), -2222 when the user stopped it. Both leave the processing
// state reset (status slot 3 absent, the model flagged as not projected, the next pass from body 1).
#pragma once

#include <cstdint>

// The whole pass for the 3D view: light marks of the sun, the frame clipping, the bodies, then the
// model limits and the view lights. The image is the render settings' picture with useEnvImageSize,
// else the 3D view's image.
int16_t ProjectModel3D(bool fitView, uint8_t fitArg, bool useEnvImageSize);
// The pass of the renderer: only for a panorama view (0 otherwise); frameKind chooses the frame's
// planes (the whole cylinder or its image rectangle).
int16_t ProjectModelForRender(bool frameKind);
// Cuts the model into the secondary arrays by the view frame's planes for an image of width x height
// (perspective and panorama views); other views use the primary arrays (slot 4 cleared). 0 or -1111.
int16_t ClipModelToView(int16_t width, int16_t height);
// While the view works on a copy cut by its frame: the bodies from first on cut into it (bodies added
// by a generation step). 0 or -1111.
int16_t CutBodiesToView(int32_t first);
// The body loop from the first body of the step (or body 1); with all false the bodies after the body
// mark get no view data. 0, -1111 or -2222.
int16_t ProjectBodies(bool all, bool fresh);
// Room for bodies from..to behind the view arrays, and each projected. 0 or -1111.
int16_t ProjectBodyRange(int32_t from, int32_t to);
// One body of the current arrays; fresh empties its hidden-line ranges. 0 or -1111.
int16_t ProjectBody(int32_t body, bool fresh);
// Keeps the view arrays' counts as they are when the first body past the body mark is projected.
void MarkProjCounts();
// The counts MarkProjCounts kept: uPgon, uEdge, uVert.
void GetProjCounts(int32_t* pgons, int32_t* edges, int32_t* verts);
// Projects the model proper (bodies past the body mark get no view data) and draws it with the view's
// hidden-line or shaded method (through the 3D views' drawing driver); timed writes the pass's report
// line and time. The driver's result, or -1111 / -2222 with the processing state reset.
int16_t ProjectAndDrawModel(uint8_t flag, bool timed);
// Saves the view state's projection, method, flag word and view-transform depth with the model's slot
// words, and sets the plain projection method; restores them (the slots of the light passes keep
// their current words).
void SaveViewState(bool save);

// The model processing of the 3D views: the projection pass, then, while the view's seam switch
// (kViewGenStep) is on, the intersection lines brought up to date and projected behind the model.
int16_t ProcessModel3D(bool fitView, bool fitArg);
// The processing of a 3D window drawn as plain wireframe (method 4): the same pass, with the
// editor's 3D option as the fitting argument.
int16_t ProcessModel3DAlt(bool fitView, bool option);
