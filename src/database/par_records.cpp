/*
 * Finds, reads, edits, compares and merges parameter records packed one after another in a block
 * of memory. ParRecordLength is the gate for every walk: a walk starts at offset 0, asks it for
 * the length, stops on 0 and otherwise adds the length to reach the next record. Lookups turn a
 * name, position or letter into a byte offset, and the readers and StoreIntoRecord work from that
 * offset. BuildRecord makes the bytes of appended, rewritten and letter records. An offset stays
 * good only until a store changes a record's length, because the records behind it then move.
 */
#include "database/par_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "geom/angles_arcs.h"

namespace {

constexpr int16_t kFail = -1111;
// The type a string record gets when a number replaces its text, and the type of the records in a
// letter list.
constexpr int16_t kParReal = 4;
// Absolute tolerance for numbers in SameParValues; a difference of exactly this much still counts
// as equal.
constexpr double kSameValue = 0.00001;

// Copies the bytes instead of casting the pointer, because nothing in the walk checks that a
// record starts at an aligned address.
int32_t ReadI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes of a handle, never more than it holds: size < 0 asks for the whole handle.
int32_t ListSize(tb::Handle list, int32_t size) {
  // A nil or emptied handle counts as 0 bytes, so callers can test size > 0 before they touch
  // *list.
  if (list == nullptr || *list == nullptr) return 0;
  const int32_t have = GetHdlSize(list);
  // For a handle of 48 bytes, size -1 and size 100 both give 48, while size 24 gives 24.
  return size < 0 || size > have ? have : size;
}

// Length without the zero; it looks at no more than room bytes, so a longer string is simply cut
// there.
size_t BoundedLen(const char* s, size_t room) { return s == nullptr ? 0 : strnlen(s, room); }

// A whole record's bytes. withEmptyText keeps the zero of an empty value text for numeric types too,
// as appended records have it.
std::vector<char> BuildRecord(const char* name, size_t nameLen, int16_t type, double value, const char* text,
                              bool withEmptyText) {
  // The text counts for string records alone; a numeric record ignores it even when the caller
  // passes one.
  const size_t textLen = type == kParString ? BoundedLen(text, kParTextMax) : 0;
  size_t len = kParNameOffset + nameLen + 1;
  // A string record needs its text and the zero behind it; a numeric one with withEmptyText needs
  // just the one extra zero.
  if (type == kParString || withEmptyText) len += textLen + 1;
  // Rounds up to a multiple of 8. Name "abc" with text "hello" needs 16 + 4 + 6 = 26 bytes and
  // gets 32; a numeric record with a name of 7 letters needs exactly 24, or 25 and so 32 with the
  // empty text.
  len = (len + 7) & ~static_cast<size_t>(7);
  if (len < static_cast<size_t>(kParRecMin)) len = kParRecMin;
  // The zero fill supplies the ends of name and text, the reserved field, the value of a string
  // record and the padding, so the copies below write none of these.
  std::vector<char> rec(len, 0);
  const int32_t len32 = static_cast<int32_t>(len);
  std::memcpy(&rec[0], &len32, 4);
  std::memcpy(&rec[4], &type, 2);
  if (type != kParString) std::memcpy(&rec[8], &value, 8);
  if (nameLen > 0) std::memcpy(&rec[kParNameOffset], name, nameLen);
  if (textLen > 0) std::memcpy(&rec[kParNameOffset + nameLen + 1], text, textLen);
  return rec;
}

// Offset of the first record of that name (without case) among the first count records (count < 0:
// all); its position to *position.
int32_t FindByName(const char* records, int32_t size, const char* name, int32_t count, int32_t* position) {
  // Set first, so that each way out without a match leaves -1 there.
  if (position != nullptr) *position = -1;
  if (records == nullptr || name == nullptr) return -1;
  int32_t at = 0;
  // With a negative count the walk ends only at a match or at the first record that is not whole,
  // which includes the end of the list.
  for (int32_t p = 0; count < 0 || p < count; ++p) {
    const int32_t len = ParRecordLength(records, size, at);
    if (len == 0) return -1;
    // The comparison may read up to the zero of the stored name, since ParRecordLength has just
    // shown that this zero lies inside the record.
    if (EqualStrNoCase(records + at + kParNameOffset, name)) {
      if (position != nullptr) *position = p;
      return at;
    }
    at += len;
  }
  return -1;
}

bool IsWholeType(int16_t type) {
  switch (type) {
    case 0:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return true;
    default: return false;
  }
}

// Offset of the first record of the type whose name is the one letter, or -1.
int32_t FindLetter(const char* records, int32_t size, char letter, int16_t type) {
  // Made into a string so that the letter goes through the same comparison without case as other
  // names. 'a' finds "A" but not "AB", and a record with the right name but another type is passed
  // over.
  const char name[2] = {letter, 0};
  for (int32_t at = 0;;) {
    const int32_t len = ParRecordLength(records, size, at);
    if (len == 0) return -1;
    if (ParRecordType(records + at) == type && EqualStrNoCase(records + at + kParNameOffset, name)) return at;
    at += len;
  }
}

double ColourValue(uint16_t component) { return component / 65535.0; }

uint16_t ColourComponent(double value) {
  if (!(value > 0.0)) return 0;  // also NaN
  if (value >= 1.0) return 65535;
  // The cast drops the fraction: 0.5 gives 32767.5 and is stored as 32767.
  return static_cast<uint16_t>(value * 65535.0);
}

// Outcome of a store: kDone when length and type stayed the same, kLayout when either changed,
// kRefused when the record is not whole or checkType forbids the value, kNoMemory when the list
// could not grow.
enum class Store { kDone, kLayout, kRefused, kNoMemory };

// Overwrites a number in place, or rebuilds the record and shifts the ones behind it. The caller
// must have made sure that list and *list are not nil, because *list is read without a test.
Store StoreIntoRecord(tb::Handle list, int32_t offset, double value, const char* text, bool checkType) {
  const int32_t size = ListSize(list, -1);
  const int32_t len = ParRecordLength(*list, size, offset);
  if (len == 0) return Store::kRefused;
  const char* rec = *list + offset;
  const int16_t type = ParRecordType(rec);
  const bool isText = text != nullptr;
  // Refuses when exactly one of the record and the new value is a text.
  if (checkType && (type == kParString) != isText) return Store::kRefused;
  // A number for a numeric record replaces just the 8 value bytes; the record keeps its type, and
  // nothing moves.
  if (!isText && type != kParString) {
    std::memcpy(*list + offset + 8, &value, sizeof value);
    return Store::kDone;
  }
  // A text, or a number into a string record: the record is made anew under its own name.
  const size_t nameLen = strnlen(rec + kParNameOffset, static_cast<size_t>(len - kParNameOffset));
  const int16_t newType = isText ? kParString : kParReal;
  // Built in memory of its own before the list is resized: rec points into the list's block, which
  // may move, so the name has to be copied out first.
  const std::vector<char> now = BuildRecord(rec + kParNameOffset, nameLen, newType, value, text, false);
  const int32_t newLen = static_cast<int32_t>(now.size());
  // The bytes behind the record. With size 96, offset 24, len 24 and newLen 32, tail is 48 and
  // total is 104.
  const int32_t tail = size - offset - len;
  const int32_t total = size - len + newLen;
  // Growing comes before any byte is moved, so when it fails the records are still as they were.
  // *list is read again afterwards, because the block may have a new address.
  if (newLen > len && SetHandleSizeErr(list, total) != 0) return Store::kNoMemory;
  // Old and new place of the tail can overlap, which memmove allows and memcpy does not.
  std::memmove(*list + offset + newLen, *list + offset + len, static_cast<size_t>(tail));
  std::memcpy(*list + offset, now.data(), now.size());
  // Shrinking has to wait until the tail has moved down, or its last bytes would be cut off.
  if (newLen < len) SetHandleSizeErr(list, total);  // shrinking cannot fail to keep the bytes
  // A new text whose record rounds to the same length in a record that was already a string gives
  // kDone: every offset in the list is still good.
  return newLen != len || newType != type ? Store::kLayout : Store::kDone;
}

}  // namespace

int16_t ParRecordType(const char* rec) {
  int16_t t;
  std::memcpy(&t, rec + 4, sizeof t);
  return t;
}

double ParRecordValue(const char* rec) {
  double v;
  std::memcpy(&v, rec + 8, sizeof v);
  return v;
}

const char* ParRecordName(const char* rec) { return rec + kParNameOffset; }

const char* ParRecordString(const char* rec) {
  // Meant for string records, where the text is known to end inside the record. A numeric record
  // may stop right after the name: with 7 letters in 24 bytes the result points just past its end.
  return rec + kParNameOffset + std::strlen(rec + kParNameOffset) + 1;
}

int32_t ParRecordLength(const char* records, int32_t size, int32_t offset) {
  // At the end of a list size - offset is 0, so this test is also the normal end of a walk.
  if (records == nullptr || offset < 0 || size - offset < kParRecMin) return 0;
  const char* rec = records + offset;
  const int32_t len = ReadI32(rec);
  // The lower bound makes every walk move forward, and the upper one keeps offset + length within
  // size, so callers can add the length without a check of their own.
  if (len < kParRecMin || len > size - offset) return 0;
  // The search covers the bytes from the name to the record's end, at least 8 of them.
  const void* nameEnd = std::memchr(rec + kParNameOffset, 0, static_cast<size_t>(len - kParNameOffset));
  if (nameEnd == nullptr) return 0;
  if (ParRecordType(rec) == kParString) {
    const char* text = static_cast<const char*>(nameEnd) + 1;
    // When the zero of the name is the record's last byte, room is 0 and there is no place for
    // even an empty text, so the record is refused.
    const int32_t room = static_cast<int32_t>(rec + len - text);
    if (room <= 0 || std::memchr(text, 0, static_cast<size_t>(room)) == nullptr) return 0;
  }
  return len;
}

int32_t FindParAtPosition(const char* records, int32_t size, int32_t position) {
  if (position < 0) return -1;
  int32_t at = 0;
  for (int32_t p = 0;; ++p) {
    const int32_t len = ParRecordLength(records, size, at);
    if (len == 0) return -1;
    // Tested after the length check, so the offset returned belongs to a whole record.
    if (p == position) return at;
    at += len;
  }
}

bool ReadParRecord(const char* records, int32_t size, int32_t offset, int16_t* type, double* value, char* name,
                   char* text) {
  // Validates the record itself, so callers may pass any offset; on false none of the outs has
  // been written.
  const int32_t len = ParRecordLength(records, size, offset);
  if (len == 0) return false;
  const char* r = records + offset;
  const int16_t t = ParRecordType(r);
  if (type) *type = t;
  // Copied for string records too, where BuildRecord leaves 0.
  if (value) *value = ParRecordValue(r);
  const size_t nameLen = strnlen(r + kParNameOffset, static_cast<size_t>(len - kParNameOffset));
  if (name) {
    // Cut at 255 bytes so that the zero still fits a buffer of 256; a record from elsewhere may
    // hold a longer name.
    const size_t n = nameLen < kParTextMax ? nameLen : kParTextMax;
    std::memcpy(name, r + kParNameOffset, n);
    name[n] = 0;
  }
  if (text) {
    // A numeric record thus gives an empty text instead of leaving the buffer as it was.
    text[0] = 0;
    const size_t at = kParNameOffset + nameLen + 1;
    if (t == kParString) {
      size_t n = strnlen(r + at, static_cast<size_t>(len) - at);
      if (n > kParTextMax) n = kParTextMax;
      std::memcpy(text, r + at, n);
      text[n] = 0;
    }
  }
  return true;
}

bool GetParValue(tb::Handle list, int32_t size, const char* name, char* textOut, double* valueOut) {
  size = ListSize(list, size);
  const int32_t at = size > 0 ? FindParOffset(*list, size, name) : -1;
  if (at < 0) return false;
  int16_t type = 0;
  // The type is read first, because it decides which of the two outs is needed; the other one is
  // left untouched.
  if (!ReadParRecord(*list, size, at, &type, nullptr, nullptr, nullptr)) return false;
  if (type == kParString) return textOut != nullptr && ReadParRecord(*list, size, at, nullptr, nullptr, nullptr, textOut);
  return valueOut != nullptr && ReadParRecord(*list, size, at, nullptr, valueOut, nullptr, nullptr);
}

bool GetParValueEx(tb::Handle* listVar, const char* name, char* textOut, double* valueOut, int16_t* typeOut,
                   int32_t* indexOut) {
  if (indexOut != nullptr) *indexOut = -1;
  if (listVar == nullptr) return false;
  const tb::Handle list = *listVar;
  const int32_t size = ListSize(list, -1);
  int32_t position = -1;
  const int32_t at = size > 0 ? FindByName(*list, size, name, -1, &position) : -1;
  if (at < 0) return false;
  // Position and type are filled in before the value is fetched, so the caller gets them even when
  // the result is false because the out for this type is nil.
  if (indexOut != nullptr) *indexOut = position;
  if (typeOut != nullptr) ReadParRecord(*list, size, at, typeOut, nullptr, nullptr, nullptr);
  return GetParValue(list, size, name, textOut, valueOut);
}

void GetParNameByIndex(tb::Handle list, int32_t size, int32_t position, char* nameOut) {
  if (nameOut == nullptr) return;
  nameOut[0] = 0;
  size = ListSize(list, size);
  if (size <= 0) return;
  // Turns the 1-based position into a 0-based one; position 0 becomes -1, which FindParAtPosition
  // turns down, and the name stays empty.
  const int32_t at = FindParAtPosition(*list, size, position - 1);
  if (at >= 0) ReadParRecord(*list, size, at, nullptr, nullptr, nameOut, nullptr);
}

bool HasPar(tb::Handle list, const char* name) { return FindParInList(list, name) >= 0; }

int32_t FindParOffset(const char* records, int32_t size, const char* name) {
  return FindByName(records, size, name, -1, nullptr);
}

int32_t FindParInList(tb::Handle list, const char* name) { return FindParInListAt(list, name, nullptr); }

int32_t FindParInListAt(tb::Handle list, const char* name, int32_t* positionOut) {
  const int32_t size = ListSize(list, -1);
  if (size <= 0) {
    // FindByName is not called for an empty list, so its "not found" position has to be set here.
    if (positionOut != nullptr) *positionOut = -1;
    return -1;
  }
  return FindByName(*list, size, name, -1, positionOut);
}

int32_t CountPars(const void* records, tb::Handle list, int32_t size) {
  const char* p = static_cast<const char*>(records);
  // A given list replaces both records and size; an empty one counts 0 and does not fall back to
  // records.
  if (list != nullptr) {
    size = ListSize(list, -1);
    p = size > 0 ? *list : nullptr;
  }
  if (p == nullptr || size <= 0) return 0;
  int32_t n = 0;
  // n goes up only after a whole record has been passed, so at the first bad record it is the
  // number of good ones before it.
  for (int32_t at = 0;; ++n) {
    const int32_t len = ParRecordLength(p, size, at);
    if (len == 0) return n;
    at += len;
  }
}

int16_t SetParValue(tb::Handle list, int32_t* sizeVar, int32_t position, const char* name, double value,
                    const char* text, bool checkType, int16_t* errorOut) {
  const int32_t size = ListSize(list, -1);
  // Set before the checks, so that the caller knows the size on failure as well.
  if (sizeVar != nullptr) *sizeVar = size;
  if (list == nullptr || *list == nullptr || (position < 0 && name == nullptr)) {
    if (errorOut != nullptr) *errorOut = -2;
    return kFail;
  }
  // A name wins over a position; the position matters only when name is nil.
  const int32_t at = name != nullptr ? FindParOffset(*list, size, name) : FindParAtPosition(*list, size, position);
  if (at < 0) {
    if (errorOut != nullptr) *errorOut = 0;
    return kFail;
  }
  const Store result = StoreIntoRecord(list, at, value, text, checkType);
  // Read again from the handle, because the store may have grown or shrunk the list.
  if (sizeVar != nullptr) *sizeVar = ListSize(list, -1);
  if (result == Store::kRefused || result == Store::kNoMemory) {
    if (errorOut != nullptr) *errorOut = result == Store::kRefused ? -1 : kFail;
    return kFail;
  }
  return 0;
}

// False does not mean failure: a number stored in place gives false just as a refused store does.
// True tells the caller that offsets it kept may be out of date.
bool SetParRecord(tb::Handle list, int32_t* sizeVar, int32_t offset, double value, const char* text, bool checkType) {
  if (list == nullptr || *list == nullptr) return false;
  const Store result = StoreIntoRecord(list, offset, value, text, checkType);
  if (sizeVar != nullptr) *sizeVar = ListSize(list, -1);
  return result == Store::kLayout;
}

int16_t AppendParRecord(tb::Handle* listVar, tb::Handle* descriptionsVar, const char* name, int16_t type,
                        double value, const char* text, const char* description) {
  if (listVar == nullptr || name == nullptr) return kFail;
  // The name is cut at 255 bytes. A numeric record "A" takes 16 + 2 + 1 = 19 bytes here, rounded
  // up to 24.
  const std::vector<char> rec = BuildRecord(name, BoundedLen(name, kParTextMax), type, value, text, true);
  const int32_t add = static_cast<int32_t>(rec.size());
  if (*listVar == nullptr) {
    if (NewHandleClearErr(listVar, add) != 0) return kFail;
    std::memcpy(**listVar, rec.data(), rec.size());
  } else {
    const int32_t old = GetHdlSize(*listVar);
    if (SetHandleSizeErr(*listVar, old + add) != 0) return kFail;
    // The block is reached through the handle again, since resizing may have moved it.
    std::memcpy(**listVar + old, rec.data(), rec.size());
  }
  if (descriptionsVar == nullptr) return 0;
  const char* d = description != nullptr ? description : "";
  // Counts the closing zero, so a missing description still adds one byte and the strings stay in
  // step with the records appended alongside them.
  const int32_t dLen = static_cast<int32_t>(BoundedLen(d, kParTextMax)) + 1;
  int32_t old = 0;
  if (*descriptionsVar == nullptr) {
    if (NewHandleClearErr(descriptionsVar, dLen) != 0) return kFail;
  } else {
    old = GetHdlSize(*descriptionsVar);
    if (SetHandleSizeErr(*descriptionsVar, old + dLen) != 0) return kFail;
  }
  // Copies the text without its end; the zero is written separately because a description cut at
  // 255 bytes has none at that place.
  std::memcpy(**descriptionsVar + old, d, static_cast<size_t>(dLen - 1));
  (**descriptionsVar)[old + dLen - 1] = 0;
  return 0;
}

// Both blocks must hold at least size bytes, as the one size serves for the two of them.
bool SameParValues(int32_t size, const char* listA, const char* listB) {
  // Two nil lists are the same; one nil list differs from any other.
  if (listA == nullptr || listB == nullptr) return listA == listB;
  for (int32_t at = 0; at < size;) {
    const int32_t lenA = ParRecordLength(listA, size, at);
    const int32_t lenB = ParRecordLength(listB, size, at);
    // Equal lengths keep both lists in step, which is why a single offset is enough.
    if (lenA != lenB) return false;
    // Bytes past the valid records are compared as they are.
    if (lenA == 0) return std::memcmp(listA + at, listB + at, static_cast<size_t>(size - at)) == 0;
    int16_t typeA = 0, typeB = 0;
    double valueA = 0, valueB = 0;
    char nameA[256], nameB[256], textA[256], textB[256];
    ReadParRecord(listA, size, at, &typeA, &valueA, nameA, textA);
    ReadParRecord(listB, size, at, &typeB, &valueB, nameB, textB);
    if (typeA != typeB || !EqualStr(nameA, nameB)) return false;
    // Written as a negated <= so that a NaN on either side counts as a difference. 1.0 and
    // 1.000005 are equal here, 1.0 and 1.001 are not.
    if (typeA == kParString ? !EqualStr(textA, textB) : !(std::fabs(valueA - valueB) <= kSameValue)) return false;
    at += lenA;
  }
  return true;
}

bool SameParLayout(const char* recordsA, int32_t countA, int32_t sizeA, char* recordsB, int32_t countB,
                   int32_t sizeB, bool* filledOut) {
  if (filledOut != nullptr) *filledOut = false;
  if (countA != countB) return false;
  // With an untyped record in B every record is walked, so that each takes its type.
  bool untyped = false;
  for (int32_t p = 0, at = 0; p < countB; ++p) {
    const int32_t len = ParRecordLength(recordsB, sizeB, at);
    // No answer is needed yet: the loop below meets the same record and returns false there.
    if (len == 0) break;
    if (ParRecordType(recordsB + at) == kParUntyped) untyped = true;
    at += len;
  }
  bool same = true;
  int32_t atA = 0, atB = 0;
  for (int32_t p = 0; p < countA; ++p) {
    const int32_t lenA = ParRecordLength(recordsA, sizeA, atA);
    const int32_t lenB = ParRecordLength(recordsB, sizeB, atB);
    if (lenA == 0 || lenB == 0) return false;
    const int16_t typeA = ParRecordType(recordsA + atA);
    int16_t typeB = ParRecordType(recordsB + atB);
    // The type is written into B's own record, so B is changed even when the result is false.
    // After that the types agree, and only the names can still differ.
    if (typeB == kParUntyped) {
      std::memcpy(recordsB + atB + 4, &typeA, sizeof typeA);
      typeB = typeA;
      if (filledOut != nullptr) *filledOut = true;
    }
    if (typeA != typeB || !EqualStrNoCase(recordsA + atA + kParNameOffset, recordsB + atB + kParNameOffset)) {
      same = false;
      // With untyped records in B the difference is only remembered, so that later ones still get
      // their type.
      if (!untyped) return false;
    }
    atA += lenA;
    atB += lenB;
  }
  return same;
}

void MergeParLists(const char* partRecords, int32_t partCount, int32_t partSize, const char* elemRecords,
                   int32_t elemCount, int32_t elemSize, tb::Handle* resultOut) {
  if (resultOut == nullptr) return;
  *resultOut = nullptr;
  std::vector<char> out;
  // Negative sizes count as 0 here, because a negative number turned into size_t would ask for a
  // huge block.
  out.reserve(static_cast<size_t>(std::max(0, partSize)) + static_cast<size_t>(std::max(0, elemSize)));
  int32_t at = 0;
  for (int32_t p = 0; p < partCount; ++p) {
    const int32_t len = ParRecordLength(partRecords, partSize, at);
    if (len == 0) break;
    const char* part = partRecords + at;
    const int16_t partType = ParRecordType(part);
    // Searches the first elemCount records alone; when the element has a name twice, the first one
    // counts.
    const int32_t e = FindByName(elemRecords, elemSize, part + kParNameOffset, elemCount, nullptr);
    const char* take = part;
    int32_t takeLen = len;
    int16_t elemType = 0;
    if (e >= 0) {
      elemType = ParRecordType(elemRecords + e);
      if (elemType == kParUntyped) elemType = partType;
      // Two numeric types need not match: for a part record of type 4 and an element record of
      // type 6 the element's is taken and stays type 6. A text and a number never replace each
      // other.
      if (elemType == partType || (elemType != kParString && partType != kParString)) {
        take = elemRecords + e;
        takeLen = ParRecordLength(elemRecords, elemSize, e);
      }
    }
    const size_t from = out.size();
    out.insert(out.end(), take, take + takeLen);
    // Matters for an untyped element record, whose copy gets the part's type; for the others it
    // writes the type they already have. The element's own list is not changed.
    if (take != part) std::memcpy(&out[from + 4], &elemType, sizeof elemType);
    at += len;
  }
  // Without any part record this asks for a handle of 0 bytes, and the copy below is skipped.
  if (NewHandleClearErr(resultOut, static_cast<int32_t>(out.size())) != 0) {
    *resultOut = nullptr;
    return;
  }
  if (!out.empty()) std::memcpy(**resultOut, out.data(), out.size());
}

int16_t NewLetterParList(const double* values, tb::Handle* listOut, int32_t* sizeOut) {
  if (sizeOut != nullptr) *sizeOut = 0;
  if (listOut == nullptr) return kFail;
  *listOut = nullptr;
  if (NewHandleClearErr(listOut, kLetterParListSize) != 0) {
    *listOut = nullptr;
    return kFail;
  }
  for (int32_t i = 0; i < 26; ++i) {
    const char name = static_cast<char>('A' + i);
    // name is a single char without a zero behind it; that works because BuildRecord copies by the
    // given length.
    const std::vector<char> rec = BuildRecord(&name, 1, kParReal, values != nullptr ? values[i] : 0.0, nullptr, false);
    // Each record takes 16 + 1 + 1 = 18 bytes rounded up to 24, so record i starts at i * 24: "C"
    // lies at 48, and all 26 fill the 624 bytes exactly.
    std::memcpy(**listOut + i * kParRecMin, rec.data(), rec.size());
  }
  if (sizeOut != nullptr) *sizeOut = kLetterParListSize;
  return 0;
}

void SetLetterPar(tb::Handle list, int32_t size, char letter, int16_t type, double value) {
  size = ListSize(list, size);
  if (size <= 0) return;
  const int32_t at = FindLetter(*list, size, letter, type);
  if (at < 0) return;
  // Rounded before storing, so that a record of a whole-number type never gets a fraction from
  // here.
  if (IsWholeType(type)) value = RoundDbl(value);
  std::memcpy(*list + at + 8, &value, sizeof value);
}

double GetLetterPar(tb::Handle list, int32_t size, char letter, int16_t type) {
  size = ListSize(list, size);
  if (size <= 0) return 0.0;
  const int32_t at = FindLetter(*list, size, letter, type);
  // 0 can mean a missing record or a stored zero; a caller that must tell them apart has to look
  // the record up.
  return at < 0 ? 0.0 : ParRecordValue(*list + at);
}

void SetLampColorPars(tb::Handle list, const tb::RGBColor& colour) {
  // Each component finds its own record, so a list that lacks one of the letters still takes the
  // others.
  SetLetterPar(list, -1, 'D', kParColour, ColourValue(colour.red));
  SetLetterPar(list, -1, 'E', kParColour, ColourValue(colour.green));
  SetLetterPar(list, -1, 'F', kParColour, ColourValue(colour.blue));
}

void GetLampColorPars(tb::RGBColor* colourOut, tb::Handle list) {
  if (colourOut == nullptr) return;
  // A missing record reads as 0, so a list without these records gives black.
  colourOut->red = ColourComponent(GetLetterPar(list, -1, 'D', kParColour));
  colourOut->green = ColourComponent(GetLetterPar(list, -1, 'E', kParColour));
  colourOut->blue = ColourComponent(GetLetterPar(list, -1, 'F', kParColour));
}

int32_t FindParRecord(tb::Handle list, int32_t position) {
  const int32_t size = ListSize(list, -1);
  return size > 0 ? FindParAtPosition(*list, size, position) : -1;
}
