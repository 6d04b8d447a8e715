// Byte order of stored data: swaps of single values and of whole element records.
//
// The system writes its files little-endian and marks them "WW"; files written on the Macintosh are
// big-endian ("MM", or "UU"). A reader that meets the other order converts the data in place right
// after reading it, field by field as the record layouts lay them out, and translates the text fields
// between the Macintosh and Windows character sets at the same time. Every swap works in place on data
// at any byte offset (no alignment is assumed).
#pragma once

#include <cstdint>
#include <cstring>

#include "database/elem_head.h"
#include "platform/toolbox/types.h"

// ---- Single values (each reverses bytes in place) ---------------------------------------------

// count consecutive values of width 2, 4 or 8 bytes.
void SwapValues(void* p, int width, int count);

// Values at any byte offset, in the own order.
inline int16_t GetShortAt(const void* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline int32_t GetLongAt(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void PutShortAt(void* p, int16_t v) { std::memcpy(p, &v, sizeof v); }
inline void PutLongAt(void* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

void SwapShort(void* p);
void SwapUShort(void* p);
void SwapUShortAt(void* p);
void SwapLong(void* p);
void SwapULong(void* p);
void SwapFloat(void* p);
void SwapDouble(void* p);
void Swap3Shorts(void* p);
void SwapRect(void* p);
void Swap2Floats(void* p);
void Swap3Floats(void* p);
void Swap4Floats(void* p);
void SwapCoord(void* p);
void SwapCoord3D(void* p);
void SwapBox(void* p);
void SwapLongAt(void* p);
void Swap2Longs(void* p);
void Swap2FloatsAt(void* p);
void Swap4FloatsAt(void* p);
void Swap6Floats(void* p);
void SwapCoordAt(void* p);
void Swap2Coords(void* p);
void SwapBox3D(void* p);
void SwapPolyArc(void* p);      // int32, int32, double
void SwapElemRefRec(void* p);   // the int16 at +2 and the int32 at +4 of an 8-byte element reference
void SwapPolySubRec(void* p);   // the 40-byte polygon sub-record

// ---- The other-order flag ------------------------------------------------------------------------

// Set by the plan reader while it reads data of the other byte order; the record swaps do nothing
// while it is clear.
void SetOtherByteOrder(bool on);
bool IsOtherByteOrder();

// ---- Element records -------------------------------------------------------------------------------

// The 48 bytes every record begins with, its time stamp shifted from the 1904 to the 1970 epoch.
void SwapElemHead(void* rec);

// Swaps the records lying in [offset, offset + length) of an element table handle, walked by the
// record size of the type, when the other-order flag is set. The range is cut to the handle.
void SwapNodeRec(tb::Handle table, int32_t offset, int32_t length);
void SwapHotRec(tb::Handle table, int32_t offset, int32_t length);
void SwapWallRec(tb::Handle table, int32_t offset, int32_t length);
void SwapWall2Rec(tb::Handle table, int32_t offset, int32_t length);
void SwapColuRec(tb::Handle table, int32_t offset, int32_t length);
void SwapGableRec(tb::Handle table, int32_t offset, int32_t length);
void SwapWindDoorRec(tb::Handle table, int32_t offset, int32_t length);
void SwapSymbRec(tb::Handle table, int32_t offset, int32_t length);
void SwapRoomRec(tb::Handle table, int32_t offset, int32_t length);
void SwapCeilRec(tb::Handle table, int32_t offset, int32_t length);
void SwapOldRoofRec(tb::Handle table, int32_t offset, int32_t length);
void SwapNewRoofRec(tb::Handle table, int32_t offset, int32_t length);
void SwapLevDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapRadDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapAngDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapElDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapDimElemRec(tb::Handle table, int32_t offset, int32_t length);
void SwapWinDimRec(tb::Handle table, int32_t offset, int32_t length);
void SwapHatchRec(tb::Handle table, int32_t offset, int32_t length);
void SwapNoteRec(tb::Handle table, int32_t offset, int32_t length);
void SwapLabelRec(tb::Handle table, int32_t offset, int32_t length);
void SwapWordRec(tb::Handle table, int32_t offset, int32_t length);
void SwapLineRec(tb::Handle table, int32_t offset, int32_t length);
void SwapArcCircRec(tb::Handle table, int32_t offset, int32_t length);
void SwapSplineRec(tb::Handle table, int32_t offset, int32_t length);
void SwapPictObjRec(tb::Handle table, int32_t offset, int32_t length);
void SwapArrowRec(tb::Handle table, int32_t offset, int32_t length);
void SwapCutPlaneRec(tb::Handle table, int32_t offset, int32_t length);
void SwapCameraRec(tb::Handle table, int32_t offset, int32_t length);
void SwapCamSetRec(tb::Handle table, int32_t offset, int32_t length);
void SwapGroupRec(tb::Handle table, int32_t offset, int32_t length);

// The own fields of the shared layouts: the first 216 bytes of Symb, Light, VirtSy and Room records
// and the first 168 bytes of Note and Label records, header excluded.
void SwapSymbCore(void* rec);
void SwapNoteCore(void* rec);

// The record layouts as the conversion treats them, one table per routine above.
enum RecordLayoutId : int16_t {
  kLayoutNode,
  kLayoutHot,
  kLayoutWall,
  kLayoutWall2,
  kLayoutColu,
  kLayoutGable,
  kLayoutWindDoor,
  kLayoutSymb,
  kLayoutRoom,
  kLayoutCeil,
  kLayoutOldRoof,
  kLayoutNewRoof,
  kLayoutLevDim,
  kLayoutRadDim,
  kLayoutAngDim,
  kLayoutElDim,
  kLayoutDim,
  kLayoutDimElem,
  kLayoutWinDim,
  kLayoutHatch,
  kLayoutNote,
  kLayoutLabel,
  kLayoutWord,
  kLayoutLine,
  kLayoutArcCirc,
  kLayoutSpline,
  kLayoutPictObj,
  kLayoutArrow,
  kLayoutCutPlane,
  kLayoutCamera,
  kLayoutCamSet,
  kLayoutGroup,
  kLayoutCount,
};

// Kinds of the runs of a layout: values of 2, 4 or 8 bytes; chars areas translated through the current
// table or through the table of the script of the font whose int16 lies at fontOffset; polygon
// sub-records; element references; single bytes never converted.
enum FieldKind : uint8_t { kField2, kField4, kField8, kFieldChars, kFieldFontChars, kFieldPolySub, kFieldElemRef, kFieldBytes };

struct FieldRun {
  uint16_t offset;
  FieldKind kind;
  uint16_t count;       // values, sub-records or references; bytes of chars and single bytes
  uint16_t fontOffset;  // kFieldFontChars only
};

struct RecordLayout {
  const char* name;
  int32_t recordSize;
  const FieldRun* runs;  // from offset 48, in offset order
  int32_t runCount;
};

const RecordLayout& GetRecordLayout(RecordLayoutId id);

// One record of a layout converted in place: in (from the other order into the own, texts into Windows
// characters) or out (from the own order into the order of platform, texts into its characters). Out
// followed by in gives back the record.
void SwapRecordIn(RecordLayoutId id, char* rec);
void SwapRecordOut(RecordLayoutId id, char* rec, int16_t platform);
