/*
 * Keeps the program's own list of windows, ordered from front to back, beside the Window Manager's
 * chain, and changes the order of both. The list is one relocatable memory block, a head followed
 * by entries, so pointers into it hold only until the block is resized or moved. Lookups go
 * through the list first and then to the window's record, which hangs on its reference constant.
 * The order is kept in layers, palettes before documents, and operations that move a window on the
 * screen also move its entry. The top window and the background flag are shared state that sorting
 * and highlighting read.
 */
#include "windows/window_list.h"
#include "windows/quick_views_palette.h"

#include <cstring>
#include <vector>

#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"

namespace {

struct WinListEntry {
  tb::WindowPtr window;
  WinKind kind;
  int16_t number;
  WinClass winClass;
};

struct WinListHead {
  int32_t count;
  int32_t capacity;
};

constexpr int32_t kFirstCapacity = 20;
constexpr int32_t kGrowBy = 20;
constexpr WinKind kPaletteRank = 13;   // kinds up to here stand in the palette layer
constexpr WinKind kDocumentRank = 15;  // kinds up to here are not documents

tb::Handle gList = nullptr;
// Set through SetTopWin and cleared when that window leaves the list. SortWinLayers and
// AreWinsOrdered do nothing useful without it and return at once.
tb::WindowPtr gTopWin = nullptr;
bool gTopIsPaletteDialog = false;
bool gAppInBackground = false;

WinListHead* Head() { return gList != nullptr ? reinterpret_cast<WinListHead*>(*gList) : nullptr; }
// Needs an existing list; the loops are bounded by Count(), which is 0 without one, so they never
// get here then.
WinListEntry* Entries() { return reinterpret_cast<WinListEntry*>(*gList + sizeof(WinListHead)); }
int32_t Count() { return gList != nullptr ? Head()->count : 0; }
WinListEntry& At(int32_t i) { return Entries()[i]; }

tb::WindowPeek Peek(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w); }
tb::WindowPtr Next(tb::WindowPtr w) { return w != nullptr ? reinterpret_cast<tb::WindowPtr>(Peek(w)->nextWindow) : nullptr; }

// Whether the pointer is a window of the Window Manager (only then are its fields read).
bool IsToolboxWindow(tb::WindowPtr w) {
  for (tb::WindowPtr p = tb::GetWindowList(); p != nullptr; p = Next(p)) {
    if (p == w) return true;
  }
  return false;
}

int32_t IndexOf(tb::WindowPtr w) {
  if (w == nullptr) return -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i).window == w) return i;
  }
  return -1;
}

// Adds room for 20 entries, so a capacity of 20 becomes 40. On failure the capacity stays as it
// was and the caller must not insert.
bool Grow() {
  WinListHead* h = Head();
  const int32_t oldCap = h->capacity;
  const int64_t bytes = static_cast<int64_t>(sizeof(WinListHead)) + int64_t{oldCap + kGrowBy} * sizeof(WinListEntry);
  // The block may move here, which makes h stale; from here on the head is fetched again through
  // the handle.
  tb::SetHandleSize(gList, static_cast<tb::Size>(bytes));
  if (tb::MemError() != tb::noErr) return false;
  std::memset(*gList + sizeof(WinListHead) + oldCap * sizeof(WinListEntry), 0, kGrowBy * sizeof(WinListEntry));
  Head()->capacity = oldCap + kGrowBy;
  return true;
}

// Makes no check for room: the caller must have a free slot, either through Grow or by taking an
// entry out first. The slot may equal the count, which appends.
void InsertAt(int32_t slot, const WinListEntry& e) {
  WinListEntry* es = Entries();
  // With 5 entries and slot 2, entries 2 to 4 move up by one.
  std::memmove(es + slot + 1, es + slot, static_cast<size_t>(Count() - slot) * sizeof(WinListEntry));
  es[slot] = e;
  ++Head()->count;
}

// Closes the gap and clears the slot left over at the end. The slot must be a valid index.
WinListEntry TakeAt(int32_t slot) {
  WinListEntry* es = Entries();
  const WinListEntry e = es[slot];
  std::memmove(es + slot, es + slot + 1, static_cast<size_t>(Count() - slot - 1) * sizeof(WinListEntry));
  --Head()->count;
  std::memset(es + Count(), 0, sizeof(WinListEntry));
  return e;
}

// SendBehind neither paints a window that came nearer the front nor computes its visible region
// anew, so both are done here.
void PaintAndCalc(tb::WindowPtr w) {
  tb::PaintOne(w, Peek(w)->strucRgn);
  tb::CalcVis(w);
}

}  // namespace

WinRecHandle GetWinRecHandle(tb::WindowPtr window) {
  // Only a window of the Window Manager has a reference constant to read.
  if (IndexOf(window) < 0 || !IsToolboxWindow(window)) return nullptr;
  return reinterpret_cast<WinRecHandle>(tb::GetWRefCon(window));
}

// Nil for an unlisted window, a foreign one, one without a record or one whose record handle is
// empty, so callers have to test the result. The pointer is taken from a handle and should not be
// kept across calls that can move memory.
WinRec* GetWinRec(tb::WindowPtr window) {
  WinRecHandle h = GetWinRecHandle(window);
  return h != nullptr && *h != nullptr ? *h : nullptr;
}

bool NewWinList() {
  if (gList != nullptr) return true;
  gList = tb::NewHandleClear(static_cast<tb::Size>(sizeof(WinListHead) + kFirstCapacity * sizeof(WinListEntry)));
  if (gList == nullptr) return false;
  Head()->capacity = kFirstCapacity;
  return true;
}

// Frees the list block only; the windows and their records are not touched.
void DisposeWinList() {
  if (gList != nullptr) tb::DisposeHandle(gList);
  gList = nullptr;
  gTopWin = nullptr;
  gTopIsPaletteDialog = false;
  gAppInBackground = false;
}

int32_t CountWinList() { return Count(); }
int32_t GetWinListCapacity() { return gList != nullptr ? Head()->capacity : 0; }
tb::WindowPtr GetWinListWindow(int32_t index) { return index >= 0 && index < Count() ? At(index).window : nullptr; }

tb::WindowPtr FindWin(WinKind kind) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i).kind == kind) return At(i).window;
  }
  return nullptr;
}

// A number of 0 matches any window of the kind, and the first in list order wins.
tb::WindowPtr FindWinOfNumber(WinKind kind, int16_t number) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i).kind == kind && (number == 0 || At(i).number == number)) return At(i).window;
  }
  return nullptr;
}

namespace {

// Shared by the three searches below: the kind is compared in the list entry, the rest in the
// record. A listed window without a record is passed over. A nil owner in those searches means any
// owner.
template <typename Match>
tb::WindowPtr FindByRecord(WinKind kind, Match match) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i).kind != kind) continue;
    const WinRec* r = GetWinRec(At(i).window);
    if (r != nullptr && match(*r)) return At(i).window;
  }
  return nullptr;
}

}  // namespace

tb::WindowPtr FindWinOfOwner(WinKind kind, tb::WindowPtr owner) {
  return FindByRecord(kind, [owner](const WinRec& r) { return owner == nullptr || r.owner == owner; });
}

tb::WindowPtr FindWinByRef(WinKind kind, int32_t ref, tb::WindowPtr owner) {
  return FindByRecord(kind, [=](const WinRec& r) { return r.ref == ref && (owner == nullptr || r.owner == owner); });
}

tb::WindowPtr FindWinById(WinKind kind, int16_t cutWinId, tb::WindowPtr owner) {
  return FindByRecord(kind,
                      [=](const WinRec& r) { return r.cutWinId == cutWinId && (owner == nullptr || r.owner == owner); });
}

// Starting with nil and passing in each result visits the windows of a kind in list order, as long
// as the list stays unchanged.
tb::WindowPtr FindWinIndex(tb::WindowPtr window, WinKind kind) {
  const int32_t from = IndexOf(window) + 1;  // 0 for a nil or unlisted window
  for (int32_t i = from; i < Count(); ++i) {
    if (At(i).kind == kind) return At(i).window;
  }
  return nullptr;
}

int32_t GetWinListIndex(tb::WindowPtr window) { return IndexOf(window); }

WinKind GetWinKind(tb::WindowPtr window) {
  if (window == nullptr) return 0;
  const int32_t i = IndexOf(window);
  if (i >= 0) {
    // The record's kind goes before the entry's, which only serves when there is no record. The
    // searches and the layer sorting read the entry's kind, so the two should be kept equal.
    const WinRec* r = GetWinRec(window);
    return r != nullptr ? r->kind : At(i).kind;
  }
  if (IsToolboxWindow(window) && Peek(window)->windowKind == tb::dialogKind) return 1;
  return 2;
}

WinClass GetWinClass(WinKind kind) {
  if (kind >= 20 && kind <= 24) return 1;
  if (kind == 27 || kind == 28) return 2;
  // Kind 50 is left out between 49 and 51, because it belongs to class 5 below.
  if ((kind >= 35 && kind <= 49) || kind == 51) return 3;
  if (kind == 30 || kind == 31) return 4;
  if (kind == 50 || (kind >= 52 && kind <= 57)) return 5;
  if (kind == 8 || kind == 9) return 6;
  if (kind == 10) return 7;
  if (kind == 14) return 8;
  if (kind == 3) return 9;
  return 0;
}

int16_t GetWinNumber(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->number : 0;
}

tb::WindowPtr GetLinkedWin(tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr || r->owner == nullptr) return nullptr;
  // An owner that has left the list is forgotten on the spot, so later calls do not meet the stale
  // pointer again.
  if (IndexOf(r->owner) < 0) {
    r->owner = nullptr;
    return nullptr;
  }
  return r->owner;
}

WinKind GetLinkedWinKind(tb::WindowPtr window) {
  tb::WindowPtr owner = GetLinkedWin(window);
  return owner != nullptr ? GetWinKind(owner) : 0;
}

tb::WindowPtr GetFrontDocWin(bool visibleOnly) {
  tb::WindowPtr w = (visibleOnly || gTopWin == nullptr) ? tb::GetWindowList() : gTopWin;
  // A start window that is not one of the system's (a foreign window in front) gives no result.
  if (w == nullptr || IndexOf(w) < 0) return nullptr;
  for (; w != nullptr; w = Next(w)) {
    // Unlisted windows have kind 1 or 2 and are passed over with the palettes, so only the start
    // window has to be listed.
    if (GetWinKind(w) <= kDocumentRank) continue;
    if (visibleOnly && !Peek(w)->visible) continue;
    return w;
  }
  return nullptr;
}

bool AddToWinList(tb::WindowPtr window, WinKind kind, int16_t number, WinClass winClass, tb::WindowPtr behind) {
  if (window == nullptr || (gList == nullptr && !NewWinList())) return false;
  // Grows while one slot is still free: with a capacity of 20 this happens when the twentieth
  // window is added. If growing fails, the window is not added.
  if (Count() + 1 >= Head()->capacity && !Grow()) return false;
  const WinListEntry e{window, kind, number, winClass};
  if (behind == nullptr) {
    InsertAt(Count(), e);
    return true;
  }
  // An unlisted window gives -1 as well, so both cases insert at slot 0.
  const int32_t b = behind == tb::kFrontmost ? -1 : IndexOf(behind);
  InsertAt(b + 1, e);  // right behind it, or at the front when it is not listed
  return true;
}

void RemoveFromWinList(tb::WindowPtr window) {
  const int32_t i = IndexOf(window);
  if (i < 0) return;
  // Links from other windows are cut before the entry goes, so that no record keeps pointing to a
  // window that is about to vanish from the list.
  for (int32_t k = 0; k < Count(); ++k) {
    if (k == i) continue;
    WinRec* r = GetWinRec(At(k).window);
    if (r != nullptr && r->owner == window) r->owner = nullptr;
  }
  TakeAt(i);
  if (gTopWin == window) {
    // No successor is chosen here; the top stays nil until SetTopWin is called again.
    gTopWin = nullptr;
    gTopIsPaletteDialog = false;
  }
}

void MoveInWinList(tb::WindowPtr window, tb::WindowPtr behind) {
  const int32_t i = IndexOf(window);
  if (i < 0) return;
  if (behind == tb::kFrontmost) {
    if (i == 0) return;
    InsertAt(0, TakeAt(i));
    return;
  }
  const int32_t b = IndexOf(behind);
  if (b >= 0 && i == b + 1) return;
  const WinListEntry e = TakeAt(i);
  // Looked up again because taking the entry out may have shifted it. In A B C D, moving A behind
  // C finds C at 1 instead of 2, and A goes to slot 2: B C A D. An unlisted or nil window sends
  // the entry to the end.
  const int32_t nb = IndexOf(behind);
  InsertAt(nb >= 0 ? nb + 1 : Count(), e);
}

tb::WindowPtr GetTopWin() { return gTopWin; }
bool IsTopPaletteDialog() { return gTopIsPaletteDialog; }
void SetTopWin(tb::WindowPtr window) {
  gTopWin = window;
  gTopIsPaletteDialog = window != nullptr && GetWinKind(window) == 10;
}

bool AreWinsOrdered() {
  if (gTopWin == nullptr || Count() == 0) return true;
  bool documents = false;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = Next(w)) {
    if (IndexOf(w) >= 0) {
      const WinKind k = GetWinKind(w);
      // Kinds 14 and 15 rank with the documents here, although HiliteWinList does not treat them
      // as documents.
      if (k > kPaletteRank) {
        documents = true;
      } else if (documents) {
        return false;
      }
    } else if (!documents && Peek(w)->windowKind != tb::dialogKind) {
      return false;
    }
  }
  return true;
}

void SortWinLayers() {
  if (gTopWin == nullptr || Count() == 0) return;
  // 1. Foreign windows to the back.
  tb::WindowPtr firstSent = nullptr;
  const tb::WindowPtr lastListed = At(Count() - 1).window;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr;) {
    // Stops on meeting the first window already sent back, or once the last listed window is
    // reached, since foreign windows behind that are in place. Without the first test the loop
    // could send the same windows round again.
    if (w == firstSent || w == lastListed) break;
    if (IndexOf(w) >= 0) {
      w = Next(w);
      continue;
    }
    tb::SendBehind(w, nullptr);
    PaintAndCalc(w);
    if (firstSent == nullptr) firstSent = w;
    // The chain has changed, so the walk starts again from the front.
    w = tb::GetWindowList();
  }
  // 2. Palettes in front of the documents, each layer in its own order.
  int32_t placed = 0;
  bool documentSeen = false;
  for (int32_t i = 0; i < Count(); ++i) {
    if (At(i).kind > kPaletteRank) {
      documentSeen = true;
      continue;
    }
    // Each palette goes behind those already placed, which keeps both layers in their own order:
    // kinds 20, 10, 22, 5 become 10, 20, 22, 5 and then 10, 5, 20, 22.
    if (documentSeen) InsertAt(placed, TakeAt(i));
    ++placed;
  }
  // 3. The first entry at the top.
  SetTopWin(At(0).window);
  tb::BringToFront(gTopWin);
  // 4. The screen chain follows the list.
  for (int32_t i = 1; i < Count(); ++i) {
    const tb::WindowPtr prev = At(i - 1).window;
    const tb::WindowPtr w = At(i).window;
    // Going from front to back, the window before is already in its final place, so only windows
    // out of order are moved and painted.
    if (Next(prev) != w) {
      tb::SendBehind(w, prev);
      PaintAndCalc(w);
    }
  }
  // 5.
  HiliteWinList(true);
}

// Lights every visible palette while active is set, but at most one document, the first in the
// list, and that only when the program is in the foreground.
void HiliteWinList(bool active) {
  bool firstDocument = true;
  for (int32_t i = 0; i < Count(); ++i) {
    const tb::WindowPtr w = At(i).window;
    bool on = false;
    if (At(i).kind <= kDocumentRank) {
      on = Peek(w)->visible && active;
    } else {
      on = firstDocument && active && !gAppInBackground;
      // Cleared even when that document was not lit, so the highlight does not pass to the next
      // one.
      firstDocument = false;
    }
    // Windows already in the right state are skipped, which avoids drawing their frames again.
    if ((Peek(w)->hilited != 0) != on) tb::HiliteWindow(w, on ? tb::kTrue : tb::kFalse);
  }
}

// Walks from the top window, so the result is nil for the top window itself and when no top is
// set.
tb::WindowPtr GetWinInFront(tb::WindowPtr window) {
  for (tb::WindowPtr w = gTopWin; w != nullptr; w = Next(w)) {
    if (Next(w) == window) return w;
  }
  return nullptr;
}

void SendWinBehind(tb::WindowPtr window, tb::WindowPtr behind, tb::WindowPtr firstCovering) {
  if (window == nullptr || window == behind) return;
  tb::RgnHandle covered = tb::NewRgn();
  tb::RgnHandle one = tb::NewRgn();
  // Without both regions the order is left unchanged, and the one that was made is freed.
  if (covered == nullptr || one == nullptr) {
    if (covered != nullptr) tb::DisposeRgn(covered);
    if (one != nullptr) tb::DisposeRgn(one);
    return;
  }
  std::vector<tb::RgnHandle> covering;
  // Gathers the windows from firstCovering up to the moved one before the order changes. Their
  // overlap with it is the part that has to be painted afterwards.
  for (tb::WindowPtr w = firstCovering; w != nullptr && w != window; w = Next(w)) {
    covering.push_back(Peek(w)->strucRgn);
  }
  tb::UnionRgns(covering.data(), static_cast<int32_t>(covering.size()), covered);
  tb::SectRgn(covered, Peek(window)->strucRgn, covered);
  tb::SendBehind(window, behind);
  // The list follows the screen at once, so the two orders do not drift apart.
  MoveInWinList(window, behind);
  tb::PaintBehind(window, covered);
  tb::CopyRgn(Peek(window)->strucRgn, one);
  tb::CalcVisBehind(window, one);
  tb::DisposeRgn(covered);
  tb::DisposeRgn(one);
}

void KeepQuickViewsBehind(tb::WindowPtr window, bool strict) {
  const tb::WindowPtr qv = FindWin(14);
  if (window == nullptr || qv == nullptr || window == qv) return;
  // Already directly behind, so nothing is moved or painted. With strict, standing directly in
  // front of the window is accepted as well.
  if (Next(window) == qv) return;
  if (strict && Next(qv) == window) return;
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  if (Next(qv) == window) {
    if (Peek(qv)->visible && Peek(window)->visible) {
      SendWinBehind(window, GetWinInFront(qv), qv);
    } else {
      // With either window hidden, the change of order needs no painting of uncovered parts.
      tb::SendBehind(qv, window);
      MoveInWinList(qv, window);
    }
  } else {
    SendWinBehind(qv, window, Next(window));
  }
  tb::SetPort(save);
}

void KeepQuickViewsInFront(tb::WindowPtr window) {
  const tb::WindowPtr qv = FindWin(14);
  if (window == nullptr || qv == nullptr || window == qv || Next(qv) == window) return;
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  const tb::WindowPtr before = GetWinInFront(window);
  // Nothing stands before the window, so the palette goes to the very front of both the screen and
  // the list.
  if (before == nullptr) {
    tb::BringToFront(qv);
    MoveInWinList(qv, tb::kFrontmost);
  } else if (before != qv) {
    // Coming forward uncovers only the palette itself, which the Window Manager draws again.
    SendWinBehind(qv, before, qv);
  }
  tb::SetPort(save);
}

// Setting the flag changes no highlight by itself; HiliteWinList has to run afterwards to show it.
bool& AppInBackground() { return gAppInBackground; }
