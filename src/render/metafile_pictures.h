// Metafile picture files: enhanced metafiles (picture kind '7') and Windows metafiles behind the
// 22-byte placeable header (kind '?'), held in memory as metafile pictures (an enhanced metafile
// behind the 24-byte picture header, platform/emulation/meta_pictures.h). Placeable files are
// converted to and from enhanced metafiles by the platform (platform/win32/metafiles.h), their sizes
// mapped between the header's units and screen pixels at the screen's resolution.
//
// Every size read from a file is checked before use: the placeable header's key and checksum, its
// units an inch, the metafile's size field against the file's length, each record inside it; an
// enhanced metafile's header and records against its bytes.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The placeable file open at refNum as a new metafile picture. 0; -1111 for a file that is no sound
// placeable metafile; a read error; memFullErr.
int16_t ReadWMFFile(int16_t refNum, tb::Handle* picture);
// The picture as a placeable file (units of a thousandth of an inch, the box the frame at the screen's
// resolution). A picture that holds no metafile (a bitmap picture) is first recorded into one. -50
// for a nil picture, -102 for one from which no metafile can be had, -1111 when the conversion fails;
// a write error.
int16_t WriteWMFFile(int16_t refNum, tb::Handle picture);
// The enhanced metafile open at refNum (at most 256 MB) as a new metafile picture. 0; -208 when its
// bytes are no enhanced metafile; a read error; memFullErr.
int16_t ReadEMFFile(int16_t refNum, tb::Handle* picture);
// The picture's enhanced metafile written unchanged (a bitmap picture first recorded into one). -50
// for a nil picture, -102 for one from which no metafile can be had; a write error.
int16_t WriteEMFFile(int16_t refNum, tb::Handle picture);
// The screen's pixels an inch across and down (96 when no screen context can be had).
void GetScreenDpi(int32_t* horizontal, int32_t* vertical);
