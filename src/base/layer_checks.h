// Layer checks: whether an element on a layer may be drawn, picked or edited, the layer that governs
// a note or a label, and the check of a tool's layer before it places an element.
//
// A layer is an attribute record of kind 1 whose flag word holds 1 hidden, 2 locked and 4 the
// restriction that a shared project sets on the layers a member may not edit. Layer 1 is never
// locked for anybody. The shared-project rules apply while the plan is shared as a member ('C'), the
// member override is off and the front window is not a symbol window (kind 21).
#pragma once

#include <cstdint>

// The flag word of a layer record, deleted or not (1 hidden, 2 locked, 4 shared-project
// restriction); 0 when the layer has no record.
int16_t GetLayerFlags(int16_t layer);

// The layer of the owner of a Note (by its owner kind byte) and of a Label (by its owner's type
// code); 0 for a note with an unknown owner kind, 1 for a label with an unknown owner type.
int16_t GetNoteOwnerLayer(int32_t noteInd);
int16_t GetLabelOwnerLayer(int32_t labelInd);

// 0 when an element of the type on a layer with these flags may be edited; otherwise 2, 4 or 6 by
// the lock and the shared-project rules.
int16_t GetLayerElemMode(int16_t layerFlags, int16_t typeCode);
// A missing layer counts as locked and as hidden.
bool IsLayerLockedFor(int16_t layer, int16_t typeCode);
bool IsLayerHiddenFor(int16_t layer, int16_t typeCode);
// True when the layer exists and is neither hidden nor locked.
bool GetLayerMode(int16_t layer);

// Before a tool places an element on a layer: true when it may. Otherwise the layer dialog offers to
// open the tool's settings (then the tool's default layer is checked anew), to cancel (false), or to
// show and unlock the layer (true).
bool CheckToolLayer(int16_t layer, int16_t tool);
