// Imports into the library part editor: a file of a file add-on's kind, chosen in File > Open Library
// Part..., is read by its add-on (operation 3) into a new part: the drawing the add-on sends becomes
// the part's 2D symbol, the 3D model it builds the part's binary 3D body (in a temporary part file).
// Also fills the editor's hooks for the add-on kinds and the binary 3D writer.
#pragma once

#include <cstdint>

#include "library/editor/lib_edit_rec.h"

// Reads the source into the record through the add-on of the kind: 0, or the editor's load result
// (1 and 3 the add-on failed, 3 no drawing came, 4 the temporary part file failed).
int16_t ImportIntoEditor(LibEditHdl rec, const tb::FSSpec* source, int16_t kind);

// Fills the editor's import, add-on kind, Open dialog kind and binary 3D writer hooks.
void InstallEditorImport();
