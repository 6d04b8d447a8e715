// The receivers of the exchange passes that run the plan drawers with their own draw target: the
// Pagemonde drawing writer (target 5) and the DXF/DWG export (target 4).
//
// The writers are not built yet: each call is noted in the stand-in log (base/standin_calls.h) under
// its name, with the element type or the flag as its value.
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// Pagemonde: the group of the element whose primitives follow (rec: its record copy); automatic groups
// inside it.
void PutPQBegGroup(ElemTypeCode type, const void* rec);
void PutPQBegAutoGroup();
void PutPQEndAutoGroup();

// DXF/DWG: the brackets of one element's primitives.
void BegExpElem(bool flag, bool insertFillBlocks);
void EndExpElem();
