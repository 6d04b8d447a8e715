// Reading a section window's temporary database file back: the whole database into the database in
// use, or only the window's drawing rectangle (section 290), which sizes a section window before it
// opens. The file is one of this program's own byte order; the element tables, the record heap, the
// section-window record and the window's view history are read, everything else (cut planes, cameras,
// camera sets, other settings) stepped over. The plan stream, its memory flags and the story range
// are the caller's again afterwards, whatever happened.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// window id, rect (nil: the whole database), name kind of the file (GetStoryTempName). 0 or the
// first error; a failed read of a whole database shows stop alert 708 item 13 once.
int16_t ReadDbTempSections(int16_t windowId, tb::Rect* rect, int16_t nameKind);
