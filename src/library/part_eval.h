// Evaluating placed library parts: a placed door, window, object, lamp or room turned into the
// parameter list its part's scripts run with (the part's parameters with the element's own values,
// and the element's sizes as A and B), with the script globals filled for it, and the instance
// recorded for the scripts' requests while it is evaluated.
//
// Parameter lists here are parameter records without the PARD header (library/par_lists.h): record 0
// is A, record 1 B, the others the part's own parameters in the part's order.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The part's records with the values of the element's parameter block at memo index memoInd (a
// parameter takes the element's value when the block has one of the same name and type); with a memo
// index of 0 or below the part's own records. False, with *listOut nil, for a part that does not load
// or has no usable parameter list.
bool GetPartParList(int32_t libInd, int32_t memoInd, tb::Handle* listOut);

// The instance list of a placed element of the part kind (1 door, 2 window, 3 object, 4 lamp, 6
// room; rec its record): the part's list with the element's values, A and B the opening's width and
// height, or the part's A and B scaled by an object's sizes. slotOut and unIdOut (may be nil) receive
// the element's evaluated-data slot and unique id, idText (16 bytes, may be nil) its ID text. With
// fillGlobals the script globals are filled for the element (callerValue to slot 45). False, with
// *listOut nil, for other kinds, a nil record or out pointer, or a list that cannot be built.
bool GetInstParList(int32_t libInd, int16_t kind, const void* rec, tb::Handle* listOut, int32_t* slotOut,
                    int32_t* unIdOut, char* idText, bool fillGlobals, int16_t callerValue);

// The instance being evaluated (an index of 0 or below is kept as 0) and, for a room, its room
// category index (0 none), for the scripts' requests; both 0 when no instance is evaluated.
void SetCurLibInstance(int16_t kind, int32_t elemInd);
void GetCurLibInstance(int16_t* kind, int32_t* elemInd);
void SetCurRoomCategory(int16_t index);
// The recorded room category's name (at most 31 characters) and code (at most 15) into 256-byte
// texts; false, with both empty, when none is recorded or the category does not exist.
bool GetCurRoomCategory(char* name, char* code);
