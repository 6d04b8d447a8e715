// The name of a view stored in the views palette (dialog 817), asked beside the palette.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The place of a w x h dialog beside the palette's global port rectangle p: the first of nine places
// around it (above, over, below, then right of it) whose rectangle grown by 7 pixels lies within the
// screen rectangle (its top moved down by 5 pixels). False, *out unchanged, when p is empty or none
// fits.
bool PlaceBesidePalette(const tb::Rect& palette, int16_t width, int16_t height, const tb::Rect& screen, tb::Rect* out);
// Dialog 817 beside the palette window (nil: where its resource puts it): item 4 holds the name
// (buffer of room bytes, at most 31 characters). OK and Cancel both take the name typed; true for OK.
bool NameViewDlg(tb::WindowPtr palette, char* name, int32_t room);
