// Parameter lists: the named values of a library part and the values a placed element keeps of its
// own (its parameter memo). A list is records one after the other in a handle, nothing between them:
//
//   0  int32   length   bytes of the whole record, a multiple of 8, at least 24
//   4  int16   type     12 is the only string type; -1 not yet known (takes the part's type)
//   6  int16   reserved 0
//   8  double  value    unused (0) for type 12
//   16 chars   name     zero-terminated, compared without case
//      chars   text     type 12 only: the zero-terminated value text after the name
//
// Lists come from part files and plan files that other people wrote: every walk takes a record only
// when its length is at least 24, does not pass the end of the list and its name (and a type-12
// record's text) ends inside it. The list ends at the first record that fails; lookups beyond it
// find nothing.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"

constexpr int16_t kParString = 12;
constexpr int16_t kParUntyped = -1;
constexpr int16_t kParColour = 6;
constexpr int32_t kParNameOffset = 16;
constexpr int32_t kParRecMin = 24;
constexpr int32_t kParTextMax = 255;  // longest value text and name a record holds
constexpr int32_t kLetterParListSize = 26 * kParRecMin;

// ---- Records in a handle (size < 0: the handle's size; never more than the handle holds) ----

// The named record's value: a type-12 record copies its text (256 bytes) to textOut, any other type
// its 8-byte value to valueOut; false when not found or when the out it needs is nil.
bool GetParValue(tb::Handle list, int32_t size, const char* name, char* textOut, double* valueOut);
// GetParValue on the whole handle, with the record's type and 0-based position (-1 when not found).
bool GetParValueEx(tb::Handle* listVar, const char* name, char* textOut, double* valueOut, int16_t* typeOut,
                   int32_t* indexOut);
// The name (256 bytes) of the record at the 1-based position; empty when there is none.
void GetParNameByIndex(tb::Handle list, int32_t size, int32_t position, char* nameOut);
bool HasPar(tb::Handle list, const char* name);
// Byte offset of the first record of that name, or -1; on a handle; and with its 0-based position.
int32_t FindParOffset(const char* records, int32_t size, const char* name);
int32_t FindParInList(tb::Handle list, const char* name);
int32_t FindParInListAt(tb::Handle list, const char* name, int32_t* positionOut);
// Number of valid records: of list's block when list is given, else of records and size.
int32_t CountPars(const void* records, tb::Handle list, int32_t size);

// Stores a number (text nil) or a text into the record named name, or without a name into the one at
// the 0-based position. 0 when stored, -1111 when not; then errorOut (may be nil) tells why: -2 no
// list or neither position nor name, 0 no such record, -1 with checkType a text for a numeric record
// or a number for a type-12 one; -1111 memory. sizeVar (may be nil) gets the list's size after.
int16_t SetParValue(tb::Handle list, int32_t* sizeVar, int32_t position, const char* name, double value,
                    const char* text, bool checkType, int16_t* errorOut);
// Stores a value into the record at offset; true when the list's layout changed. With checkType a
// type-12 record takes only a text and a numeric one only a number. Without it a text makes the
// record type 12 and a number makes a type-12 record type 4. The record is resized and the records
// after it moved. A record that is not whole stores nothing.
bool SetParRecord(tb::Handle list, int32_t* sizeVar, int32_t offset, double value, const char* text, bool checkType);
// Appends a record (a new list when *listVar is nil) and, with descriptionsVar, its description (or
// an empty one) as a zero-terminated string. 0, or -1111 (nil name or memory short).
int16_t AppendParRecord(tb::Handle* listVar, tb::Handle* descriptionsVar, const char* name, int16_t type,
                        double value, const char* text, const char* description);

// True when both lists hold over size bytes the same lengths, types, names (with case) and values
// (texts equal, numbers within 0.00001).
bool SameParValues(int32_t size, const char* listA, const char* listB);
// True when the counts are equal and each record of B has the type and name (without case) of A's
// record at its position. A record of B of type -1 takes A's type (filledOut set) and the comparison
// goes on past a difference; without one the first difference ends it.
bool SameParLayout(const char* recordsA, int32_t countA, int32_t sizeA, char* recordsB, int32_t countB,
                   int32_t sizeB, bool* filledOut);
// A new list in the part's order: each part record takes the element's record of the same name
// (without case) when the types are equal or both numeric (an untyped element record takes the part's
// type), else the part's own; element records the part lacks are dropped. *resultOut nil when memory
// is short.
void MergeParLists(const char* partRecords, int32_t partCount, int32_t partSize, const char* elemRecords,
                   int32_t elemCount, int32_t elemSize, tb::Handle* resultOut);

// A new list of 26 records "A" to "Z" of type 4 with the given 26 values (0 without). 0 or -1111.
int16_t NewLetterParList(const double* values, tb::Handle* listOut, int32_t* sizeOut);
// The first record of that type whose name is the one letter (without case); types 0, 5, 7, 8, 9,
// 10 and 11 take whole numbers. GetLetterPar gives 0 when there is none.
void SetLetterPar(tb::Handle list, int32_t size, char letter, int16_t type, double value);
double GetLetterPar(tb::Handle list, int32_t size, char letter, int16_t type);
// A lamp's light colour in its type-6 records "D", "E" and "F" (component / 65535); values outside
// 0..1 are taken as 0 or 1.
void SetLampColorPars(tb::Handle list, const tb::RGBColor& colour);
void GetLampColorPars(tb::RGBColor* colourOut, tb::Handle list);

// ---- Walking ----

// The fields of a record that is whole (ParRecordLength above 0).
int16_t ParRecordType(const char* rec);
double ParRecordValue(const char* rec);
const char* ParRecordName(const char* rec);
const char* ParRecordString(const char* rec);  // the value text after the name (type 12)
// Byte offset of the record at the 0-based position, or -1.
int32_t FindParAtPosition(const char* records, int32_t size, int32_t position);
// Length of the record at offset when it is whole (see above), else 0.
int32_t ParRecordLength(const char* records, int32_t size, int32_t offset);
// The record at offset: type, value, name and text (each out may be nil; texts hold 256 bytes).
bool ReadParRecord(const char* records, int32_t size, int32_t offset, int16_t* type, double* value, char* name,
                   char* text);
// Byte offset of the record at the 0-based position of a handle's whole block, or -1 when the list
// is shorter or a length on the way is bad.
int32_t FindParRecord(tb::Handle list, int32_t position);
