// Window images: the finished pictures of 3D windows (kinds 27, 28) and picture windows (30, 31),
// and the symbol pictures the display lists refer to, kept as purgeable 'PICT' resources named
// "Window image" in the program's temporary resource file. A window record keeps only the id of its
// image (its templateId field; 0: none), so the picture itself can be purged from memory and is read
// back from the file when it is drawn again.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

// A resource id for a new image: above 128 and used by no picture of any open resource file.
int16_t NewImageResId();
// Adds the picture to the temporary resource file as an image; its id, 0 on any error. The picture is
// the file's from then on; when it cannot be added it is disposed of (nothing is left behind).
int16_t AddWinImageRes(tb::PicHandle picture);
// The image of that id, loaded and locked; nil for id 0 or when the file has no such image. The state
// the handle had before the lock is remembered (RestoreWinImageState).
tb::PicHandle LoadWinImageRes(int16_t id);
// Puts the last image LoadWinImageRes locked back into its earlier state (for readers that only
// looked at the picture frame); nothing when that image is not the one given.
void RestoreWinImageState(tb::Handle image);
// Removes the image from the file and disposes of the picture; nothing for id 0 or a missing image.
void DeleteWinImageRes(int16_t id);

// The window's image for kinds 27, 28, 30 and 31 (the window's resource, which it keeps); nil for
// other kinds and for a window without an image.
tb::Handle GetWinImage(tb::GrafPtr window);
// True when the window is of kind 27, 28, 30 or 31 and has an image.
bool Is3DOrPictWin(tb::GrafPtr window);
// Deletes the window's image and sets its id to 0 (kinds 27, 28, 30, 31).
void ReleaseWinImage(tb::GrafPtr window);
// Replaces the window's image by the picture (nil: none). The picture is stored as a new image whose
// frame becomes the picture rectangle; the view rectangle is viewRect (nil: the picture's size).
// Picture windows are then clipped to their content. The picture always passes to this module: for
// a window of another kind, or when it cannot be stored, it is disposed of.
void SaveWinImage(tb::GrafPtr window, tb::PicHandle picture, const tb::Rect* viewRect = nullptr);
// Removes the window's image and gives it an empty 128 x 128 picture area, resized and redrawn.
void ClearWinImage(tb::GrafPtr window);

