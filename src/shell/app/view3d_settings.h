// The 3D view settings held in the environment record, checked and shown in the menus: at start-up,
// after a plan is opened or merged, and whenever an environment entry is selected.
#pragma once

// The two display counts clamped (the first at least 1, the second 0..30000). Without the Special
// menu the switches only that menu turns (seam lines, the shared view bits, hidden edges and the
// other display switches, the renderer's keep-in-memory byte and background bit, the view state's
// soft-edge, pen-1 and frame switches) are cleared, so a plan saved with them on does not draw with
// switches the user cannot see or turn off. Then the Special menu's items show the switches and the
// 3D menu's Cut the Model item the cut flag (Mark3DViewSettings).
void Init3DViewSettings();
// The marks alone, after an environment entry was selected (its counts already clamped): a switch a
// running command set for its own run (the panorama's keep-in-memory byte) is left as it is.
void Mark3DViewSettings();
