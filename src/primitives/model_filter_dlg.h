// The dialog of what goes into the 3D model: the element types, the stories and whether the marquee
// takes what lies inside it or cuts what crosses it. It edits the filter of the model build.
#pragma once

// Dialog 255 on the filter in force; true when OK changed it.
bool Model3DFilterDlg();
