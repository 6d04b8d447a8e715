// The object movie: the views of an orbit camera (the first camera of the current camera set of
// kind 11) on its grid of rows and columns (vr_object_grid.h), drawn in the 3D window or
// photo-rendered, one frame per view, into a movie of the kinds this system writes: the
// QuickTime-format movie (56) or the AVI movie (57). The frames run row by row from the highest
// height down, each row a full turn.
//
// Dialog 1215 chooses the movie kind (pop-up item 15, menu 1246), the target (radio 3 the 3D window,
// 4 photo rendering), the pixel depth (5) and dithering (8). Installed movie add-ons that make
// object movies follow the two kinds in the pop-up: with one chosen the frames go into a
// QuickTime-format movie that the add-on then finishes (its entry 7); items 6 and 7 are the
// options of such an add-on, dimmed unless the add-on shown at opening has them.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"

// Whether the kind is a movie add-on's (not one of the built-in movie kinds).
bool IsVRAddOnKind(int16_t kind);

// The kinds the pop-up offers, in entry order (the entries of menu 1246), and whether each is usable
// now. False when no entry is usable (no movie support). shown: the entry of `current` when usable,
// else the first usable one, else 1. With a dialog, the unusable entries of its pop-up item are
// disabled.
struct VRKindMenu {
  static constexpr int16_t kMax = 32;
  int16_t kinds[kMax] = {};
  bool usable[kMax] = {};
  int16_t count = 0;
  int16_t shown = 1;
};
bool BuildVRAddOnMenu(tb::DialogPtr dialog, VRKindMenu* list, int16_t current, int16_t item);

// 1 go (a file name chosen: name, 64 bytes, as a C string; *kind the chosen movie kind; *pictFlag
// the photo-rendering target), -1 cancel, -1111 without movie support.
int16_t VRObjectDlg(int16_t* kind, bool* pictFlag, char* name);

// The run (3D menu, Make Movie, for a camera set of kind 11).
void MakeVRObjectMovie();
