// The QZL 3D script writer: a primitive driver whose every slot writes the statements that rebuild
// the same bodies (walls, slabs, roofs, prisms, free-form bodies, library part calls) with the same
// materials, pens, transformations and cutting planes.
//
// File mode (0) writes the whole plan into a new file that ends with END (File > Save As of the plan
// or a section window, the "QZL script" kind); stream mode (any other mode but 3) writes into an
// open file at its position without END (the 3D script section of a library part); placement mode (3)
// writes only the header, the placement lines and the reference to the part's binary 3D data.
#pragma once

#include <cstdint>

#include "primitives/prim_driver.h"

// Writes the plan's elements (flags & 3: only the selected ones) as a QZL 3D script into the file
// reference; docName names the document in the header. 0; in file mode the file layer's error of
// the write, -128 after a user break (the file is closed either way, and written up to END).
int16_t WriteQZLFromSel(int16_t mode, int32_t flags, const char* docName, int16_t fileRef);

// The QZL 3D text of the elements for a library part's 3D script section, written into the open file
// fileRef at its position: with binary only the header, the part frame's placement lines and the
// reference to the part's binary 3D data (placement mode), else the statements that rebuild the
// elements (stream mode), the selected ones with selectedOnly. No END is written; the file stays
// open. 0, or the writer's failure (nothing written without a plan window).
int16_t Write3DScript(bool binary, bool selectedOnly, const char* docName, int16_t fileRef);

// The call of a library part with its parameter list (a record area; nil: none), as "CALL" with the
// part's name and "PARAMETERS" name = value, ... (also the 2D writer's call of a placed part).
void WriteQZLCall(int32_t partIndex, tb::Handle params);

// The header: the comment block, with the placement switch the placement lines of the part frame,
// with the binary switch the reference to the binary 3D data.
void PutQZLHeader(const char* docName, bool binary, bool placement);

// The writer's table (slots 0 and 1 by mode, 5 to 31), for tests that drive it directly.
PrimDriver MakeQZLWriterDriver(int16_t mode);
// Sets the writer state a write starts with (last material and pen none, layer 1) and the output.
void BeginQZLWrite(int16_t mode, int32_t flags, const char* docName, int16_t fileRef);

// What the writer remembers for the 2D writer: the current layer and the selection-only switch.
int16_t QZLWriterLayer();
bool QZLWriterSelOnly();
// Strings quoted with 0xA5 after their own 0xA5 characters were blanked, during the last write.
int32_t QZLBlankedTexts();
