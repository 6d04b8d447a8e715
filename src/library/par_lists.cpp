/*
 * Builds, checks and reads the parameter lists of library parts and fits the parameters of placed
 * elements to them. A list is one block: header, records with A and B first, then the
 * descriptions, which are matched to the records by order alone, so a record and its description
 * must be added together. AddParToList, GetLibPartParList and MergeElemPars run CheckParList first
 * and then rely on its bounds. SyncElemPars loads a part, lets MergeElemPars bring the element's
 * memo in line with it and stores the memo index that comes back. Temporary handles are disposed
 * of here; returned handles and filled outputs belong to the caller.
 */
#include "library/par_lists.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "database/memo_handles.h"
#include "database/element_tables.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/record_heap.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/room_stamp_part.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kOwnOrder = 0x5757;
constexpr int32_t kRecordsAt = kParListHeaderSize;

// Adding 7 and clearing the low three bits gives the next multiple of 8: 18 becomes 24, and 24
// stays 24.
int32_t RoundTo8(int32_t n) { return (n + 7) & ~7; }

// Returns a copy, which stays valid when the handle is resized; a change to it counts only once it
// is copied back into the block.
ParListHeader HeaderOf(tb::Handle h) {
  ParListHeader head{};
  std::memcpy(&head, *h, sizeof head);
  return head;
}

}  // namespace

// The length is settled before the first byte is written, so a result of 0 leaves out untouched. A
// text record named "Mat" with the value "Oak" needs 16 + 4 + 4 = 24 bytes.
int32_t MakeParRecord(char* out, int32_t room, const char* name, int16_t type, double value, const char* text) {
  if (name == nullptr || name[0] == '\0') return 0;
  const int32_t nameLen = static_cast<int32_t>(std::strlen(name)) + 1;
  // Both lengths include the closing zero. A record of another type has no text part at all, while
  // a text record has at least the single zero of an empty text.
  int32_t textLen = type == kParTypeText ? static_cast<int32_t>(std::strlen(text != nullptr ? text : "")) + 1 : 0;
  // A text value that does not fit is dropped: the record keeps its name and an empty text.
  if (textLen > 1 && RoundTo8(16 + nameLen + textLen) > room) {
    textLen = 1;
    text = "";
  }
  const int32_t length = RoundTo8(16 + nameLen + textLen);
  // Dropping the text may not have been enough: a name that is too long for the room on its own
  // fails here.
  if (out == nullptr || length > room) return 0;
  // Clearing the whole record first supplies the padding zeros, the reserved field and, for a text
  // record, a zero value field.
  std::memset(out, 0, static_cast<size_t>(length));
  PutLongAt(out, length);
  PutShortAt(out + 4, type);
  if (type != kParTypeText) std::memcpy(out + 8, &value, sizeof value);
  std::memcpy(out + 16, name, static_cast<size_t>(nameLen));
  if (textLen > 0) std::memcpy(out + 16 + nameLen, text != nullptr ? text : "", static_cast<size_t>(textLen));
  return length;
}

void InitParListHeader(ParListHeader* header, int16_t kind) {
  std::memset(header, 0, sizeof *header);
  header->byteOrder = kOwnOrder;
  header->version = 14;
  header->optByte = 1;
  header->optBits = kind == 1 || kind == 2 ? 7 : 0;
  header->symLayers = 0xFFFF;
}

tb::Handle NewParList(int16_t kind, double a, double b) {
  char records[48];
  // A one-letter name takes 2 bytes, so each record is 16 + 2 = 18, rounded up to 24. Two of them
  // fill the 48 bytes exactly, and any other length means the fixed offsets below would be wrong.
  if (MakeParRecord(records, 24, "A", kParTypeLength, a, nullptr) != 24 ||
      MakeParRecord(records + 24, 24, "B", kParTypeLength, b, nullptr) != 24) {
    return nullptr;
  }
  ParListHeader header{};
  InitParListHeader(&header, kind);
  header.recordCount = 2;
  header.recordLength = 48;
  // The descriptions of A and B are empty: two zeros, padded to 8.
  header.descLength = 8;
  header.descOffset = kRecordsAt + 48;
  tb::Handle h = NewHdlClear(kRecordsAt + 48 + 8);
  if (h == nullptr) return nullptr;
  std::memcpy(*h, &header, sizeof header);
  std::memcpy(*h + kRecordsAt, records, sizeof records);
  return h;
}

// Takes the records and descriptions out as copies, enlarges the handle and writes everything
// back, because the longer record area pushes the description block towards the end.
int16_t AddParToList(tb::Handle pard, const char* name, int16_t type, double value, const char* text,
                     const char* description) {
  if (pard == nullptr || CheckParList(*pard, GetHdlSize(pard)) != 0) return -1;
  // Room for the 16 fixed bytes plus a name and a text of 255 characters each with their zeros;
  // 528 is itself a multiple of 8, so rounding up cannot exceed it.
  char record[16 + 2 * 256];
  const int32_t length = MakeParRecord(record, static_cast<int32_t>(sizeof record), name, type, value, text);
  if (length == 0) return -1;
  ParListHeader header = HeaderOf(pard);
  // The used bytes of the description block: up to the zero that ends the last description.
  const int32_t descAt = header.descLength > 0 ? header.descOffset : kRecordsAt + header.recordLength;
  int32_t used = 0;
  // Walks one string per record instead of taking descLength, since the padding zeros would
  // otherwise count as empty descriptions. With only A and B, used is 2 out of 8; a new
  // description "Width" takes 6 more bytes, and the block still fits in 8.
  for (int32_t i = 0; i < header.recordCount && used < header.descLength; ++i) {
    const char* at = *pard + descAt + used;
    used += static_cast<int32_t>(strnlen(at, static_cast<size_t>(header.descLength - used))) + 1;
  }
  if (used > header.descLength) used = header.descLength;
  const char* desc = description != nullptr ? description : "";
  const int32_t descLen = static_cast<int32_t>(std::strlen(desc)) + 1;
  const int32_t newDescLength = RoundTo8(used + descLen);
  // Both copies must be taken before the resize, which may move the block, and before the writes
  // below, which overlap the old description area.
  std::string descs(*pard + descAt, static_cast<size_t>(used));
  descs.append(desc, static_cast<size_t>(descLen));
  descs.resize(static_cast<size_t>(newDescLength), '\0');
  const std::string records(*pard + kRecordsAt, static_cast<size_t>(header.recordLength));
  const int32_t total = kRecordsAt + header.recordLength + length + newDescLength;
  SetHdlSize(pard, total);
  // Nothing has been written to the block yet, so the header in it still describes the old list.
  if (GetMemError() != 0 || GetHdlSize(pard) != total) return -1111;
  header.recordCount += 1;
  header.recordLength += length;
  header.descLength = newDescLength;
  header.descOffset = kRecordsAt + header.recordLength;
  std::memcpy(*pard, &header, sizeof header);
  std::memcpy(*pard + kRecordsAt, records.data(), records.size());
  std::memcpy(*pard + kRecordsAt + records.size(), record, static_cast<size_t>(length));
  std::memcpy(*pard + header.descOffset, descs.data(), descs.size());
  return 0;
}

// Walks the records from the start by their own lengths; each test makes the next read possible,
// so the order of the tests matters.
int16_t CheckParList(const void* data, int32_t size) {
  if (data == nullptr || size < kParListHeaderSize) return -1;
  ParListHeader header{};
  std::memcpy(&header, data, sizeof header);
  const auto* bytes = static_cast<const char*>(data);
  // The area is compared with size - 96, which cannot be negative after the size test above;
  // adding the header size to an untrusted length could overflow.
  if (header.byteOrder != kOwnOrder || header.recordCount < 0 || header.recordLength < 0 ||
      header.recordLength > size - kRecordsAt) {
    return -1;
  }
  int32_t at = 0;
  int32_t count = 0;
  while (at < header.recordLength) {
    const int32_t length = GetLongAt(bytes + kRecordsAt + at);
    // The minimum of 24 keeps the fixed fields inside the record and makes the walk advance; the
    // last test keeps the whole record inside the area.
    if (length < kParRecordMin || length % 8 != 0 || length > header.recordLength - at) return -1;
    const char* rec = bytes + kRecordsAt + at;
    const size_t nameRoom = static_cast<size_t>(length - 16);
    const size_t nameLen = strnlen(rec + 16, nameRoom);
    if (nameLen == nameRoom) return -1;  // the name's zero lies past the record
    if (GetShortAt(rec + 4) == kParTypeText) {
      // What is left after the name and its zero must hold at least the zero of the text. In a
      // record of 24 bytes a name of 7 characters uses up all 8 bytes, so a text record of that
      // shape is refused.
      const size_t textRoom = nameRoom - nameLen - 1;
      if (textRoom == 0 || strnlen(rec + 16 + nameLen + 1, textRoom) == textRoom) return -1;
    }
    at += length;
    ++count;
  }
  // Later loops run on recordCount, so it has to agree with the number of records actually walked.
  if (count != header.recordCount) return -1;
  // Length and offset both zero mean that there is no block; if either is set, both must be valid.
  // Comparing the length with size minus offset avoids an overflow.
  if (header.descLength != 0 || header.descOffset != 0) {
    if (header.descLength < 0 || header.descLength % 8 != 0 || header.descOffset < kRecordsAt ||
        header.descOffset > size || header.descLength > size - header.descOffset) {
      return -1;
    }
  }
  // The same rule as for the descriptions, except that this length need not be a multiple of 8.
  if (header.nomTextLength != 0 || header.nomTextOffset != 0) {
    if (header.nomTextLength < 0 || header.nomTextOffset < kRecordsAt || header.nomTextOffset > size ||
        header.nomTextLength > size - header.nomTextOffset) {
      return -1;
    }
  }
  return 0;
}

int32_t CountParRecords(const void* records, int32_t size) { return CountPars(records, nullptr, size); }

namespace {

// Also the number of entries an offsetsOut array must have. In MergeElemPars the limit counts A
// and B, which leaves 62 parameters for the element.
constexpr int32_t kMaxMergedPars = 64;
// A and B are skipped by this fixed distance, so both must be records of the minimum length, as
// NewParList writes them.
constexpr int32_t kABLength = 2 * kParRecordMin;
constexpr int16_t kRoomStampTextsList = 2050;
constexpr int16_t kRoomStampFirstText = 9;

// The string list and count of the fixed parameters whose descriptions are built in; false for
// kinds without them.
bool BuiltInDescriptions(int16_t kind, int16_t* list, int16_t* first, int16_t* count) {
  // Indexed by kind - 8, in step with the list numbers: kind 9 reads 13 texts from list 2052,
  // starting at item 1.
  static constexpr int16_t kPropCounts[] = {21, 13, 12, 14, 9};  // wall, column, slab, roof, fill
  if (kind == kLibKindRoomStamp) {
    *list = kRoomStampTextsList;
    *first = kRoomStampFirstText;
    *count = 17;
    return true;
  }
  if (kind >= 8 && kind <= 12) {
    *list = static_cast<int16_t>(2051 + (kind - 8));
    *first = 1;  // string lists count their items from 1
    *count = kPropCounts[kind - 8];
    return true;
  }
  return false;
}

// PARD data of the default room-stamp parameters, their descriptions empty; nil when memory is short.
tb::Handle NewRoomDefaultPard() {
  // The default records come without A and B, so they are placed behind the two that NewParList
  // makes. The handle made here passes to the caller.
  tb::Handle records = NewDefRoomStampParams();
  if (records == nullptr) return nullptr;
  const int32_t size = GetHdlSize(records);
  const int32_t count = CountPars(*records, nullptr, size);
  tb::Handle pard = NewParList(kLibKindRoomStamp, 0.0, 0.0);
  if (pard == nullptr) {
    DisposeHdl(records);
    return nullptr;
  }
  ParListHeader header = HeaderOf(pard);
  header.recordCount = static_cast<int16_t>(2 + count);
  header.recordLength = kABLength + size;
  // An empty description is one zero byte, so the block needs a byte per record: 2 + 17 = 19 would
  // be rounded up to 24.
  header.descLength = RoundTo8(2 + count);
  header.descOffset = kRecordsAt + header.recordLength;
  const int32_t total = header.descOffset + header.descLength;
  if (SetHandleSizeErr(pard, total) != 0) {
    DisposeHdl(records);
    DisposeHdl(pard);
    return nullptr;
  }
  std::memcpy(*pard, &header, sizeof header);
  std::memcpy(*pard + kRecordsAt + kABLength, *records, static_cast<size_t>(size));
  std::memset(*pard + header.descOffset, 0, static_cast<size_t>(header.descLength));
  DisposeHdl(records);
  return pard;
}

// Puts bytes into *var: a new handle, or the existing one resized. False when memory is short.
bool PutBytes(tb::Handle* var, const std::string& bytes) {
  // An output the caller did not ask for counts as success, so the other one is still delivered.
  if (var == nullptr) return true;
  const int32_t n = static_cast<int32_t>(bytes.size());
  if (*var == nullptr ? NewHandleClearErr(var, n) != 0 : SetHandleSizeErr(*var, n) != 0) return false;
  if (n > 0) std::memcpy(**var, bytes.data(), bytes.size());
  return true;
}

void EmptyOut(tb::Handle* var) {
  if (var != nullptr && *var != nullptr) SetHandleSizeErr(*var, 0);
}

// Bytes of the first count records of a record area.
int32_t BytesOfRecords(const char* records, int32_t size, int32_t count) {
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t len = ParRecordLength(records, size, at);
    if (len == 0) break;
    at += len;
  }
  return at;
}

}  // namespace

// Copies the records and descriptions into strings first and fills the outputs last. The source
// handle is only read, and only the room defaults made here are disposed of; a list that came from
// the caller or the part is left alone.
void GetLibPartParList(int32_t partIndex, tb::Handle pard, bool withAB, tb::Handle* recordsOut, int32_t* offsetsOut,
                       tb::Handle* descriptionsOut, bool asRoomStamp) {
  // Cleared before the first return, so a caller that gets no list finds 0 in each entry.
  if (offsetsOut != nullptr) std::memset(offsetsOut, 0, kMaxMergedPars * sizeof(int32_t));
  int16_t kind = 0;
  tb::Handle own = nullptr;  // the room defaults made here
  if (pard == nullptr) {
    const bool loaded = partIndex > 0 && LoadLibPartData(partIndex) == 0;
    if (loaded) pard = LibPartParameters(partIndex);
    if ((!loaded || pard == nullptr) && !asRoomStamp) {
      EmptyOut(recordsOut);
      EmptyOut(descriptionsOut);
      return;
    }
  }
  LoadedLibPartInfo info{};
  if (partIndex > 0 && GetLoadedLibPart(partIndex, &info)) kind = info.kind;
  // For a room stamp, part index 0 replaces even a list the caller passed in. The handle is kept
  // in own as well, because it has to be released on each way out from here.
  if (asRoomStamp && (pard == nullptr || partIndex == 0)) pard = own = NewRoomDefaultPard();
  if (asRoomStamp) kind = kLibKindRoomStamp;
  const int32_t size = pard != nullptr && *pard != nullptr ? GetHdlSize(pard) : 0;
  if (size < kRecordsAt || CheckParList(*pard, size) != 0) {
    EmptyOut(recordsOut);
    EmptyOut(descriptionsOut);
    if (own != nullptr) DisposeHdl(own);
    return;
  }
  const ParListHeader header = HeaderOf(pard);
  const char* data = *pard;
  // Records: CheckParList keeps the area inside the data.
  const int32_t from = withAB ? kRecordsAt : kRecordsAt + kABLength;
  // May come out zero or negative when the list is shorter than A and B; the records are then
  // returned empty.
  const int32_t length = withAB ? header.recordLength : header.recordLength - kABLength;
  const std::string records = length > 0 ? std::string(data + from, static_cast<size_t>(length)) : std::string();
  // Descriptions, the built-in ones of the fixed parameters put in after those of A and B.
  std::string block;
  if (header.descLength > 0 && header.descOffset > 0) block.assign(data + header.descOffset, static_cast<size_t>(header.descLength));
  std::string descs;
  int16_t list = 0, first = 0, fixed = 0;
  if (BuiltInDescriptions(kind, &list, &first, &fixed)) {
    // A and B keep one byte each, which is the zero of an empty description.
    descs = block.size() >= 2 ? block.substr(0, 2) : std::string(2, '\0');
    for (int16_t i = 0; i < fixed; ++i) {
      char text[256] = "";
      tb::getindstring(text, list, static_cast<int16_t>(first + i));
      descs.append(text);
      descs.push_back('\0');
    }
    // The block has a single zero byte for each built-in description, and these are stepped over.
    // For a wall, with 21 fixed parameters, copying resumes at byte 23 with the description of the
    // first parameter after them.
    const size_t skip = 2 + static_cast<size_t>(fixed);
    if (block.size() > skip) descs.append(block, skip, std::string::npos);
  } else {
    descs = block;
  }
  descs.push_back('\0');  // every description ends inside the handle
  if (!PutBytes(recordsOut, records) || !PutBytes(descriptionsOut, descs)) {
    EmptyOut(recordsOut);
    EmptyOut(descriptionsOut);
  }
  if (offsetsOut != nullptr) {
    // Without A and B the slots start at the third record, but the descriptions of A and B are
    // still in the result. If those are empty, slot 0 gets offset 3: two zero bytes lie before it,
    // and offsets count from 1.
    const int32_t skipped = withAB ? 0 : 2;
    int32_t at = 0;
    for (int32_t i = 0; i < header.recordCount && at < static_cast<int32_t>(descs.size()); ++i) {
      const int32_t slot = i - skipped;
      if (slot >= kMaxMergedPars) break;
      if (slot >= 0) offsetsOut[slot] = at + 1;
      at += static_cast<int32_t>(std::strlen(descs.c_str() + at)) + 1;
    }
  }
  if (own != nullptr) DisposeHdl(own);
}

// The defaults are written first, so a part without a list or a position outside it needs no
// handling of its own.
void GetLibPartParByIndex(int32_t partIndex, int32_t position, char* nameOut, int16_t* typeOut, double* valueOut,
                          char* textOut, char* descriptionOut) {
  if (nameOut != nullptr) std::strcpy(nameOut, "A");
  if (typeOut != nullptr) *typeOut = kParTypeLength;
  if (valueOut != nullptr) *valueOut = 1.0;
  if (textOut != nullptr) textOut[0] = 0;
  if (descriptionOut != nullptr) descriptionOut[0] = 0;
  tb::Handle records = nullptr, descs = nullptr;
  int32_t offsets[kMaxMergedPars];
  GetLibPartParList(partIndex, nullptr, true, &records, offsets, &descs, false);
  const int32_t size = records != nullptr ? GetHdlSize(records) : 0;
  // Positions count from 1 here and from 0 in FindParAtPosition.
  const int32_t at = size > 0 ? FindParAtPosition(*records, size, position - 1) : -1;
  if (at >= 0) {
    ReadParRecord(*records, size, at, typeOut, valueOut, nameOut, textOut);
    const int32_t dSize = descs != nullptr ? GetHdlSize(descs) : 0;
    if (descriptionOut != nullptr && position >= 1 && position <= kMaxMergedPars && offsets[position - 1] > 0 &&
        offsets[position - 1] <= dSize) {
      const char* d = *descs + offsets[position - 1] - 1;
      // Limited both by the end of the handle and by 255, which leaves the last byte of a 256-byte
      // buffer for the zero.
      const size_t n = strnlen(d, std::min<size_t>(static_cast<size_t>(dSize - offsets[position - 1] + 1), 255));
      std::memcpy(descriptionOut, d, n);
      descriptionOut[n] = 0;
    }
  }
  if (records != nullptr) DisposeHdl(records);
  if (descs != nullptr) DisposeHdl(descs);
}

// Bad data, or no memory for the new list, returns the memo index unchanged, so the element keeps
// the parameters it has.
int32_t MergeElemPars(tb::Handle pard, int32_t memo) {
  const int32_t size = pard != nullptr && *pard != nullptr ? GetHdlSize(pard) : 0;
  if (size < kRecordsAt || CheckParList(*pard, size) != 0) return memo;
  const ParListHeader header = HeaderOf(pard);
  const int32_t count = std::min<int32_t>(header.recordCount, kMaxMergedPars);
  if (count > 2 && header.recordLength > kABLength) {
    const char* own = *pard + kRecordsAt + kABLength;
    // Measures only the records within the limit, because the list may hold more than count.
    const int32_t ownSize = BytesOfRecords(own, header.recordLength - kABLength, count - 2);
    int32_t memoCount = 0, memoSize = 0;
    char* data = memo > 0 ? GetAddParMemoData(memo, &memoCount, &memoSize) : nullptr;
    tb::Handle result = nullptr;
    if (data != nullptr && memoSize > 0) {
      memoCount = CountPars(data, nullptr, memoSize);
      bool filled = false;
      // A layout that already matches leaves result nil, so nothing is stored and the memo keeps
      // its index and its values.
      if (count != memoCount + 2 || !SameParLayout(own, count - 2, ownSize, data, memoCount, memoSize, &filled)) {
        MergeParLists(own, count - 2, ownSize, data, memoCount, memoSize, &result);
        if (result == nullptr) return memo;
      } else if (filled) {
        // The types were filled into the memo's own bytes, so its checksum has to follow.
        UpdMemoCheckSum(memo);
      }
    } else {
      result = NewHdl(ownSize);
      if (result == nullptr) return memo;
      std::memcpy(*result, own, static_cast<size_t>(ownSize));
    }
    if (result != nullptr) {
      // Works on the local copy of the index; the caller learns of a new one only through the
      // return value.
      StoreHandleMemo(&memo, result);
      DisposeHdl(result);
    }
    return memo;
  }
  if (memo > 0) {
    int32_t memoCount = 0, memoSize = 0;
    const char* data = GetAddParMemoData(memo, &memoCount, &memoSize);
    int16_t firstType = 0;
    // Reached when the part has no parameters of its own. A memo whose first record has a type is
    // kept; one that is empty, unreadable or untyped is given up.
    if (data == nullptr || memoSize <= 0 || !ReadParRecord(data, memoSize, 0, &firstType, nullptr, nullptr, nullptr) ||
        firstType == kParUntyped) {
      tb::Handle empty = NewHdl(0);
      if (empty != nullptr) {
        StoreHandleMemo(&memo, empty);
        DisposeHdl(empty);
      }
      memo = 0;
    }
  }
  return memo;
}

// Finds the memo index by its offset in the record, because the field lies elsewhere in each
// record type; doors share the window layout and lamps the object layout.
bool SyncElemPars(int32_t elemInd, int32_t part, int16_t kind) {
  ElemTypeCode type{};
  size_t addParAt = 0;
  switch (kind) {
    case kLibKindDoor: type = kDoorType, addParAt = offsetof(Wind, addPar); break;
    case kLibKindWindow: type = kWindType, addParAt = offsetof(Wind, addPar); break;
    case kLibKindObject: type = kSymbType, addParAt = offsetof(Symb, addPar); break;
    case kLibKindLamp: type = kLightType, addParAt = offsetof(Symb, addPar); break;
    case kLibKindRoomStamp: type = kRoomType, addParAt = offsetof(Room, addPar); break;
    default: return false;
  }
  if (elemInd < 1 || elemInd > GetElemCount(type, nullptr, false) || part < 1) return false;
  if (LoadLibPartData(part) != 0) return false;
  tb::Handle pard = LibPartParameters(part);
  if (pard == nullptr) return false;
  ElemHead* head = GetElemRec(type, elemInd);
  if (head == nullptr) return false;
  int32_t memo = 0;
  std::memcpy(&memo, reinterpret_cast<const char*>(head) + addParAt, sizeof memo);
  const int32_t now = MergeElemPars(pard, memo);
  // An unchanged index means the element record needs no write, even if the memo's contents were
  // updated in place.
  if (now == memo) return false;
  // The merge may have moved the tables' blocks: the record is looked up again.
  head = GetElemRec(type, elemInd);
  if (head == nullptr) return false;
  std::memcpy(reinterpret_cast<char*>(head) + addParAt, &now, sizeof now);
  // Must come after the new index is in the record, since the checksum is meant to cover it.
  UpdElemCheckSum(head, false);
  return true;
}
