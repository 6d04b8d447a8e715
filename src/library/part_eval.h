// Evaluating placed library parts: a placed door, window, object, lamp or room turned into the
// parameter list its part's scripts run with (the part's parameters with the element's own values,
// and the element's sizes as A and B), with the script globals filled for it, and the instance
// recorded for the scripts' requests while it is evaluated.
//
// Parameter lists here are parameter records without the PARD header (library/par_lists.h): record 0
// is A, record 1 B, the others the part's own parameters in the part's order.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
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
// The same for the room category of the index (attribute kind 10).
bool GetRoomCategoryTexts(int16_t index, char* name, char* code);

// The report mode of a part's run: 0 suppresses its messages (a run made for a symbol); 1 to 3 set
// that mode while reports are on at all. savedOut receives what RestoreRunReportMode gives back.
void SetRunReportMode(int16_t mode, int16_t* savedOut);
void RestoreRunReportMode(int16_t saved);

// ---- Boxes and nominal sizes ----
//
// A part's nominal values, five per part, come from its parameter header: value 0 the float at +28,
// values 1 to 4 the floats at +8 .. +20. The header's expression block (its length and offset above
// 0) holds up to five NUL-terminated texts in the order of the values; a non-empty text replaces its
// value by the value of that expression over the instance's parameter list (the part's own list
// without an element) and, when it names a script global ("_" or "~" in it), the globals filled for
// that instance. The globals are the same after every call as before it.

// The box of symbol data's header; zeros (false) for nil data or data without a whole header.
bool GetSym2DBox(tb::Handle sym2D, Box* boxOut);
// The 2D box of a placed part's symbol: the stored symbol's box (a part drawn by its 2D script is
// placed in that frame too); a room without a usable part the box of its default stamp; kind 5 (a
// virtual symbol) the box of the element's own image. False for a part index of 0 or below (other
// kinds), a part that does not load, or an unknown kind.
bool GetLibPart2DBox(int32_t libInd, int32_t ind, const void* rec, int16_t kind, Box* boxOut);
// The box of a part for its default parameters: the stored symbol's. False for an index outside
// 1..count or a part that does not load.
bool GetLibPartDef2DBox(int32_t libInd, Box* boxOut);
// Nominal value 0 of the part for the element rec (a Door/Wind or Symb record of the part's kind;
// nil: the part's own values). 0 for a part index outside 1..count, a missing part or one that does
// not load, and when an expression cannot be evaluated.
void GetLibPartHdrValue(int32_t libInd, const void* rec, double* out);
// Nominal values 1 to 4 likewise; any out may be nil. A value whose text lies beyond the end of the
// expression block is 0; an expression that asks for nominal sizes while sizes are being evaluated
// gets 0 for the values that have expressions.
void GetLibPartSizes(int32_t libInd, const void* rec, double* a, double* b, double* c, double* d);
// The definition of nominal value which (0..4): its expression into text (256 bytes, may be nil)
// when it has one, else the stored float into out. Both cleared first; false for an index outside
// 1..count, a missing part or one that does not load, or which outside 0..4.
bool GetLibPartNominalDef(int16_t which, int32_t libInd, double* out, char* text);
