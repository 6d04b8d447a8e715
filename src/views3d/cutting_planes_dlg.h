// The 3D cutting planes dialog: the plan's cutting lines drawn in three orthographic views (1 side,
// 2 front, 3 top) and the colouring of the cut surfaces.
#pragma once

#include <cstdint>

// Runs the dialog; true when the user confirmed with OK, after which the plan's CuttingPlaneSet
// holds the lines drawn and one modification of the document is counted. Cancel changes nothing.
bool DoCuttingPlanesDlg();
// The dialog it shows: 800, or the smaller 801 when 800 does not fit the work area.
int16_t CuttingPlanesDlgId();

// The stored kind (low three bits) of a line drawn in viewA that also shows in viewB (0: none), and
// back; used when the dialog stores and loads the lines.
int16_t CutLineKind(int16_t viewA, int16_t viewB);
void CutLineViews(int16_t kind, int16_t* viewA, int16_t* viewB);
