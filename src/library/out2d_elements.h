// Drawing items received in element mode made plan elements: each symbol record (kinds 2 to 9) of a
// drawing source becomes a new drafting element of the plan on the current story, with the record's
// pen and layer, a new unique id and the given group in both group fields; the element is drawn and
// logged in the open undo step.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

// The record (its length at least its kind's head; it is checked before use) as an element: a
// hotspot, line, arc or circle, text, fill (with its area text as the record holds it, word172 in
// the Hatch's word at +172 and no area note), spline or picture. A font record makes nothing, and so
// does a record that does not read back (an empty text, a fill without a contour). 0; -19 when an
// element or its memo block cannot be made or the record is not sound; -1002 for another kind.
int16_t MakeOut2DElement(uint8_t kind, const void* record, int32_t length, int32_t group, uint32_t word172);

// A whole Line record as a new Line element of the current story: its pen (first byte), layer,
// ends, line type and the source element's id at +104 kept, with a new unique id and the given group
// in both group fields. 0; -19 when the element cannot be made or its ends are no numbers.
int16_t MakeOut2DLineElem(const Line& rec, int32_t group);

// The layer field of a symbol record of kinds 2 to 7 and 9 (at least its kind's head); 0 for others.
int16_t Sym2DRecordLayer(uint8_t kind, const char* record);
