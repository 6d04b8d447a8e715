// Copying the current model into another entry of the model table: every big array of the record
// (primary, render, view-space and hidden-line arrays, and the working copy when there is one), its
// lists and its header, so that the other entry holds an exact copy that goes its own way afterwards.
//
// The copy owns everything it holds: its arrays live in its own scratch folder under their own names,
// its polygons' extra data and its textures are its own (the pixels are not copied: the renderer
// reads them again), and its pointers into its own record (the current hidden-line polygon set, the
// current-array table) name its own arrays.
#pragma once

#include <cstdint>
#include <span>

#include "M/store/model_store.h"

namespace m3d {

// One big array of a model record: its name, the name index of its scratch file, and where the
// record keeps it (nil for a working-copy array the record does not have).
struct ModelArrSlot {
  const char* name;
  int16_t nameIdx;
  BigArray* (*of)(Model3D* m);
};

// The record's own arrays, in the order they are copied: Body to Voca, rBody, rVect, the view-space
// arrays and the hidden-line arrays.
std::span<const ModelArrSlot> ModelRecordArrays();
// The working copy's seven arrays (Body to Bext).
std::span<const ModelArrSlot> ModelSecondaryArrays();

// Makes entry index an exact copy of the current model: its arrays, lists and header values; the
// entry keeps its own stamps of the earlier state (previous stamp, the stamps of slots 3, 7/8 and
// 10), its snapshot file, its scratch folder and its status byte. With toDisk the current model's
// arrays are first written back to their scratch files, and afterwards the copy's pages are written
// out and its snapshot written (the current model is current again then).
// 0; -1111 (nothing changed anywhere) without a current model, for the current model's own index, an
// index outside the table or an empty entry; else the error of the first step that failed (what was
// copied before it stays in the entry, which the caller then does not use).
int16_t CopyModelToEntry(int16_t index, bool toDisk);

}  // namespace m3d
