/*
 * Parks pairs of list items in the running listing's scratch file and loads them back by file
 * position. StoreItemPair appends both items through WriteListItem and returns where the pair
 * began; LoadItemPair seeks to such a position and calls ReadListItem twice. The single-item
 * functions work at the file's current position, so their caller has to seek first. The run's
 * scratchEnd ties both sides together: storing moves it only after a whole pair is written, and
 * reading takes it as the limit for positions and stored sizes.
 */
#include "listing/list_items.h"

#include <cstring>

#include "listing/list_run.h"
#include "listing/list_settings.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kKeepPropsFlag = 3;

int32_t ItemHdlSize(tb::Handle h) { return h != nullptr ? tb::GetHandleSize(h) : 0; }

void PutI16(uint8_t* at, int16_t v) { std::memcpy(at, &v, sizeof v); }
void PutI32(uint8_t* at, int32_t v) { std::memcpy(at, &v, sizeof v); }
int16_t GetI16(const uint8_t* at) {
  int16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
int32_t GetI32(const uint8_t* at) {
  int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

int16_t WriteItemBytes(int16_t ref, const void* data, int32_t n) {
  int32_t count = n;
  const int16_t err = tb::FSWrite(ref, &count, data);
  if (err != 0) return err;
  return count == n ? static_cast<int16_t>(0) : static_cast<int16_t>(tb::ioErr);
}

// A short read that reports no error still comes back as eofErr, so 0 means that all n bytes
// arrived.
int16_t ReadItemBytes(int16_t ref, void* data, int32_t n) {
  int32_t count = n;
  const int16_t err = tb::FSRead(ref, &count, data);
  if (err != 0) return err;
  return count == n ? static_cast<int16_t>(0) : static_cast<int16_t>(tb::eofErr);
}

// The scratch file of the running listing (0 without a run or a file).
int16_t ScratchRef() {
  const ListRun* run = CurListRun();
  return run != nullptr ? run->scratchRef : 0;
}

// Reads a block of n bytes into a new handle (nil for n 0).
int16_t ReadItemBlock(int16_t ref, int32_t n, tb::Handle* out) {
  *out = nullptr;
  if (n <= 0) return 0;
  tb::Handle h = tb::NewHandle(n);
  if (h == nullptr) {
    const int16_t err = tb::MemError();
    return err != 0 ? err : static_cast<int16_t>(tb::memFullErr);
  }
  *out = h;
  // The handle is already in *out, so after a failed read ReadListItem can free it through
  // DisposeListItem.
  tb::HLock(h);
  const int16_t err = ReadItemBytes(ref, *h, n);
  tb::HUnlock(h);
  return err;
}

}  // namespace

void SetListItemSizes(ListItem* item) {
  if (item == nullptr) return;
  item->descSize = ItemHdlSize(item->descriptors);
  item->compSize = ItemHdlSize(item->components);
}

int16_t DisposeListItem(ListItem* first, ListItem* second) {
  DisposeListItem(first);
  DisposeListItem(second);
  return 0;
}

int16_t WriteListItem(ListItem* item) {
  const int16_t ref = ScratchRef();
  if (ref == 0) return tb::rfNumErr;
  ListItem empty{};
  if (item == nullptr) item = &empty;
  SetListItemSizes(item);
  uint8_t header[kStoredItemHeader] = {};
  PutI16(header + 0, item->descCount);
  PutI16(header + 2, item->compCount);
  PutI32(header + 4, item->descSize);
  PutI32(header + 8, item->compSize);
  // Bytes 12 to 19 stand for the two handles; no address of this run goes into a file.
  int16_t err = WriteItemBytes(ref, header, kStoredItemHeader);
  // SetListItemSizes has just taken the sizes from the handles, so a size above 0 also means that
  // the handle is not nil.
  if (err == 0 && item->descSize > 0) {
    tb::HLock(item->descriptors);
    err = WriteItemBytes(ref, *item->descriptors, item->descSize);
    tb::HUnlock(item->descriptors);
  }
  if (err == 0 && item->compSize > 0) {
    tb::HLock(item->components);
    err = WriteItemBytes(ref, *item->components, item->compSize);
    tb::HUnlock(item->components);
  }
  return err;
}

int16_t ReadListItem(ListItem* item) {
  if (item == nullptr) return tb::paramErr;
  *item = ListItem{};
  const int16_t ref = ScratchRef();
  if (ref == 0) return tb::rfNumErr;
  int32_t pos = 0;
  int16_t err = tb::GetFPos(ref, &pos);
  uint8_t header[kStoredItemHeader];
  if (err == 0) err = ReadItemBytes(ref, header, kStoredItemHeader);
  if (err != 0) return err;
  const int16_t descCount = GetI16(header + 0), compCount = GetI16(header + 2);
  const int32_t descSize = GetI32(header + 4), compSize = GetI32(header + 8);
  // A script item holds descCount descriptors; a text item (count 0) any text.
  const int64_t room = int64_t{CurListRun()->scratchEnd} - pos;
  // The sums are made in 64 bits so that damaged counts cannot overflow. pos was taken before the
  // header, so the header counts towards the room. Two descriptors and one component need 516 and
  // 112 bytes, 648 with the header; with less room the item is refused.
  const bool sound = descCount >= 0 && compCount >= 0 && descSize >= 0 && compSize >= 0 &&
                     (descCount == 0 || int64_t{descSize} == int64_t{descCount} * kPropDescrSize) &&
                     int64_t{compSize} == int64_t{compCount} * kPropCompSize &&
                     kStoredItemHeader + int64_t{descSize} + compSize <= room;
  if (!sound) return -1;
  item->descCount = descCount;
  item->compCount = compCount;
  item->descSize = descSize;
  item->compSize = compSize;
  err = ReadItemBlock(ref, descSize, &item->descriptors);
  if (err == 0) err = ReadItemBlock(ref, compSize, &item->components);
  if (err != 0) DisposeListItem(item);
  return err;
}

int32_t StoreItemPair(ListItem* first, ListItem* second) {
  ListRun* run = CurListRun();
  if (run == nullptr || run->scratchRef == 0 || (first == nullptr && second == nullptr)) return 0;
  const int16_t ref = run->scratchRef;
  if (run->scratchEnd == 0) {
    // No pair starts at 0: an empty item header comes first.
    int32_t end = 0;
    if (tb::SetFPos(ref, tb::fsFromStart, 0) != 0 || WriteListItem(nullptr) != 0 || tb::GetFPos(ref, &end) != 0) return 0;
    run->scratchEnd = end;
  }
  // The first pair starts at 20. If its first item is nil and its second has two descriptors and
  // one component, it takes 20 + 648 bytes and the next pair starts at 688.
  const int32_t at = run->scratchEnd;
  int32_t end = 0;
  // After a failure scratchEnd still marks the old end, so the next pair overwrites the partial
  // one.
  if (tb::SetFPos(ref, tb::fsFromStart, at) != 0 || WriteListItem(first) != 0 || WriteListItem(second) != 0 ||
      tb::GetFPos(ref, &end) != 0) {
    return 0;
  }
  run->scratchEnd = end;
  return at;
}

int16_t LoadItemPair(int32_t position, ListItem* first, ListItem* second) {
  // The outs are overwritten without disposing anything, so the caller must not pass items that
  // still own handles.
  if (first != nullptr) *first = ListItem{};
  if (second != nullptr) *second = ListItem{};
  const ListRun* run = CurListRun();
  if (!GetListFlag(run != nullptr ? run->sets : ListSets(), kKeepPropsFlag)) return 0;
  if (run == nullptr || run->scratchRef == 0 || position < 1 || position >= run->scratchEnd) return -1;
  int16_t err = tb::SetFPos(run->scratchRef, tb::fsFromStart, position);
  if (err != 0) return err;
  // Both items are read into locals first, so a failure in the second one leaves both outs empty.
  ListItem a{}, b{};
  err = ReadListItem(&a);
  if (err != 0) return err;
  err = ReadListItem(&b);
  if (err != 0) {
    DisposeListItem(&a);
    return err;
  }
  if (first != nullptr) *first = a;
  else DisposeListItem(&a);
  if (second != nullptr) *second = b;
  else DisposeListItem(&b);
  return 0;
}
