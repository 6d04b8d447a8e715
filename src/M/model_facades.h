// The model-building facades: the fixed sequences of the model store's steps that element code, the
// 3D menu, the section windows, the library-part editor, the script host and the add-on services run
// instead of driving the store step by step. Every facade works on the current model and the current
// entry of the 3D environment; none of them makes an entry the environment's default.
//
// The store's steps by the names the facades use: the separate build arrays of a step are the store's
// working copy (made by BeginSecondary, split off for a later step by SyncSecondary, cut back by
// TruncateSecondary, dropped by DisposeSecondary, folded into the model by EndSecondary or, after
// earlier steps, FoldStepIntoPrimary); emptying a model is ClearModel, clearing its view status
// ClearViewSlots.
#pragma once

#include <cstdint>

#include "M/cutting_planes.h"
#include "M/store/cut_records.h"

// ---- Ending and running passes ----

// Trims the arrays (trim), gives the bodies of the finished step their number offsets over the model,
// recomputes the running totals of every body (totals), and marks the generation step ended (slot 16
// becomes 4).
void EndModelBuild(bool trim, bool totals);
// Ends an access to the view data (the 3D views' hook), then writes back and frees the pages of the
// arrays that have no access range.
void EndModelAccess(int16_t key);
// Prepares the model for a view: arrays readable, the processing reset when it is not done, the model
// marked for processing, and with viewFlag the view fitted to the image (the render settings' picture
// with renderSize, else the 3D view's image). 0.
int16_t PrepareModelView(bool viewFlag, bool outputFlag, bool renderSize);
// The processing pass (abandoned when it fails), then the bodies sent to the output target.
int16_t OutputModelPass(void* target, int16_t kind, int16_t mode, bool flagA, bool flagB);
// The bodies processed for the view (abandoned on failure, else processing marked done), then sent to
// the output target.
int16_t OutputModelBodies(void* target, int16_t kind, int16_t mode);
// The working copy dropped and the model processed again (abandoned when it fails).
void RefreshSecondaryModel();
// Drops the working copy of a cut and marks the model for processing again (flag 0x2000, slot 3
// cleared), so that the next processing pass starts from the uncut model. which: -1 every cut.
void RestoreUncutModel(int16_t which);
bool HasEarlierSteps();
// Drops the working copy and the bodies the generation passes added (sun and lamp shadows, shadow
// lines, intersection lines); the number of bodies removed is not known to the store, so the result is
// 0 (-1111 without a current model).
int16_t RedoShadowBodies();
// Drops the sun shadows and the lamp shadows of the model.
void RedoPass12And15();
// Clears the change stamps of the model entries.
void ClearEntryMarks();
// oldest: the oldest change stamp of the other entries, own: the current model's; true when the model
// grew to ten times its base count or more since it was stamped.
bool IsModelBig(int64_t* oldest, int64_t* own);
// A new change stamp of 0 for the current model (entry below 0) or for entry (below the number of
// entries; the current model stays current); nothing for other entries.
void ResetEntryStamp(int16_t entry);

// ---- Choosing the model entry: 0, or -1111 when the entry cannot be selected (nothing further) ----

// The entry, emptied with clear.
int16_t SelectModelEntry(int16_t entry, bool clear);
// The environment's default entry again; always 0.
int16_t ReselectEnvModel();
int16_t SelectPlanModel();
// Entry 1, its view status cleared and the model emptied.
int16_t StartLibPartModel();
// The entry; with force (or a model never stamped) emptied and its view turned by minus the angle
// (degrees); the drawing method becomes 14 for view kind 1, 18 for 2, else 10.
int16_t StartEntryModel(int16_t entry, int16_t viewKind, double angle, bool force);
// Entry 2 emptied with the projection of kind at the angle; the method becomes 17 for method kind 3,
// 14 for 2, 10 for 1, unchanged otherwise.
int16_t StartSideViewModel(int16_t projKind, int16_t methodKind, double angle);
// Entry target becomes a copy of entry source, which is current afterwards. 0, or the copy's or the
// selection's code.
int16_t CopyModelEntry(int16_t target, int16_t source);
// Releases the model and view state of an entry (a closed section window's); nothing for entry 0.
void DisposeSectionModel(int16_t entry);
// Turns the current view state's projection about the vertical axis by the angle (degrees).
void RotateModelView(double angle);

// ---- Cutting ----

// The most planes one cut takes (the plan's cutting lines, a section marker's stepped line).
constexpr int16_t kMaxFacadePlanes = 20;
// Cuts the model's bodies from firstBody on by the plane records (at most kMaxFacadePlanes; a record
// whose values are not finite or whose normal has no length is left out), their materials resolved
// first, and folds the cut bodies into the model. With no planes only the first body of the step is
// set.
void CutModelByPlanes(int16_t count, ModelCutPlane* planes, int32_t firstBody);
// Cuts every body of the model by the plane a x + b y + c z = d; the side the normal (a, b, c) points
// to is cut away. 0, or -1111 without a current model or for a plane whose values are not finite or
// whose normal has no length (nothing cut).
int16_t CutModelByPlane(double a, double b, double c, double d);
// The same over cutting records (a section marker's stepped line).
void CutModelByRecs(int16_t count, m3d::CutRec* recs, int32_t firstBody);
// The cutting records of a section marker's stepped line (MakeSectionCutRecs: own colour and
// materials of the bodies, no marks); limits below and above (none when limitLow is not below
// limitHigh), depth -1 for none. The number written (room for at least n + 5), or 0.
int16_t SectionCutToRecs(int16_t n, const double* lengths, double ox, double oy, double dx, double dy,
                         const double* offsets, double depth, double limitLow, double limitHigh, m3d::CutRec* out);
// The section model of a section line's records: the step's bodies cut into the working copy and
// folded into the model (not when the user broke off); slot 6 tells which. 0, or -1111 after a failed
// cut (reported, the pass abandoned, the model marked for processing).
int16_t GenSectionModel(int16_t count, const m3d::CutRec* recs);
// The same from the first body, without the report lines.
int16_t RegenSectionModel(int16_t count, const m3d::CutRec* recs);
