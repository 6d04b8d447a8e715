// The layer that governs an element: the flag word of a layer, and the owner's layer of a note or a
// label (a dimension note or a label is shown, picked and edited by the layer of what it belongs to).
#pragma once

#include <cstdint>

// The flag word of a layer record (1 hidden, 2 locked, 4 shared-project restriction); 0 when the
// layer has no record.
int16_t GetLayerFlags(int16_t layer);
// The layer of a Note's owner by its owner kind: 0 the Dim of the owning DimElem, 1 LevDim, 2 ElDim,
// 3 Hatch, 4 the wall of the WinDim's opening, 5 AngDim, 6 RadDim; 0 for any other kind or an owner
// outside its table.
int16_t GetNoteOwnerLayer(int32_t note);
// The layer of a Label's owner by the owner's type code: 9 (a free label) the label's own layer; the
// wall of a window or door; the owner's layer for Wall, Symb, Light, Ceil, OldRoof, NewRoof, Hatch,
// VirtSy, Colu and Wall2; layer 1 for any other code.
int16_t GetLabelOwnerLayer(int32_t label);
