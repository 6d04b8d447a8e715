// Window pictures and clipboard files: the picture of the front plan or 3D window written as a
// picture file, the stored picture of a window, the clipboard written to and read from clipboard
// files, and a picture file put on the clipboard. The file references come from the safe save (the
// writers) or the Open dialog (the readers); the callers paste what the readers put on the clipboard.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Writes the picture of the front window into the open file reference as a picture of kind pictKind
// (the picture writers' letter, '2' bitmap, '4' TIFF ...). The plan window (or the section window in
// front of it) gives the whole drawing at the window's scale, its picture as large as the drawing's
// extent in pixels; the 3D window its stored picture as it is when the pixel-image method drew it or
// the vector line mode is 1, else its view drawn from its vectors (lines and fill polygons) at the
// window's size. 0 or the writer's error; -1111 for a drawing too large for a picture; a beep and
// -1111 (nothing written) for any other window in front.
int16_t SaveWindowPicture(int16_t fileRef, char pictKind);

// The stored picture of the window of that kind, unlocked; nil without such a window or picture.
// *madeOut is always 0: the picture stays the window's.
tb::Handle GetWindowPicture(int16_t winKind, int16_t* madeOut);

// The clipboard's picture and plan data into the open file reference: 0; -2222 after the stop alert
// (list 708, item 19, code -102) when the clipboard holds nothing that can be written; any other
// error of the clipboard writer is returned (the safe save reports it and deletes the file).
int16_t SaveClipFile(int16_t fileRef);
// Reads the clipboard file onto the clipboard; true when it was read (the caller pastes it). A file
// that cannot be read shows the error alert of list 709, item 3, and leaves the clipboard as it was.
bool LoadClipFile(int16_t fileRef);
// Reads the picture file of kind pictKind and puts it on the emptied clipboard as 'PICT'; true on
// success. A failure shows the error alert of list 709, item 3, with the code.
bool CopyPictFileToClip(int16_t fileRef, char pictKind);

// The model file command: the bytes the model file needs against the free space of the file's
// volume. Short on the program's own volume, the caution alert (text 541) lets the user free space
// and go on, or -2222; short on another volume, the note alert (text 542) and -2222, nothing
// written. Then the model file is written into the file (WriteModelFileToRef): 0 or its error.
int16_t WriteModelFileChecked(int16_t fileRef, bool cameraFlag);

// The file name of a full path without its folders and extension ("/a/b/Door 1.gsm" gives
// "Door 1"), at most nameSize - 1 bytes, into nameOut.
void GetFileNamePart(const char* path, char* nameOut, int32_t nameSize);

// The pixel rectangle {0, 0, height, width} of a plan picture of the box at the current screen
// mapping: false when either side is empty or the picture would pass the picture files' pixel limit.
bool PlanPictFrame(double xMin, double yMin, double xMax, double yMax, tb::Rect* frame);
