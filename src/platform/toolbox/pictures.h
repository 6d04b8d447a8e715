// Pictures as this platform keeps them: a 24-byte header, then a packed device-independent bitmap
// (kind 0) or an enhanced metafile (kind 1), never Macintosh picture opcodes.
//
// Header: bytes 0-3 the byte size of a bitmap picture (0 for a metafile), 4-11 the frame (top,
// left, bottom, right), 12-15 the index of a cached metafile (0: none), 16 the flag byte (below), 17
// zero, 18-19 the kind,
// 20-23 the value the header was made with (the data offset of a metafile: 24). A bitmap starts at
// byte 24 (see platform/emulation/dib_pictures.h).
//
// DrawPicture draws a bitmap picture scaled to the rectangle, each destination pixel taking the
// bitmap pixel under its centre, through the port's bits bottleneck (clipped as CopyBits is). A
// metafile picture is played record by record through the port's bottleneck procedures (lines,
// rectangles, ovals, rounded rectangles, arcs, polygons, regions, bitmaps, texts and comments), its
// frame mapped onto the rectangle and the port's drawing state set by its state records and put back
// afterwards. A picture that fails the checks draws nothing. A bitmap picture whose flag byte holds
// kPictMarkedFlag is handed to the port's bits bottleneck whole instead: one copy from all of its own
// pixels to the rectangle, so a printer's page takes the picture at its own resolution and scales it
// there (when the bitmap is too large for one pixel map it is drawn the usual way).
#pragma once

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

namespace tb {

struct Picture {
  int32_t picSize;
  Rect picFrame;
  int32_t metaIndex;
  uint8_t flags;
  uint8_t reserved;
  int16_t kind;
  int32_t dataOffset;
};
static_assert(sizeof(Picture) == 24 && offsetof(Picture, picFrame) == 4 && offsetof(Picture, metaIndex) == 12 &&
              offsetof(Picture, flags) == 16 && offsetof(Picture, kind) == 18 && offsetof(Picture, dataOffset) == 20);
using PicPtr = Picture*;
using PicHandle = Picture**;

constexpr int16_t kDIBPictKind = 0;
constexpr int16_t kMetaPictKind = 1;
// Flag byte: the picture is drawn as an element of a printed or plotted drawing (DrawPictMarked).
constexpr uint8_t kPictMarkedFlag = 0x40;

// The 'PICT' resource of that id (a resource handle: ReleaseResource or KillPicture frees it).
PicHandle GetPicture(int16_t picID);
void DrawPicture(PicHandle myPicture, const Rect* dstRect);
// Disposes of a picture; a resource picture is released.
void KillPicture(PicHandle myPicture);

// Records what the current port draws into a new picture of the frame until ClosePicture (the pen is
// hidden meanwhile, as QuickDraw hides it); nil when a picture is already open on the port. The
// picture is of the metafile kind: lines, rectangles, ovals, polygons, regions, copied pixels (the
// bits procedure: CopyBits into the port, bitmap pictures drawn) and comments as enhanced metafile
// records.
PicHandle OpenPicture(const Rect* picFrame);
void ClosePicture();
// A picture comment through the port's comment procedure: recorded into an open picture as a comment
// record whose data is kQDCommentTag, the int16 kind, the int16 size and the bytes.
void PicComment(int16_t kind, int16_t dataSize, Handle dataHandle);
constexpr uint32_t kQDCommentTag = 0x4D434451;  // the bytes "QDCM"
// The layer's own: the standard comment procedure's recording.
void RecordPictComment(int16_t kind, int16_t dataSize, Handle dataHandle);

// The layer's own: true when DrawPicture drew the picture (false for a damaged picture or a kind it
// cannot draw).
bool DrawPictureChecked(PicHandle myPicture, const Rect* dstRect);
// The layer's own: the frame of a picture DrawPicture can draw (a sound bitmap picture, or a
// metafile picture whose data offset lies inside it), with a width and height; false otherwise.
bool GetPictureFrame(PicHandle myPicture, Rect* frame);

}  // namespace tb
