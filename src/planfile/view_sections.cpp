/*
 * Reads the stored-view sections of a plan, keeps those whose sizes fit, and writes them back.
 * Quick views pass through ReadQuickViews, then ApplyPlanQuickViews once the plan window exists,
 * and WriteQuickViewsSect on saving; the block kept from the file serves as fallback when the
 * window did not take its entries. View sets stay an unchanged block between reading and writing,
 * and linked views go straight to the hooks.
 */
#include "planfile/view_sections.h"

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "database/plan_stream.h"
#include "planfile/plan_format.h"
#include "planfile/linked_view_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/stored_views.h"
#include "windows/view_lists.h"

namespace {

constexpr int32_t kQuickHead = 32;       // value, two int32, three block sizes, rectangle
constexpr int32_t kViewSetFixed = 58;    // value, two int16, rectangle, box, triple, size
constexpr int16_t kMacWord = 0x4D4D;

int32_t Left() {
  int32_t left = 0;
  return PlanBytesLeft(PlanRefNum(), &left) == 0 ? left : 0;
}

// The body into a new handle.
int16_t ReadBody(int32_t length, tb::Handle* out) {
  *out = nullptr;
  // Testing the length against the bytes left before allocating keeps a wrong length from asking
  // for a huge block. On success the caller owns the handle.
  if (length < 0 || length > Left()) return -1;
  tb::Handle h = tb::NewHandle(length);
  if (h == nullptr) return tb::memFullErr;
  int32_t n = length;
  const int16_t err = StreamRead(PlanRefNum(), &n, *h);
  if (err != 0 || n != length) {
    tb::DisposeHandle(h);
    return err != 0 ? err : tb::eofErr;
  }
  *out = h;
  return 0;
}

// A null block writes nothing, not even a head, while an empty handle writes a head with length 0.
int16_t WriteBlock(int16_t id, tb::Handle block) {
  if (block == nullptr) return 0;
  const int32_t n = tb::GetHandleSize(block);
  int16_t err = PutSectHead(id, n);
  int32_t count = n;
  if (err == 0 && n > 0) err = StreamWrite(PlanRefNum(), &count, *block);
  return err;
}

}  // namespace

int16_t ReadQuickViews(int16_t id, int32_t length) {
  // The older layouts (251, 295) come only with plans older than those this reader takes.
  if (id != kSectQuickViews) return length >= 0 && length <= Left() ? StreamSkip(length) : -1;
  if (length < kQuickHead) return -1;
  tb::Handle h = nullptr;
  int16_t err = ReadBody(length, &h);
  if (err != 0) return err;
  char* p = *h;
  const bool swap = SwapOnRead();
  if (swap) {
    // Six 4-byte values fill bytes 0 to 23 and four 2-byte values bytes 24 to 31. They are swapped
    // first because the three sizes read next are among them.
    SwapValues(p, 4, 6);
    SwapValues(p + 24, 2, 4);
  }
  const int32_t boxes = GetLongAt(p + 12), items = GetLongAt(p + 16), texts = GetLongAt(p + 20);
  // Summed in 64 bits, since three large sizes could wrap round in 32 bits and match length by
  // accident. The check must precede the swaps below, which use the sizes as counts.
  const int64_t total = int64_t{kQuickHead} + boxes + items + texts;
  if (boxes < 0 || items < 0 || texts < 0 || total != length || boxes % kViewBoxSize != 0 || items % 4 != 0) {
    tb::DisposeHandle(h);
    return -1;
  }
  if (swap) {
    SwapValues(p + kQuickHead, 8, boxes / 8);
    SwapValues(p + kQuickHead + boxes, 4, items / 4);
    if (texts > 0) TranslateCharsFrom(p + kQuickHead + boxes + items, texts, kMacWord);
  }
  StoreQuickViews(h);
  return 0;
}

int16_t ReadViewSets(int16_t id, int32_t length) {
  if (length < 0 || length > Left()) return -1;
  if (id != kSectViewSets || SwapOnRead()) return StreamSkip(length);
  if (length < 4) return -1;
  tb::Handle h = nullptr;
  int16_t err = ReadBody(length, &h);
  if (err != 0) return err;
  const char* p = *h;
  const int32_t count = GetLongAt(p);
  int64_t at = 4;
  // An entry is 58 fixed bytes, the last four giving the size of the data that follows. Two
  // entries with sizes 10 and 0 end at 4 + 68 + 58 = 130, which must equal length. Too large a
  // count stops at the first entry that does not fit; a negative one skips the loop and is refused
  // after it.
  for (int32_t i = 0; i < count && err == 0; ++i) {
    if (at + kViewSetFixed > length) {
      err = -1;
      break;
    }
    const int32_t size = GetLongAt(p + at + kViewSetFixed - 4);
    if (size < 0 || at + kViewSetFixed + size > length) err = -1;
    at += kViewSetFixed + int64_t{size};
  }
  if (err == 0 && (count < 0 || at != length)) err = -1;
  if (err != 0) {
    tb::DisposeHandle(h);
    return err;
  }
  StoreViewSet(h);
  return 0;
}

int16_t ReadLinkedViews(int16_t id, int32_t length) {
  (void)id;
  return GetLinkedViewSectHooks().readSect(length);
}

void ApplyPlanQuickViews(tb::WindowPtr planWindow) {
  tb::Handle block = StoredViews(kQuickViews);
  if (planWindow == nullptr) return;
  const int32_t length = block != nullptr ? tb::GetHandleSize(block) : 0;
  // No block: the plan has no stored views, and the window keeps none of the plan it showed before.
  tb::Handle parts[3] = {};
  int32_t count = kFixedViews;
  if (length >= kQuickHead) {
    const char* p = *block;
    const int32_t sizes[3] = {GetLongAt(p + 12), GetLongAt(p + 16), GetLongAt(p + 20)};
    count = GetLongAt(p + 4);
    int64_t at = kQuickHead;
    for (int k = 0; k < 3; ++k) {
      // The reader checked that the three sizes add up to the block.
      if (sizes[k] < 0 || at + sizes[k] > length) break;
      // The copy below reads the block's address afresh, as this allocation may have moved it.
      // Leaving the loop early keeps a part null, so the window is not given a partial list.
      parts[k] = tb::NewHandle(sizes[k]);
      if (parts[k] == nullptr) break;
      if (sizes[k] > 0) std::memcpy(*parts[k], *block + at, static_cast<size_t>(sizes[k]));
      at += sizes[k];
    }
  } else {
    parts[0] = tb::NewHandleClear(kFixedViews * kViewBoxSize);
    parts[1] = tb::NewHandleClear(kFixedViews * 4);
    parts[2] = tb::NewHandleClear(1);
  }
  // Taken only when every entry holds; otherwise the block is kept and written back as it was read.
  if (parts[0] != nullptr && parts[1] != nullptr && parts[2] != nullptr &&
      StoreQuickViews(planWindow, 0, count, kFixedViews, parts[0], parts[1], parts[2]) && block != nullptr) {
    // Once the window holds the views the block must go, or WriteQuickViewsSect would fall back on
    // it after the window's list shrank to the fixed views.
    tb::DisposeHandle(TakeStoredViews(kQuickViews));
  }
  for (tb::Handle h : parts)
    if (h != nullptr) tb::DisposeHandle(h);
}

int16_t WriteQuickViewsSect(tb::WindowPtr planWindow) {
  QuickViewBlock views;
  // A plan window with stored views writes its list; otherwise a block kept from the file goes back.
  if (planWindow == nullptr || !GetQuickView(planWindow, 0, &views) || views.count <= kFixedViews) {
    return WriteBlock(kSectQuickViews, StoredViews(kQuickViews));
  }
  const int32_t sizes[3] = {tb::GetHandleSize(views.boxes), tb::GetHandleSize(views.offsets),
                            tb::GetHandleSize(views.names)};
  const int32_t total = kQuickHead + sizes[0] + sizes[1] + sizes[2];
  // The rectangle in bytes 24 to 31 is written as zeros. Head, boxes, offsets and names go out in
  // the order ReadQuickViews expects.
  std::vector<char> head(kQuickHead, 0);
  PutLongAt(head.data(), views.key);
  PutLongAt(head.data() + 4, views.count);
  PutLongAt(head.data() + 8, views.version);
  for (int k = 0; k < 3; ++k) PutLongAt(head.data() + 12 + 4 * k, sizes[k]);
  int16_t err = PutSectHead(kSectQuickViews, total);
  int32_t n = kQuickHead;
  if (err == 0) err = StreamWrite(PlanRefNum(), &n, head.data());
  for (tb::Handle h : {views.boxes, views.offsets, views.names}) {
    n = tb::GetHandleSize(h);
    if (err == 0 && n > 0) err = StreamWrite(PlanRefNum(), &n, *h);
  }
  return err;
}
int16_t WriteViewSetsSect() { return WriteBlock(kSectViewSets, StoredViews(kViewSets)); }
int16_t WriteLinkedViewsSect() { return GetLinkedViewSectHooks().writeSect(); }
