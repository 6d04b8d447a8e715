/*
 * Keeps lists of view boxes with names for plan and section windows. The records sit in one
 * vector; one index picks the current list, which adding, deleting, showing and naming work on,
 * and a second picks the selected entry. NewViewList creates a list, SelectViewList makes it
 * current, and RefreshFixed fills its first two entries from the zoom history. Blocks handed in
 * from outside are copied and checked by ReadQuickViewBlocks before StoreQuickViews rebuilds a
 * list from them. A dropped list leaves an empty record for reuse, so indexes stay valid until
 * ResetViewLists.
 */
#include "windows/view_lists.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/string_lists.h"
#include "platform/toolbox/memory.h"
#include "windows/quick_views_previews.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kNameList = 524;
constexpr double kViewTolerance = 0.0001;

// Copying a record shares its three handles and destroying one frees nothing, so a single record
// must own them and FreeList must release them. Names lie in the block in entry order, which
// DeleteView relies on when it lowers the later offsets.
struct ViewList {
  tb::WindowPtr window = nullptr;  // the drawing window (a section's: its owner); nil: a free record
  int32_t key = 0;                 // 0 floor plan; the section's key
  int32_t count = 0;
  tb::Handle boxes = nullptr;
  tb::Handle offsets = nullptr;
  tb::Handle names = nullptr;
};

std::vector<ViewList> gLists;
// -1 when no list is current. An index survives the push_back in NewViewList, which can move the
// records; a pointer from Cur does not.
int32_t gCurrent = -1;
// An entry number of the current list, set to 0 whenever gCurrent becomes -1; UpdQuickViewsRect
// depends on that.
int32_t gSelected = 0;
bool gSuspended = false;

std::string ListText(int16_t index) {
  char text[256] = {};
  GetIndStr(text, kNameList, index);
  return text;
}

// The window and key a drawing window's list is kept under.
bool ListOwner(tb::WindowPtr window, tb::WindowPtr* owner, int32_t* key) {
  const WinKind kind = GetWinKind(window);
  if (kind == 20) {
    *owner = window;
    *key = 0;
    return true;
  }
  if (kind == 22) {
    // A section window without a linked window falls back on the plan window. With neither, the
    // result is false although both outputs have been written.
    tb::WindowPtr o = GetLinkedWin(window);
    *owner = o != nullptr ? o : FindWin(20);
    *key = GetWinRef(window);
    return *owner != nullptr;
  }
  return false;
}

int32_t FindList(tb::WindowPtr owner, int32_t key) {
  // Free records have a nil window, so the test on owner keeps a search for nil from finding one
  // of them.
  for (size_t i = 0; i < gLists.size(); ++i)
    if (gLists[i].window == owner && owner != nullptr && gLists[i].key == key) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

bool ViewListOwner(tb::WindowPtr window, tb::WindowPtr* owner, int32_t* key) { return ListOwner(window, owner, key); }

bool CurViewListOwner(tb::WindowPtr* owner, int32_t* key) {
  const ViewList* l = gCurrent >= 0 && gCurrent < static_cast<int32_t>(gLists.size()) ? &gLists[gCurrent] : nullptr;
  if (l == nullptr || l->window == nullptr) return false;
  *owner = l->window;
  *key = l->key;
  return true;
}

namespace {

ViewList* Cur() { return gCurrent >= 0 && gCurrent < static_cast<int32_t>(gLists.size()) ? &gLists[gCurrent] : nullptr; }

void FreeList(ViewList* l) {
  for (tb::Handle* h : {&l->boxes, &l->offsets, &l->names}) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
  }
  *l = ViewList{};
}

Box BoxAt(const ViewList& l, int32_t entry) {
  Box b{};
  std::memcpy(&b, *l.boxes + static_cast<int64_t>(entry) * kViewBoxSize, sizeof b);
  return b;
}

void PutBox(ViewList* l, int32_t entry, const Box& b) {
  std::memcpy(*l->boxes + static_cast<int64_t>(entry) * kViewBoxSize, &b, sizeof b);
}

int32_t OffsetAt(const ViewList& l, int32_t entry) {
  int32_t v = 0;
  std::memcpy(&v, *l.offsets + static_cast<int64_t>(entry) * 4, 4);
  return v;
}

// The list with its two fixed entries, each with an empty name.
bool MakeList(tb::WindowPtr owner, int32_t key, ViewList* out) {
  ViewList l;
  l.window = owner;
  l.key = key;
  l.count = kFixedViews;
  // Cleared blocks give two zero boxes and two empty names: one zero byte at offset 0 and one at
  // offset 1. The first stored name therefore starts at offset 2.
  l.boxes = tb::NewHandleClear(kFixedViews * kViewBoxSize);
  l.offsets = tb::NewHandleClear(kFixedViews * 4);
  l.names = tb::NewHandleClear(2);
  if (l.boxes == nullptr || l.offsets == nullptr || l.names == nullptr) {
    FreeList(&l);
    return false;
  }
  const int32_t second = 1;
  std::memcpy(*l.offsets + 4, &second, 4);
  *out = l;
  return true;
}

// Entries 0 and 1 from the zoom history, when the list's window is the context window.
void RefreshFixed(ViewList* l) {
  if (l == nullptr || ZoomHistoryLength() < 1) return;
  tb::WindowPtr ctx = CurWin();
  tb::WindowPtr owner = nullptr;
  int32_t key = 0;
  // The zoom history describes the context window, so its boxes belong in this list only if that
  // window resolves to the same owner and key. Otherwise the two entries keep their last values.
  if (ctx == nullptr || !ListOwner(ctx, &owner, &key) || owner != l->window || key != l->key) return;
  PutBox(l, 0, ZoomHistoryEntry(static_cast<int16_t>(ZoomHistoryLength() - 1)));
  PutBox(l, 1, ZoomHistoryEntry(0));
}

bool Differs(const Box& a, const Box& b) {
  return std::fabs(a.xMin - b.xMin) > kViewTolerance || std::fabs(a.yMin - b.yMin) > kViewTolerance ||
         std::fabs(a.xMax - b.xMax) > kViewTolerance || std::fabs(a.yMax - b.yMax) > kViewTolerance;
}

// Reads a number at p (digits only); -1 when none.
int64_t LeadingNumber(const char* p) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
  // The loop ends once the value reaches 1000000000, so a long run of digits gives at most
  // 9999999999, which fits 64 bits but not 32.
  int64_t n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) && n < 1000000000) n = n * 10 + (*p++ - '0');
  return n;
}

}  // namespace

void InitQuickViews() {
  ResetViewLists();
  InitPreviews();
}

void NewViewList(tb::WindowPtr window, int16_t kind, int32_t key) {
  if (window == nullptr || (kind != 20 && kind != 22)) return;
  tb::WindowPtr owner = window;
  if (kind == 22) {
    owner = GetLinkedWin(window) != nullptr ? GetLinkedWin(window) : FindWin(20);
    if (owner == nullptr) return;
  } else {
    key = 0;
  }
  if (FindList(owner, key) >= 0) return;
  ViewList l;
  if (!MakeList(owner, key, &l)) return;
  // A record emptied by an earlier drop is used before the vector grows. The handles pass to it
  // with the copy, so l must not be freed afterwards.
  auto free = std::find_if(gLists.begin(), gLists.end(), [](const ViewList& v) { return v.window == nullptr; });
  if (free != gLists.end()) {
    *free = l;
  } else {
    gLists.push_back(l);
  }
  if (gCurrent < 0) {
    gCurrent = FindList(owner, key);
    gSelected = 0;
  }
}

void SelectViewList(tb::WindowPtr window) {
  tb::WindowPtr owner = nullptr;
  int32_t key = 0;
  if (window == nullptr || !ListOwner(window, &owner, &key)) return;
  const int32_t i = FindList(owner, key);
  if (i < 0) return;
  if (i != gCurrent) {
    gCurrent = i;
    // The old selection counts entries of another list and means nothing in this one.
    gSelected = 0;
  }
  RefreshFixed(Cur());
}

void DropViewLists(tb::WindowPtr window, int32_t key) {
  if (window == nullptr) return;
  const WinKind kind = GetWinKind(window);
  for (size_t i = 0; i < gLists.size(); ++i) {
    ViewList& l = gLists[i];
    if (l.window == nullptr) continue;
    bool drop = false;
    // A key above 0 outranks the window: the section's lists go whichever window they are kept
    // under.
    if (key > 0) drop = l.key == key;
    // A closing plan window takes every list kept with it; a section window keeps its section's.
    else if (kind != 22) drop = l.window == window;
    if (!drop) continue;
    // Previews go first, because FreeList wipes the window and key that identify them.
    DropPreviews(l.window, l.key);
    FreeList(&l);
    if (gCurrent == static_cast<int32_t>(i)) {
      gCurrent = -1;
      gSelected = 0;
    }
  }
}

void DropSectionViewLists(const int32_t* keys) {
  DropSectionPreviews(keys);
  for (size_t i = 0; i < gLists.size(); ++i) {
    ViewList& l = gLists[i];
    if (l.window == nullptr || l.key == 0) continue;
    bool found = false;
    // With nil or an empty key list nothing is found, so each section list is freed; plan lists,
    // with key 0, were skipped above.
    for (const int32_t* k = keys; k != nullptr && *k != 0; ++k) found = found || *k == l.key;
    if (found) continue;
    FreeList(&l);
    if (gCurrent == static_cast<int32_t>(i)) {
      gCurrent = -1;
      gSelected = 0;
    }
  }
}

int32_t CurViewCount() { return Cur() != nullptr ? Cur()->count : 0; }

bool GetViewEntry(int32_t entry, Box* box, char* name, int32_t room) {
  const ViewList* l = Cur();
  if (l == nullptr || entry < 0 || entry >= l->count) return false;
  if (box != nullptr) *box = BoxAt(*l, entry);
  if (name != nullptr && room > 0) {
    // The names block holds only empty names for the fixed entries. Theirs are items 2 and 3 of
    // the string list; item 1 is the default word for stored views.
    if (entry < kFixedViews) {
      std::snprintf(name, static_cast<size_t>(room), "%s", ListText(static_cast<int16_t>(entry + 2)).c_str());
    } else {
      std::snprintf(name, static_cast<size_t>(room), "%s", *l->names + OffsetAt(*l, entry));
    }
  }
  return true;
}

int32_t GetSelectedView() { return gSelected; }

void SelectView(int32_t entry) {
  if (entry >= 0 && entry < CurViewCount()) gSelected = entry;
}

// The number offered is the larger of the count of stored views and one past the highest number
// that starts a stored name or follows its first character. If the only stored view is "#7 Hall",
// reading at the # fails, the next character gives 7, and 8 is offered. Without stored views it is
// 0.
void DefaultViewName(char* out, int32_t room) {
  if (out == nullptr || room <= 0) return;
  const ViewList* l = Cur();
  int64_t n = 0;
  const int32_t count = l != nullptr ? l->count : kFixedViews;
  for (int32_t e = kFixedViews; l != nullptr && e < l->count; ++e) {
    const char* name = *l->names + OffsetAt(*l, e);
    if (std::strlen(name) >= static_cast<size_t>(kMaxViewName)) continue;
    int64_t v = LeadingNumber(name);
    if (v < 0 && name[0] != '\0') v = LeadingNumber(name + 1);
    if (v > 0) n = std::max(n, v + 1);
  }
  n = std::max<int64_t>(n, count - kFixedViews);
  std::snprintf(out, static_cast<size_t>(room), "#%lld %s", static_cast<long long>(n), ListText(1).c_str());
}

bool AddStoredView(const Box& box, const char* name) {
  ViewList* l = Cur();
  // ReadQuickViewBlocks refuses counts above 32000, so a longer list could not be read back.
  if (l == nullptr || l->count >= 32000) return false;
  std::string text = name != nullptr ? name : "";
  if (text.empty()) text = ListText(1);
  if (text.size() > static_cast<size_t>(kMaxViewName)) text.resize(kMaxViewName);
  // The old size of the names block is the offset of the new name. For a first stored view "Hall"
  // it is 2, and the block grows to 7 bytes, terminator included.
  const int32_t namesSize = tb::GetHandleSize(l->names);
  const int32_t n = l->count;
  // Grow all three first; the list changes only when each could grow.
  tb::SetHandleSize(l->boxes, (n + 1) * kViewBoxSize);
  if (tb::MemError() != tb::noErr) return false;
  tb::SetHandleSize(l->offsets, (n + 1) * 4);
  if (tb::MemError() != tb::noErr) {
    tb::SetHandleSize(l->boxes, n * kViewBoxSize);
    return false;
  }
  tb::SetHandleSize(l->names, namesSize + static_cast<int32_t>(text.size()) + 1);
  if (tb::MemError() != tb::noErr) {
    tb::SetHandleSize(l->boxes, n * kViewBoxSize);
    tb::SetHandleSize(l->offsets, n * 4);
    return false;
  }
  // The handles are dereferenced only after all resizing, since a resize can move a block.
  PutBox(l, n, box);
  std::memcpy(*l->offsets + n * 4, &namesSize, 4);
  std::memcpy(*l->names + namesSize, text.c_str(), text.size() + 1);
  l->count = n + 1;
  gSelected = n;
  return true;
}

bool StoreCurrentView(const char* name) {
  ViewList* l = Cur();
  if (l == nullptr) return false;
  // Brings entry 0 up to date before its box may be copied. If a stored view is selected, that
  // view's box is copied instead.
  RefreshFixed(l);
  const int32_t from = gSelected >= 0 && gSelected < l->count ? gSelected : 0;
  return AddStoredView(BoxAt(*l, from), name);
}

bool DeleteView(int32_t entry) {
  ViewList* l = Cur();
  if (l == nullptr || entry < kFixedViews || entry >= l->count) return false;
  const int32_t n = l->count;
  // With names "", "", "A", "Bob" the offsets are 0, 1, 2, 4. Deleting entry 2 removes 2 bytes, so
  // "Bob" moves down to 2 and its offset becomes 4 - 2 = 2.
  const int32_t start = OffsetAt(*l, entry);
  const int32_t len = static_cast<int32_t>(std::strlen(*l->names + start)) + 1;
  const int32_t namesSize = tb::GetHandleSize(l->names);
  std::memmove(*l->names + start, *l->names + start + len, static_cast<size_t>(namesSize - start - len));
  for (int32_t e = entry + 1; e < n; ++e) {
    const int32_t off = OffsetAt(*l, e) - len;
    std::memcpy(*l->offsets + (e - 1) * 4, &off, 4);
  }
  std::memmove(*l->boxes + static_cast<int64_t>(entry) * kViewBoxSize,
               *l->boxes + static_cast<int64_t>(entry + 1) * kViewBoxSize,
               static_cast<size_t>(n - entry - 1) * kViewBoxSize);
  // The handles shrink only after the moves, because shrinking cuts off the tail that had to be
  // moved down.
  tb::SetHandleSize(l->names, namesSize - len);
  tb::SetHandleSize(l->offsets, (n - 1) * 4);
  tb::SetHandleSize(l->boxes, (n - 1) * kViewBoxSize);
  l->count = n - 1;
  // A selection behind the removed entry steps down by one to stay on the same view.
  if (gSelected == entry) gSelected = 0;
  else if (gSelected > entry) --gSelected;
  return true;
}

bool ShowStoredView(int32_t entry) {
  ViewList* l = Cur();
  if (l == nullptr || entry < 0 || entry >= l->count) return false;
  gSelected = entry;
  // A copy is taken because RefreshFixed may overwrite entries 0 and 1 below.
  const Box box = BoxAt(*l, entry);
  ShowViewRect(box);
  RefreshFixed(l);
  if (entry == 1) gSelected = 0;
  return true;
}

void UpdQuickViewsRect(tb::GrafPtr window, int16_t, int16_t) {
  if (gSuspended || window == nullptr) return;
  tb::WindowPtr owner = nullptr;
  int32_t key = 0;
  // A window without a list gives -1, which equals gCurrent when no list is current. RefreshFixed
  // then returns at once on nil, and the selection, 0 in that state, ends the last test before l
  // is read.
  if (!ListOwner(window, &owner, &key) || FindList(owner, key) != gCurrent) return;
  ViewList* l = Cur();
  RefreshFixed(l);
  if (gSelected > 0 && gSelected < l->count && Differs(BoxAt(*l, gSelected), BoxAt(*l, 0))) gSelected = 0;
}

bool GetQuickView(tb::WindowPtr window, int32_t key, QuickViewBlock* out) {
  if (out == nullptr) return false;
  *out = QuickViewBlock{};
  // The window must be the owner the list is kept under. The handles handed out still belong to
  // the list: AddStoredView and DeleteView resize them, and StoreQuickViews disposes of them.
  const int32_t i = FindList(window, key);
  if (i < 0) return false;
  const ViewList& l = gLists[i];
  out->key = l.key;
  out->count = l.count;
  out->boxes = l.boxes;
  out->offsets = l.offsets;
  out->names = l.names;
  return true;
}

bool ReadQuickViewBlocks(int32_t count, int32_t from, const uint8_t* boxes, int64_t boxBytes, const uint8_t* offsets,
                         int64_t offsetBytes, const uint8_t* names, int64_t nameBytes, std::vector<StoredView>* out) {
  out->clear();
  if (boxes == nullptr || offsets == nullptr || names == nullptr) return false;
  if (from < 0 || count < from || count > 32000) return false;
  // A count of 3 needs at least 96 bytes of boxes and 12 of offsets; longer blocks are accepted.
  if (int64_t{count} * kViewBoxSize > boxBytes || int64_t{count} * 4 > offsetBytes) return false;
  for (int32_t e = from; e < count; ++e) {
    int32_t off = 0;
    std::memcpy(&off, offsets + static_cast<int64_t>(e) * 4, 4);
    if (off < 0 || off >= nameBytes) break;
    const auto* start = reinterpret_cast<const char*>(names + off);
    // The terminator is sought within 256 bytes, 255 characters and the zero, and never past the
    // block's end, so copying the name below stays inside it.
    const size_t room = static_cast<size_t>(std::min<int64_t>(nameBytes - off, kMaxViewName + 1));
    if (std::memchr(start, '\0', room) == nullptr) break;
    StoredView v;
    std::memcpy(&v.box, boxes + static_cast<int64_t>(e) * kViewBoxSize, sizeof v.box);
    if (!std::isfinite(v.box.xMin) || !std::isfinite(v.box.yMin) || !std::isfinite(v.box.xMax) ||
        !std::isfinite(v.box.yMax))
      break;
    v.name = start;
    out->push_back(std::move(v));
  }
  // A failed check leaves the loop early and shows up here as too few views. When from equals
  // count, none are expected and an empty out is a success.
  if (static_cast<int32_t>(out->size()) != count - from) {
    out->clear();
    return false;
  }
  return true;
}

bool StoreQuickViews(tb::WindowPtr window, int32_t key, int32_t count, int32_t from, tb::Handle boxes,
                     tb::Handle offsets, tb::Handle names) {
  if (window == nullptr || boxes == nullptr || offsets == nullptr || names == nullptr) return false;
  // Every count, offset and name is checked against the blocks before anything is taken.
  std::vector<StoredView> taken;
  if (!ReadQuickViewBlocks(count, from, reinterpret_cast<const uint8_t*>(*boxes), tb::GetHandleSize(boxes),
                           reinterpret_cast<const uint8_t*>(*offsets), tb::GetHandleSize(offsets),
                           reinterpret_cast<const uint8_t*>(*names), tb::GetHandleSize(names), &taken))
    return false;
  const WinKind kind = GetWinKind(window);
  int32_t i = FindList(window, key);
  if (i < 0) {
    NewViewList(window, kind == 22 ? 22 : 20, key);
    // A list stored for a section whose window is not open is kept with the plan window.
    if (kind != 20 && kind != 22) return false;
    // Section lists are kept under the owner window, so the list is looked up again by the owner
    // and key that ListOwner gives.
    tb::WindowPtr owner = nullptr;
    int32_t k = 0;
    ListOwner(window, &owner, &k);
    i = FindList(owner, kind == 22 ? k : 0);
    if (i < 0) return false;
  }
  const int32_t saveCurrent = gCurrent;
  const int32_t saveSelected = gSelected;
  ViewList fresh;
  // The replacement is allocated before the old list is freed, so a shortage of memory here leaves
  // the old one intact.
  if (!MakeList(gLists[i].window, gLists[i].key, &fresh)) return false;
  // MakeList zeroes the fixed boxes, so the old ones are carried over.
  std::memcpy(*fresh.boxes, *gLists[i].boxes, kFixedViews * kViewBoxSize);
  // The views in taken are copies, so the handles passed in may even be this list's own.
  FreeList(&gLists[i]);
  gLists[i] = fresh;
  // AddStoredView works on the current list and moves the selection, so the rebuilt list is
  // current during the loop and both values are put back afterwards.
  gCurrent = i;
  for (const StoredView& v : taken) {
    if (!AddStoredView(v.box, v.name.c_str())) break;
  }
  gCurrent = saveCurrent;
  // An old selection in the rebuilt list could lie past its new end, so it returns to entry 0.
  gSelected = saveCurrent == i ? 0 : saveSelected;
  return true;
}

// A flag, not a counter: one resume ends any number of suspends. In this code only
// UpdQuickViewsRect heeds it; adding, deleting and selecting go on.
void SuspendQuickViews() { gSuspended = true; }
void ResumeQuickViews() { gSuspended = false; }
bool QuickViewsSuspended() { return gSuspended; }

// Emptied records stay in the vector, so its size can exceed the number of lists.
int32_t CountViewLists() {
  return static_cast<int32_t>(
      std::count_if(gLists.begin(), gLists.end(), [](const ViewList& l) { return l.window != nullptr; }));
}

void ResetViewLists() {
  ResetPreviews();
  for (ViewList& l : gLists) FreeList(&l);
  gLists.clear();
  gCurrent = -1;
  gSelected = 0;
  gSuspended = false;
}
