// The name prompts of the 3D views: dialog 30302 names a camera set or a view keyframe, dialog 1204
// names a new path and asks whether it copies the current one. Names are at most 31 characters in
// buffers of 32 bytes.
#pragma once

#include <cstdint>

// Shows the name in the prompt, titled by string list 1962 for the camera-set kinds 0, 11 and 10
// (renaming or new); the name typed comes back on OK (true).
bool NamePromptDlg(char* name, int16_t kind, bool renaming);
// Dialog 1204: the new path's name and whether it is a copy of the current path; true on OK. The
// name typed, cut to 25 characters, and the copy choice come back after OK and Cancel alike.
bool CamSetNameDlg(char* name, bool* copy);
