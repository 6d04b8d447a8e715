/*
 * Keeps Apple Event descriptors, lists and events as flat bytes in memory handles, together with a
 * table of handlers and a queue of pending events. Functions that read or extend a list or an
 * event first call Walk, which checks the layout and yields offsets; additions then go through
 * Append and SetCount. A built event passes to QueueAppleEvent, which takes over its handle.
 * PostPendingAppleEvent announces the front event as an ordinary event record, and
 * AEProcessAppleEvent uses that record to find the queued event by class and id, run its handler
 * and dispose it.
 */
#include "platform/toolbox/apple_events.h"

#include <cstring>
#include <deque>
#include <vector>

#include "platform/toolbox/memory.h"

namespace tb {
namespace {

// Layouts inside the data handles (native byte order, 4-byte alignment of every entry):
//   list:   int32 count, then items: uint32 type, int32 size, size bytes padded to 4
//   event:  uint32 class, uint32 id, int32 count, then parameters: uint32 keyword, uint32 type,
//           int32 size, uint8 read, 3 pad bytes, size bytes padded to 4
constexpr Size kListHead = 4;
constexpr Size kItemHead = 8;
constexpr Size kEventHead = 12;
constexpr Size kParamHead = 16;

// Rounds up to a multiple of 4: 5 gives (5 + 3) & ~3 = 8, while 8 stays 8.
Size Padded(Size n) { return (n + 3) & ~Size{3}; }

// Copying bytes avoids any demand on the alignment of p.
uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Positions are offsets from the start of the block, not pointers, so they stay right when the
// memory manager moves it.
struct Entry {
  Size head;   // offset of the entry
  uint32_t keyword;
  uint32_t type;
  Size data;   // offset of the data
  Size size;
};

// Walks the entries of a list or an event; false when anything lies outside the handle.
bool Walk(Handle h, bool event, std::vector<Entry>* out) {
  out->clear();
  if (h == nullptr || *h == nullptr) return false;
  const Size total = GetHandleSize(h);
  const Size head = event ? kEventHead : kListHead;
  if (total < head) return false;
  // The count is the last field of either head: at offset 0 in a list, at 8 in an event.
  const auto count = static_cast<int32_t>(Load32(*h + head - 4));
  const Size entryHead = event ? kParamHead : kItemHead;
  // Bounds the count by entries without data before the loop starts: a list of 20 bytes has room
  // for at most (20 - 4) / 8 = 2 items.
  if (count < 0 || count > (total - head) / entryHead) return false;
  Size off = head;
  for (int32_t i = 0; i < count; ++i) {
    if (total - off < entryHead) return false;
    Entry e{};
    e.head = off;
    if (event) {
      e.keyword = Load32(*h + off);
      e.type = Load32(*h + off + 4);
      e.size = static_cast<int32_t>(Load32(*h + off + 8));
    } else {
      // List items store no keyword, so the wildcard stands in for one.
      e.keyword = typeWildCard;
      e.type = Load32(*h + off);
      e.size = static_cast<int32_t>(Load32(*h + off + 4));
    }
    e.data = off + entryHead;
    // Compared by subtraction, because adding a stored size to an offset could overflow.
    if (e.size < 0 || e.size > total - e.data) return false;
    off = e.data + e.size;
    // The padding must lie inside the handle as well, even after the last entry.
    const Size pad = Padded(e.size) - e.size;
    if (pad > total - off) return false;
    off += pad;
    out->push_back(e);
  }
  return true;
}

bool IsEvent(const AEDesc* d) { return d != nullptr && d->descriptorType == typeAppleEvent; }

// Appends an entry's head and bytes to a handle.
OSErr Append(Handle h, const char* head, Size headSize, const void* data, Size size) {
  // The entry goes at the end of the handle, and the count is left to the caller, who raises it
  // only on success. data must not point into h, since growing may move the block.
  const Size at = GetHandleSize(h);
  const Size add = headSize + Padded(size);
  if (size < 0 || add < headSize || at > INT32_MAX - add) return paramErr;
  SetHandleSize(h, at + add);
  if (MemError() != noErr) return MemError();
  // *h is read anew after the resize, as the block may have a new address.
  std::memcpy(*h + at, head, static_cast<size_t>(headSize));
  if (size > 0) std::memcpy(*h + at + headSize, data, static_cast<size_t>(size));
  std::memset(*h + at + headSize + size, 0, static_cast<size_t>(Padded(size) - size));
  return noErr;
}

void SetCount(Handle h, Size countAt, int32_t count) { Store32(*h + countAt, static_cast<uint32_t>(count)); }

// Copies at most maximumSize bytes but reports the full size: 10 bytes into a buffer of 4 copy 4,
// set actualSize to 10 and still return noErr. A caller sees the cut by comparing the two. Null
// outputs are skipped.
OSErr CopyOut(const char* data, Size size, DescType type, DescType* typeCode, void* dataPtr, Size maximumSize,
              Size* actualSize) {
  if (maximumSize < 0) return paramErr;
  if (typeCode != nullptr) *typeCode = type;
  if (actualSize != nullptr) *actualSize = size;
  if (dataPtr != nullptr && size > 0) {
    std::memcpy(dataPtr, data, static_cast<size_t>(size < maximumSize ? size : maximumSize));
  }
  return noErr;
}

// Class, id and sys together identify an entry; AEInstallEventHandler keeps that combination
// unique.
struct HandlerEntry {
  AEEventClass evClass;
  AEEventID evID;
  AEEventHandlerProcPtr proc;
  int32_t refcon;
  bool sys;
};

std::vector<HandlerEntry> gHandlers;
// Owns the handles of its events until AEProcessAppleEvent takes one out or
// ClearPendingAppleEvents disposes them.
std::deque<AppleEvent> gPending;

// The wildcard counts only on the first side, which is the handler's.
bool Matches(uint32_t want, uint32_t have) { return want == typeWildCard || want == have; }

// Program handlers win over system handlers, even if the program's entry matches by wildcard and
// the system's exactly. Within each group the entry installed first wins. The pointer is good only
// until gHandlers changes.
const HandlerEntry* FindHandler(AEEventClass c, AEEventID id) {
  for (const HandlerEntry& h : gHandlers) {
    if (!h.sys && Matches(h.evClass, c) && Matches(h.evID, id)) return &h;
  }
  for (const HandlerEntry& h : gHandlers) {
    if (h.sys && Matches(h.evClass, c) && Matches(h.evID, id)) return &h;
  }
  return nullptr;
}

// Reads the first 8 bytes unchecked. For queued events the Walk in QueueAppleEvent has made sure
// that they exist.
void ClassAndID(const AppleEvent& e, AEEventClass* c, AEEventID* id) {
  *c = Load32(*e.dataHandle);
  *id = Load32(*e.dataHandle + 4);
}

}  // namespace

// Installing the same class, id and sys again swaps the procedure and refcon in place, so the
// entry keeps its rank in the search. Wildcards are compared literally here.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerProcPtr handler,
                            int32_t handlerRefcon, Boolean isSysHandler) {
  if (handler == nullptr) return paramErr;
  for (HandlerEntry& h : gHandlers) {
    if (h.evClass == theAEEventClass && h.evID == theAEEventID && h.sys == (isSysHandler != 0)) {
      h.proc = handler;
      h.refcon = handlerRefcon;
      return noErr;
    }
  }
  gHandlers.push_back(HandlerEntry{theAEEventClass, theAEEventID, handler, handlerRefcon, isSysHandler != 0});
  return noErr;
}

// A null handler removes the entry whatever its procedure is. A wildcard removes only an entry
// that was installed with that wildcard.
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerProcPtr handler,
                           Boolean isSysHandler) {
  for (size_t i = 0; i < gHandlers.size(); ++i) {
    const HandlerEntry& h = gHandlers[i];
    if (h.evClass == theAEEventClass && h.evID == theAEEventID && h.sys == (isSysHandler != 0) &&
        (handler == nullptr || h.proc == handler)) {
      gHandlers.erase(gHandlers.begin() + static_cast<std::ptrdiff_t>(i));
      return noErr;
    }
  }
  return errAEHandlerNotFound;
}

OSErr AEProcessAppleEvent(const EventRecord* theEventRecord) {
  if (theEventRecord == nullptr || theEventRecord->what != kHighLevelEvent) return errAENotAppleEvent;
  const auto evClass = static_cast<AEEventClass>(theEventRecord->message);
  AEEventID evID;
  // The id travels in the four bytes of the record's point, where PostPendingAppleEvent put it.
  std::memcpy(&evID, &theEventRecord->where, 4);
  for (auto it = gPending.begin(); it != gPending.end(); ++it) {
    AEEventClass c;
    AEEventID id;
    ClassAndID(*it, &c, &id);
    // Of several events with the same class and id, the one queued first is taken.
    if (c != evClass || id != evID) continue;
    AppleEvent event = *it;
    // Off the queue before the handler runs: the handler may itself queue or clear events, which
    // would invalidate the iterator.
    gPending.erase(it);
    OSErr err = errAEHandlerNotFound;
    if (const HandlerEntry* h = FindHandler(c, id)) {
      // The handler may install or remove handlers: call a copy.
      const HandlerEntry handler = *h;
      // The reply starts empty and is disposed after the call, so what a handler puts in it goes
      // no further.
      AppleEvent reply{typeNull, nullptr};
      err = handler.proc(&event, &reply, handler.refcon);
      AEDisposeDesc(&reply);
    }
    // Disposed with or without a handler: an event nobody handles is used up and gives
    // errAEHandlerNotFound.
    AEDisposeDesc(&event);
    return err;
  }
  return errAENotAppleEvent;
}

// The result is made an empty descriptor before the allocation, so a failure there leaves nothing
// to dispose. For typeNull the data is ignored and no handle is made.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
  if (result == nullptr || dataSize < 0 || (dataPtr == nullptr && dataSize > 0)) return paramErr;
  *result = AEDesc{typeNull, nullptr};
  if (typeCode == typeNull) return noErr;
  Handle h = NewHandle(dataSize);
  // The fallback keeps a failed allocation from being reported as noErr.
  if (h == nullptr) return MemError() != noErr ? MemError() : memFullErr;
  if (dataSize > 0) std::memcpy(*h, dataPtr, static_cast<size_t>(dataSize));
  *result = AEDesc{typeCode, h};
  return noErr;
}

// Makes plain lists only; factored lists and records are refused. The cleared head already reads
// as a count of 0.
OSErr AECreateList(const void*, Size factoredSize, Boolean isRecord, AEDescList* resultList) {
  if (resultList == nullptr || factoredSize != 0 || isRecord) return paramErr;
  *resultList = AEDesc{typeNull, nullptr};
  Handle h = NewHandleClear(kListHead);
  if (h == nullptr) return MemError() != noErr ? MemError() : memFullErr;
  *resultList = AEDesc{typeAEList, h};
  return noErr;
}

// Indexes start at 1. With three items, 0 and 4 append, 2 replaces the second item and 5 gives
// errAEIllegalIndex.
OSErr AEPutPtr(AEDescList* theAEDescList, int32_t index, DescType typeCode, const void* dataPtr, Size dataSize) {
  if (theAEDescList == nullptr || theAEDescList->descriptorType != typeAEList) return errAEWrongDataType;
  if (dataSize < 0 || (dataPtr == nullptr && dataSize > 0)) return paramErr;
  std::vector<Entry> items;
  Handle h = theAEDescList->dataHandle;
  if (!Walk(h, false, &items)) return errAECorruptData;
  const auto count = static_cast<int32_t>(items.size());
  if (index < 0 || index > count + 1) return errAEIllegalIndex;
  char head[kItemHead];
  Store32(head, typeCode);
  Store32(head + 4, static_cast<uint32_t>(dataSize));
  if (index == 0 || index == count + 1) {
    const OSErr err = Append(h, head, kItemHead, dataPtr, dataSize);
    if (err == noErr) SetCount(h, 0, count + 1);
    return err;
  }
  // Replace: rebuild the list with the new item in place.
  Handle rebuilt = NewHandleClear(kListHead);
  if (rebuilt == nullptr) return MemError() != noErr ? MemError() : memFullErr;
  OSErr err = noErr;
  for (int32_t i = 0; i < count && err == noErr; ++i) {
    if (i + 1 == index) {
      err = Append(rebuilt, head, kItemHead, dataPtr, dataSize);
    } else {
      // The old head is copied unchanged and carries type and size over; Append pads the data
      // again.
      err = Append(rebuilt, *h + items[i].head, kItemHead, *h + items[i].data, items[i].size);
    }
  }
  if (err != noErr) {
    DisposeHandle(rebuilt);
    return err;
  }
  // Only a complete copy gets its count and takes the place of the old handle, so a failure on the
  // way leaves the list as it was.
  SetCount(rebuilt, 0, count);
  DisposeHandle(h);
  theAEDescList->dataHandle = rebuilt;
  return noErr;
}

// The unnamed arguments are ignored. The cleared head gives the new event a parameter count of 0.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEDesc*, int16_t, int32_t,
                         AppleEvent* result) {
  if (result == nullptr) return paramErr;
  *result = AEDesc{typeNull, nullptr};
  Handle h = NewHandleClear(kEventHead);
  if (h == nullptr) return MemError() != noErr ? MemError() : memFullErr;
  Store32(*h, theAEEventClass);
  Store32(*h + 4, theAEEventID);
  *result = AEDesc{typeAppleEvent, h};
  return noErr;
}

OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
  if (!IsEvent(theAppleEvent) || theAEDesc == nullptr) return errAEWrongDataType;
  std::vector<Entry> params;
  Handle h = theAppleEvent->dataHandle;
  if (!Walk(h, true, &params)) return errAECorruptData;
  for (const Entry& p : params) {
    if (p.keyword == theAEKeyword) return paramErr;  // one value per keyword
  }
  // A descriptor without a handle, such as an empty one, becomes a parameter of size 0.
  const Size size = theAEDesc->dataHandle != nullptr && *theAEDesc->dataHandle != nullptr
                        ? GetHandleSize(theAEDesc->dataHandle)
                        : 0;
  // Zeroes the read byte too, so a new parameter counts as missed until AEGetParamDesc finds it.
  char head[kParamHead] = {};
  Store32(head, theAEKeyword);
  Store32(head + 4, theAEDesc->descriptorType);
  Store32(head + 8, static_cast<uint32_t>(size));
  // Copy the bytes first: the source may be moved by the growth of the event's handle.
  std::vector<char> bytes(static_cast<size_t>(size));
  if (size > 0) std::memcpy(bytes.data(), *theAEDesc->dataHandle, static_cast<size_t>(size));
  const OSErr err = Append(h, head, kParamHead, bytes.data(), size);
  if (err == noErr) SetCount(h, 8, static_cast<int32_t>(params.size()) + 1);
  return err;
}

// Gives a copy of the parameter in its own type or, when a list is asked for, wraps a single value
// in a list of one item. No other conversion is made. The caller disposes the result.
OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result) {
  if (result == nullptr) return paramErr;
  *result = AEDesc{typeNull, nullptr};
  if (theAppleEvent == nullptr || theAppleEvent->dataHandle == nullptr) return errAEDescNotFound;
  if (!IsEvent(theAppleEvent)) return errAENotAEDesc;
  std::vector<Entry> params;
  Handle h = theAppleEvent->dataHandle;
  if (!Walk(h, true, &params)) return errAECorruptData;
  for (const Entry& p : params) {
    // The match is marked as read before its type is looked at, so a parameter whose coercion
    // fails no longer counts as missed.
    if (p.keyword != theAEKeyword) continue;
    (*h)[p.head + 12] = 1;  // read
    // Walk needs a handle, so the nested list is checked in a temporary one; a damaged list is
    // refused before the caller gets it.
    if (p.type == typeAEList) {
      std::vector<Entry> items;
      Handle probe = nullptr;
      if (PtrToHand(*h + p.data, &probe, p.size) != noErr) return MemError();
      const bool sound = Walk(probe, false, &items);
      DisposeHandle(probe);
      if (!sound) return errAECorruptData;
    }
    if (desiredType == typeWildCard || desiredType == p.type) {
      // Copied out first because the allocation in AECreateDesc may move the event's block.
      std::vector<char> bytes(*h + p.data, *h + p.data + p.size);
      return AECreateDesc(p.type, bytes.data(), p.size, result);
    }
    if (desiredType == typeAEList) {
      std::vector<char> bytes(*h + p.data, *h + p.data + p.size);
      OSErr err = AECreateList(nullptr, 0, kFalse, result);
      if (err == noErr) err = AEPutPtr(result, 0, p.type, bytes.data(), p.size);
      // A failed wrapping leaves the caller an empty descriptor, not a list without its item.
      if (err != noErr) AEDisposeDesc(result);
      return err;
    }
    return errAECoercionFail;
  }
  return errAEDescNotFound;
}

// Walks the list rather than trusting the stored count, so a damaged list gives an error and a
// count of 0.
OSErr AECountItems(const AEDescList* theAEDescList, int32_t* theCount) {
  if (theCount == nullptr) return paramErr;
  *theCount = 0;
  if (theAEDescList == nullptr || theAEDescList->descriptorType != typeAEList) return errAEWrongDataType;
  std::vector<Entry> items;
  if (!Walk(theAEDescList->dataHandle, false, &items)) return errAECorruptData;
  *theCount = static_cast<int32_t>(items.size());
  return noErr;
}

// Indexes start at 1, and 0 is not accepted here as it is in AEPutPtr. The type must match or be
// the wildcard, as no conversion is made. The keyword returned is the wildcard, since items have
// none.
OSErr AEGetNthPtr(const AEDescList* theAEDescList, int32_t index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  if (theAEDescList == nullptr || theAEDescList->descriptorType != typeAEList) return errAEWrongDataType;
  std::vector<Entry> items;
  if (!Walk(theAEDescList->dataHandle, false, &items)) return errAECorruptData;
  if (index < 1 || index > static_cast<int32_t>(items.size())) return errAEIllegalIndex;
  const Entry& e = items[static_cast<size_t>(index - 1)];
  if (desiredType != typeWildCard && desiredType != e.type) return errAECoercionFail;
  if (theAEKeyword != nullptr) *theAEKeyword = typeWildCard;
  return CopyOut(*theAEDescList->dataHandle + e.data, e.size, e.type, typeCode, dataPtr, maximumSize, actualSize);
}

// Attributes are not stored as entries: class and id come from the event's head, and the missed
// keyword is worked out from the read marks. Other keywords give errAEDescNotFound.
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  if (theAppleEvent == nullptr || theAppleEvent->dataHandle == nullptr) return errAEDescNotFound;
  if (!IsEvent(theAppleEvent)) return errAENotAEDesc;
  std::vector<Entry> params;
  Handle h = theAppleEvent->dataHandle;
  if (!Walk(h, true, &params)) return errAECorruptData;
  char value[4];
  DescType type;
  // Lets a handler check that it has fetched everything: the first unread parameter's keyword is
  // returned, and errAEDescNotFound means that none is left.
  if (theAEKeyword == keyMissedKeywordAttr) {
    const Entry* missed = nullptr;
    for (const Entry& p : params) {
      if ((*h)[p.head + 12] == 0) {
        missed = &p;
        break;
      }
    }
    if (missed == nullptr) return errAEDescNotFound;
    Store32(value, missed->keyword);
    type = typeKeyword;
  } else if (theAEKeyword == keyEventClassAttr || theAEKeyword == keyEventIDAttr) {
    std::memcpy(value, *h + (theAEKeyword == keyEventClassAttr ? 0 : 4), 4);
    type = typeType;
  } else {
    return errAEDescNotFound;
  }
  if (desiredType != typeWildCard && desiredType != type) return errAECoercionFail;
  return CopyOut(value, 4, type, typeCode, dataPtr, maximumSize, actualSize);
}

// The descriptor is emptied, so disposing it a second time frees nothing.
OSErr AEDisposeDesc(AEDesc* theAEDesc) {
  if (theAEDesc == nullptr) return paramErr;
  if (theAEDesc->dataHandle != nullptr) DisposeHandle(theAEDesc->dataHandle);
  *theAEDesc = AEDesc{typeNull, nullptr};
  return noErr;
}

// On success the queue owns the handle and the caller's descriptor is emptied; on failure the
// caller keeps the event. The layout check here is what lets the queue's readers take class and id
// directly.
OSErr QueueAppleEvent(AppleEvent* theAppleEvent) {
  std::vector<Entry> params;
  if (!IsEvent(theAppleEvent) || !Walk(theAppleEvent->dataHandle, true, &params)) return errAENotAppleEvent;
  gPending.push_back(*theAppleEvent);
  *theAppleEvent = AEDesc{typeNull, nullptr};
  return noErr;
}

OSErr QueueCoreAppleEvent(AEEventID theAEEventID) {
  AppleEvent e;
  const OSErr err = AECreateAppleEvent(kCoreEventClass, theAEEventID, nullptr, 0, 0, &e);
  return err != noErr ? err : QueueAppleEvent(&e);
}

// Posts a record for the front event only and leaves the event in gPending, where
// AEProcessAppleEvent will look for it. True means that a record was posted.
bool PostPendingAppleEvent() {
  if (gPending.empty()) return false;
  EventRecord waiting;
  // While a high-level record still waits, another would announce the same front event twice.
  if (EventAvail(highLevelEventMask, &waiting)) return false;
  AEEventClass c;
  AEEventID id;
  ClassAndID(gPending.front(), &c, &id);
  EventRecord e{};
  e.what = kHighLevelEvent;
  e.message = c;
  std::memcpy(&e.where, &id, 4);
  e.modifiers = GetModifiers();
  return PostEventRecord(e) == noErr;
}

int CountPendingAppleEvents() { return static_cast<int>(gPending.size()); }

// n counts from 0 at the front of the queue, unlike the list indexes; the event stays queued.
bool GetPendingAppleEvent(int n, AEEventClass* theClass, AEEventID* theID) {
  if (n < 0 || n >= static_cast<int>(gPending.size())) return false;
  AEEventClass c;
  AEEventID id;
  ClassAndID(gPending[static_cast<size_t>(n)], &c, &id);
  if (theClass != nullptr) *theClass = c;
  if (theID != nullptr) *theID = id;
  return true;
}

void ClearPendingAppleEvents() {
  // Clearing the deque alone would leave the events' handles allocated.
  for (AppleEvent& e : gPending) AEDisposeDesc(&e);
  gPending.clear();
}

// Drops system handlers as well as the program's, so both have to be installed again afterwards.
void ResetAppleEvents() {
  gHandlers.clear();
  ClearPendingAppleEvents();
}

}  // namespace tb
