// The files of a model whose arrays are paged: its scratch folder "3D_S<index>" in the run's scratch
// folder (one scratch file per paged array, and the snapshot file "sight"), and the routines that
// reset the access ranges of its arrays and close, save or flush their scratch files.
//
// With the store's in-memory choice (SetBigArrInMemory) there is no folder and no snapshot: the
// folder and snapshot routines do nothing and succeed, and the array routines leave arrays held in
// memory alone.
#pragma once

#include <cstdint>

#include "M/store/model_store.h"

namespace m3d {

// The snapshot's first word.
constexpr int32_t kSnapshotMagic = 1001;
// Bytes each big-array header takes in the snapshot (its fields one by one, handles as 0).
constexpr int32_t kSnapshotArrBytes = 92;

// Opens (emptied) or makes the current model's scratch folder for model index and keeps its
// reference, volume and folder id in the model; 0 or the file system's error.
int16_t NewModelFolder(int16_t index);
// Deletes the current model's scratch folder with everything in it (its snapshot too); 0.
int16_t DeleteModelFolder();

// Makes the snapshot file "sight" in the model's folder (an old one replaced) and writes it.
void NewModelSnapshot();
// Writes the snapshot: the word 1001, the model record (its fields one by one, every pointer and
// handle as 0), with the secondary arrays in use the eight headers of the current-array table, then
// the blocks of the lists LGHT, RTXT (pixel handles as 0), UFIL, UMAT, FIDES, ULGHT, the body range
// list and the colour list, capacity x element size bytes each. Write errors are not reported.
void WriteModelSnapshot();

// Clears the access range of every paged array of the current model (primary, working copy, view and
// hidden-line arrays; not the render arrays) and closes its idle scratch file.
void ResetModelAccess();
// Closes the scratch file of every array of that set, whatever its range.
void CloseModelFiles();
// Writes the changed pages of every paged array back to its scratch file; 0 or the first error.
int16_t SaveModelArrays();

// The progress steps of the shadow passes of lights first to last: the renderer's count through the
// store's hook (0 without it).
int32_t CountShadowLightSteps(bool flag, int32_t first, int32_t last);
// The progress steps of the sun-shadow pass: the shadow steps of light 0 plus 3.
int32_t CountSunShadowSteps(bool flag);
// Accepts the shadow pass's report-line procedure and does nothing with it.
using ShadowReportProc = void (*)(const char* line);
void SetShadowReportProc(ShadowReportProc proc);

}  // namespace m3d
