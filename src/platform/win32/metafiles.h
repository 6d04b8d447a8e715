// Win32 enhanced metafiles as the system handles them: metafiles made from their bytes or a file,
// their bytes and header read back, converted to and from Windows metafiles, and deleted.
//
// A metafile handle here is a 32-bit number (0 for none), because the picture records of the system
// keep it in a 4-byte slot. The bytes are checked when a metafile is made: they must start with a
// whole header record of the documented layout whose sizes lie inside the bytes given.
#pragma once

#include "platform/win32/gdi_types.h"

namespace w32 {

using HENHMETAFILE = uint32_t;

constexpr DWORD EMR_HEADER = 1;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"

struct SIZEL {
  LONG cx;
  LONG cy;
};

struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;  // device pixels
  RECTL rclFrame;   // 0.01 millimetres
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;       // reference device in pixels
  SIZEL szlMillimeters;  // reference device in millimetres
};
static_assert(sizeof(ENHMETAHEADER) == 88 && offsetof(ENHMETAHEADER, szlDevice) == 72 &&
              offsetof(ENHMETAHEADER, szlMillimeters) == 80 && offsetof(ENHMETAHEADER, nBytes) == 48);

constexpr DWORD EMR_EOF = 14;
constexpr LONG MM_ISOTROPIC = 7;
constexpr LONG MM_ANISOTROPIC = 8;

// A Windows metafile's picture description: mapping mode and suggested size in 0.01 millimetres
// (negative: only the aspect ratio).
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  DWORD hMF;
};

// 0 when the bytes are not an enhanced metafile (a header record whose sizes lie inside the bytes).
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// The layer's own check of an enhanced metafile read from a file, before it is kept or played: the
// header as SetEnhMetaFileBits checks it, then records of at least 8 bytes, multiples of 4, inside
// nBytes, no more than nRecords counts, up to the end record.
bool IsEnhMetaFileSound(UINT size, const BYTE* data);
// With no buffer the size; else the bytes copied (0 when the buffer is too small or the handle bad).
UINT GetEnhMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* data);
UINT GetEnhMetaFileHeader(HENHMETAFILE mf, UINT size, ENHMETAHEADER* header);
BOOL DeleteEnhMetaFile(HENHMETAFILE mf);
// An enhanced metafile from the bytes of a Windows metafile (an 18-byte header, then records of a
// 32-bit word count and a function, the last one the end record of function 0). Every record's
// length is checked against the bytes (at least 3 words, inside them); 0 when they are not a sound
// metafile. The new metafile's frame is the suggested size of mfp when it gives one (isotropic or
// anisotropic mapping with positive extents), else the metafile's own window extent at the
// reference context's (or the screen's) resolution; its bounds are the frame in pixels.
// The drawing records are converted: lines, rectangles, rounded rectangles, ellipses, arcs, pies,
// chords, polygons, polylines, pattern fills (as region fills), stretched bitmaps, texts, pens,
// brushes and fonts made, selected and deleted, save and restore, window and viewport, mapping mode.
// Their coordinates are mapped from the window (origin and extent of the first records that set
// them) onto the bounds. Other records are dropped and counted (GetDroppedMetaRecords).
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp);
// The Windows metafile of an enhanced metafile: with no buffer its size, else the bytes (0 when the
// buffer is too small or the handle bad). The records are in thousandths of an inch at the reference
// context's (or the screen's) resolution, from a window set to the frame in those units; the records
// the recorder writes are converted (the reverse of SetWinMetaFileBits, region fills as pattern fills
// of their rectangles, and clip regions, comments and others dropped and counted). mapMode is not used.
UINT GetWinMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* data, int mapMode, HDC ref);
// An enhanced metafile read from a file by its path (a Windows path, or this system's own); 0 when
// the file cannot be read, is larger than 256 MB or is no sound enhanced metafile (IsEnhMetaFileSound).
HENHMETAFILE GetEnhMetaFileA(const char* path);
// The layer's own call: the records the last conversion between the two forms dropped.
int GetDroppedMetaRecords();

// The layer's own call: metafiles made and not deleted.
int CountEnhMetaFiles();

}  // namespace w32
