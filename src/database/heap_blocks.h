// Typed access to the blocks of the record heap: reading a block into new handles, addresses of its
// arrays in place, writing a block from handles or pointers, replacing and duplicating blocks.
//
// Every reader first checks the block's kind header against its payload size: each array named by a
// count and an offset must lie whole inside the payload, start after the header and, where it is
// handed out as a typed pointer, be aligned for its type. A block that fails is treated like a block
// of another kind (null, 0 or false), never read past its end.
//
// In-place addresses are valid until the next heap allocation. Arrays handed out as char* (NET_
// items, Bezier items, room data, roof sides, links, pictures) have no alignment promise: copy their
// records with memcpy.
//
// Writers take their data from outside the heap: a source inside the heap may move while the new
// block is allocated. Writers return false for an invalid index, a negative size or an unknown kind;
// when the block cannot be allocated the index entry becomes -1.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Reading into new handles. Each output handle is null after a failure; allocation failures dispose
// what was made and show the memory alert.
bool GetPolyMemo(int32_t ind, tb::Handle* coords, tb::Handle* ends, tb::Handle* arcs);
// GetPolyMemo into the caller's buffers, for drawers that read many polygons: each array's bytes
// go into a buffer grown to hold them (its size the bytes in whole elements), no handle is made.
// False, the buffers emptied, where GetPolyMemo fails.
bool ReadPolyMemo(int32_t ind, std::vector<Coord>* coords, std::vector<int32_t>* ends, std::vector<PolyArc>* arcs);
bool GetTextMemo(int32_t ind, tb::Handle* text, tb::Handle* lineStarts);
bool GetBezierMemo(int32_t ind, tb::Handle* points, tb::Handle* items);
bool GetNetMemo(int32_t ind, tb::Handle* array1, tb::Handle* array2, tb::Handle* array3,
                tb::Handle* array4);
bool GetMemoBlockHdl(int32_t ind, tb::Handle* h, int kind);
bool GetPictMemo(int32_t ind, tb::Handle* h);
bool GetSymbImMemo(int32_t ind, tb::Handle* h);
bool GetRoomDataMemo(int32_t ind, tb::Handle* h);
bool GetRoofSideMemo(int32_t ind, tb::Handle* h);
bool GetConnMemo(int32_t ind, tb::Handle* h);
bool GetGrInMemo(int32_t ind, tb::Handle* h);
// With h, the data through GetMemoBlockHdl; without, only the block is checked. value and n may be
// null.
bool GetLinkMemo(int32_t ind, int32_t* value, int32_t* n, tb::Handle* h);
// The parameter list of an ADDP block; withAB puts the parameters A and B in front (48 bytes, count
// 2 higher), and gives a handle of A and B alone for an invalid index.
bool GetAddParMemo(int32_t ind, tb::Handle* h, int32_t* count, bool withAB);
bool MakeAbParHeader(tb::Handle* h, int32_t* count);
// GetAddParMemo on the floor plan's heap while another window's database is current.
bool GetPlanAddParMemo(int32_t ind, tb::Handle* h, int32_t* count, bool withAB);

// Addresses and counts in place.
Coord* GetPolyCoords(int32_t ind);
int32_t* GetPolyEnds(int32_t ind);
PolyArc* GetPolyArcs(int32_t ind);
// Copies coordinate i (0..point count) into *c; false and nothing copied otherwise.
bool GetPolyCoord(int32_t ind, int32_t i, Coord* c);
int32_t GetPolyPointCount(int32_t ind);
int32_t GetPolyContourCount(int32_t ind);
int32_t GetPolyArcCount(int32_t ind);
char* GetTextMemoStr(int32_t ind);
int32_t GetTextMemoLength(int32_t ind);
int16_t* GetTextMemoStyles(int32_t ind);
int16_t GetTextMemoStyleCount(int32_t ind);
char* GetAddParMemoData(int32_t ind, int32_t* count, int32_t* size);
Coord* GetNetMemoCoords(int32_t ind);
int16_t* GetNetMemoEdges(int32_t ind);
int16_t* GetNetMemoFaces(int32_t ind);
char* GetNetMemoItems(int32_t ind);
int16_t GetNetMemoFlags(int32_t ind);
Coord* GetBezierMemoCoords(int32_t ind);
char* GetBezierMemoItems(int32_t ind);
int32_t GetBezierMemoNum(int32_t ind);
int32_t GetPictMemoSize(int32_t ind);
char* GetSymbImMemoData(int32_t ind, int32_t* size);
char* GetRoomDataMemoData(int32_t ind);
char* GetRoofSideMemoData(int32_t ind);
int32_t GetRoofSideMemoCount(int32_t ind);
int32_t* GetConnMemoData(int32_t ind);
int32_t GetConnMemoCount(int32_t ind);
char* GetGrInMemoData(int32_t ind);
char* GetLinkMemoData(int32_t ind, int32_t* value, int32_t* n);

// Writing.
bool WritePolyMemo(int32_t ind, tb::Handle coordsH, tb::Handle endsH, tb::Handle arcsH,
                   const void* coordsP, const void* endsP, const void* arcsP, int32_t coordBytes,
                   int32_t endBytes, int32_t arcBytes, bool check);
// Sizes from the handles (arcs may be null); disposes the handles on success.
bool PutPolyMemo(int32_t ind, tb::Handle* coords, tb::Handle* ends, tb::Handle* arcs, bool check);
bool WritePolyMemoFromPtrs(int32_t ind, const Coord* coords, const int32_t* ends,
                           const PolyArc* arcs, int32_t n, int32_t c, int32_t a);
bool PutMemoBlock(int32_t ind, tb::Handle handle, const void* pointer, int32_t size, int kind);
bool PutAddParMemo(int32_t ind, tb::Handle* h, bool dispose);
bool PutPictMemo(int32_t ind, tb::Handle* h);
bool PutSymbImMemo(int32_t ind, tb::Handle* h);
bool PutRoomDataMemo(int32_t ind, tb::Handle* h);
bool PutRoofSideMemo(int32_t ind, tb::Handle* h);
bool PutConnMemo(int32_t ind, tb::Handle* h);
bool PutGrInMemo(int32_t ind, tb::Handle* h);
bool PutPictMemoFrom(int32_t ind, const void* p, int32_t size);
bool PutRoofSideMemoFrom(int32_t ind, const void* p, int32_t n);
bool PutRoomDataMemoFrom(int32_t ind, const void* p, int32_t n);
bool PutLinkMemo(int32_t ind, int32_t value, int32_t n, tb::Handle* h);
// kind 2: first array the line starts, second the text; kind 6: first the points, second the items.
bool WriteTextBezMemo(int32_t ind, tb::Handle h1, tb::Handle h2, const void* p1, const void* p2,
                      int32_t size1, int32_t size2, int kind);
bool PutTextMemo(int32_t ind, tb::Handle* text, tb::Handle* lineStarts);
bool PutTextMemoPtrs(int32_t ind, tb::Ptr text, tb::Ptr lineStarts);
bool PutTextMemoData(int32_t ind, const void* text, const void* lineStarts, int32_t textLen,
                     int32_t lineStartLen);
bool PutBezierMemo(int32_t ind, tb::Handle* points, tb::Handle* items);
bool PutBezierMemoPtrs(int32_t ind, const void* points, const void* items, int32_t pointBytes,
                       int32_t itemBytes);
// From handles, or from pointers with byte sizes where a handle is null.
bool WriteNetMemo(int32_t ind, const tb::Handle h[4], const void* const p[4],
                  const int32_t bytes[4]);
bool PutNetMemo(int32_t ind, tb::Handle* array1, tb::Handle* array2, tb::Handle* array3,
                tb::Handle* array4);

// Replacing the block of ind (the handle variants take over the caller's handle).
bool ReplacePolyMemo(int32_t ind, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                     int32_t n, int32_t c, int32_t a);
bool ReplaceAddParMemo(int32_t ind, tb::Handle* h);
bool ReplaceRoofSideMemo(int32_t ind, const void* p, int32_t n);
bool ReplaceRoomDataMemo(int32_t ind, const void* p, int32_t n);
bool ReplacePictMemo(int32_t ind, tb::Handle* h);

// Duplicating: *ind holds a heap index on entry and the new block's index on return, 0 on failure.
// Nothing is done while MemFullFlag is set; a failure sets it (DupRoofSideMemo neither reads nor sets
// it and leaves an index of 0 alone; DupAddParMemo turns an index of 0 or less into 0 quietly).
void CopyPoly(int32_t* ind);
void DupTextMemo(int32_t* ind);
void DupRoomDataMemo(int32_t* ind);
void DupAddParMemo(int32_t* ind);
void DupNetMemo(int32_t* ind);
void DupPictMemo(int32_t* ind);
void DupBezierMemo(int32_t* ind);
void DupSymbImMemo(int32_t* ind);
void DupGrInMemo(int32_t* ind);
void DupRoofSideMemo(int32_t* ind);

// Disposal of handle variables that are not null; each variable is set to null.
void DisposeHdl2(tb::Handle* h1, tb::Handle* h2);
void DisposeHdl3(tb::Handle* h1, tb::Handle* h2, tb::Handle* h3);
void DisposeHdl4(tb::Handle* h1, tb::Handle* h2, tb::Handle* h3, tb::Handle* h4);
void DisposeHdlPair(tb::Handle* h1, tb::Handle* h2);
void DisposeHdl1(tb::Handle* h);
void DisposeHdlRef(tb::Handle* h);
// Returns first unchanged when *h is null; otherwise disposes *h, sets it to null and returns first.
int32_t DisposeHdlPass(int32_t first, tb::Handle* h);

// Contours of the polygon of heap index poly (vertices are 1-based point indexes).
int32_t GetPolyContourOfVertex(int32_t poly, int32_t v);
int32_t NextContourVertex(int32_t v, int32_t poly);
int32_t PrevContourVertex(int32_t v, int32_t poly);
// 0-based index of the first 16-byte entry whose first int32 equals key; -1 when none or no table.
int32_t FindKeyInTable16(const void* table, int32_t count, int32_t key);
