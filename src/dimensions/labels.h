// Label geometry: a label's direction follows its owner (a wall's direction, the rotation of an
// object or lamp) or is fixed horizontal, vertical or free, optionally turned by half a turn; the last
// segment of its leader keeps its length along that direction and the text starts beyond it, kept
// readable from left to right.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

// The gap between the leader's end and the text, in hundredths of the text height: the document's
// label setting (ToolDefaults().labelGap). Setting a different gap places every live label's text
// again and stores it.
int16_t GetLabelGap();
void SetLabelGap(int16_t percent);

// Sets the label direction from the owner and the angle mode (a free label keeps its own).
void GetLabelAngle(Label* label);
// The direction, then the leader's end, the readable flag, the text angle and the text origin. The
// caller stores the record.
void UpdLabelGeom(Label* label);
