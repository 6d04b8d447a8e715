// Thin entries through which other subsystems reach the 3D model, the 3D view mapping and the stored
// code and pictures of library parts without knowing their owners.
//
// The 3D views lie above the script host: the image rectangle, the projection and the output image
// size are reached through View3DFacadeHooks, filled at start-up (views3d/view3d_facades.h). The view
// mapping entries are those of the current 3D environment entry's view-transform stack, the one the
// 3D window's views push and pop (view_transform_stack.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

struct View3DFacadeHooks {
  // The 3D image rectangle from its two corners, and its size in pixels.
  void (*setImageRect)(tb::Point topLeft, tb::Point botRight);
  void (*getImageSize)(int16_t* width, int16_t* height);
  // The image size of an output (plotting and printing) of the current view.
  void (*setOutputImageSize)(int16_t width, int16_t height);
  // Sets and applies the projection of kind from its eleven values.
  void (*setProjection)(int16_t kind, const double values[11]);
  // The report detail setting of the current 3D environment (the detail report is given above 3).
  int16_t (*reportDetail)();
};
void SetView3DFacadeHooks(const View3DFacadeHooks* hooks);

// The placeholder procedure of callback tables: does nothing, 0.
int16_t NullProc3D();
// The placeholder hook: does nothing.
void NullHook3D();

// ---- The current model ----

// Empties the current model's arrays; withAttrs keeps its attribute sets readable (status slot 17).
void ClearModel3D(bool withAttrs);
// Empties the model's used materials; 0, or -1111 without a current model and while the model holds
// bodies or polygons (which name the materials by number).
int16_t ResetModelMaterials();
// Clears the access windows of every array of the current model (the store's ResetModelAccess).
void ResetModelAccess();
// The model's arrays made ready for reading and writing bodies: access windows cleared, access mode
// read and write (with readOnly: read). 0, or -1111 without a current model.
int16_t PrepareBodyAccess(bool readOnly);
// Writes every paged array of the current model back to its scratch file: 0 or the first error.
int16_t FlushModelArrays();
// ResetModelAccess of model index (the current model stays current); nothing for a model that does
// not exist.
void ResetModelAccess3D(int16_t modelIndex);
// The number of bodies of the current model.
int32_t GetModelBodyCount();
// True when the current model has at least one body.
bool HasModelBodies();
// The horizontal extent of the model: minimum x, minimum y, maximum x, maximum y.
void GetModelLimits3D(double* xmin, double* ymin, double* xmax, double* ymax);
// The model check report, inside an interruptible operation: one line per array with its count, then
// every body whose ranges do not lie inside the arrays (all bodies' ranges with the detail setting of
// the 3D environment above 3). The number of faulty bodies, -1 when the user stopped it.
int32_t ReportModel3D();

// ---- The 3D view mapping ----

// corners: the 3D image's top-left and bottom-right. The image rectangle is set, the model flag and
// the view status words cleared, the view mapping entries emptied and the first one set to the unit
// mapping, the grow-zone procedure installed. 0.
int16_t InitView3DState(const tb::Point corners[2]);
// Projection index and its eleven values, through the 3D views; model status slot 3 becomes 0.
void SetProjection3D(int16_t index, const double values[11]);
// The model coordinates of the 3D image's left, top, right and bottom edges under the current entry.
void GetViewModelRect(double* left, double* top, double* right, double* bottom);
// Pushes an entry of scale and offsets scale x sx, scale x sy, gives the output its image size, and
// sets the screen mapping from it. False when the stack is full or the scale is 0.
bool SetViewScale(double scale, double sx, double sy);
// The screen mapping from the current entry: scales 1/sx, 1/sy, offsets -ox/sx, -oy/sy.
void ApplyViewMapping();
// Model coordinates of the image's middle line and its two diagonals: pairs[0..1] the horizontal
// middle line (left to right), pairs[2..3] top-left to bottom-right, pairs[4..5] bottom-left to
// top-right; each pair x, y.
void GetViewCorners(double pairs[6][2]);
// Pushes an entry moved by dx, -dy pixels and sets the screen mapping from it; false when full.
bool ScrollView3D(double dx, double dy);
// Zooms to the model rectangle (left, top, right, bottom; top above bottom): mode 2 shrinks the
// current view into the rectangle, any other mode makes the rectangle fill the image, the aspect kept.
// False for an empty rectangle, a full stack or an image of no size.
bool ZoomView3D(int16_t mode, double left, double top, double right, double bottom);
// True when an entry above the first is stacked.
bool HasViewMapping();

// ---- Library parts ----

// Drops the part's compiled code of every script kind from the per-user code cache (never the part
// file); 0, or -1111 when the code cannot be dropped.
int16_t DropStoredCode(const tb::FSSpec* part);
