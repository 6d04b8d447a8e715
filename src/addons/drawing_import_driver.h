// File > Open of a drawing of another program (the kinds an import add-on reads, DXF and DWG among
// them): the add-on reads the file and draws it through the drawing-import services
// (library/drawing_import.h) into a new plan window titled by the file's name.
#pragma once

#include <cstdint>

// Reads the file of the add-on kind into a new plan; true when a plan window was opened. A file the
// add-on refuses leaves the open plan as it was; failures the add-on did not report are reported
// here (709/3); *result (may be nil) gets the add-on's result.
bool ImportDrawingToNewPlan(int16_t fileRef, int16_t addOnCode, int16_t* result = nullptr);

// Called by the add-on's reading service once it read and checked the whole file: the plan
// windows close (the user may keep a changed plan: -2222) and a new plan named by the file opens.
// -1111 outside ImportDrawingToNewPlan.
int16_t OpenImportPlan();
