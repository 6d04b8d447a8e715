// Win32 enhanced metafiles as the system handles them: metafiles made from their bytes, their bytes
// and header read back, and deleted.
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

// 0 when the bytes are not an enhanced metafile.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// With no buffer the size; else the bytes copied (0 when the buffer is too small or the handle bad).
UINT GetEnhMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* data);
UINT GetEnhMetaFileHeader(HENHMETAFILE mf, UINT size, ENHMETAHEADER* header);
BOOL DeleteEnhMetaFile(HENHMETAFILE mf);
// An enhanced metafile from the bytes of a Windows metafile (an 18-byte header, then records of a
// 32-bit word count and a function, the last one the end record of function 0). Every record's
// length is checked against the bytes; 0 when they are not a sound metafile. The new metafile's frame
// is the suggested size of mfp when it gives one (isotropic or anisotropic mapping with positive
// extents), else the metafile's own window extent at the reference context's (or the screen's)
// resolution. Its records are its header and end record: the drawing records are not converted.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp);

// The layer's own call: metafiles made and not deleted.
int CountEnhMetaFiles();

}  // namespace w32
