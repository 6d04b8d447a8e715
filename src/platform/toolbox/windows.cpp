/*
 * Keeps a front-to-back list of windows and repaints the screen when that list or a window's shape
 * changes. A change runs in a fixed order: take a snapshot of what shows, alter the list or the
 * window, then recompose, which paints only what is newly uncovered and recomputes the visible
 * regions. Erased content is collected in the window's update region, which the event source later
 * turns into update events, while a change of front window fills two pending slots that become
 * activate events. Structure, content and update regions are global; a port's visible region is
 * local, so areas are converted on the way between them.
 */
#include "platform/toolbox/windows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/emulation/app_interface.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/window_frames.h"
#include "platform/win32/host_windows.h"

namespace tb {
namespace {

// Head of the list, the frontmost window whether visible or not. The links run through nextWindow,
// and the list does not own the storage.
WindowPeek gList = nullptr;
// One slot for each kind of activation event, so a later change of front window overwrites an
// event not yet fetched. A window leaving the list must be cleared from both, because the slots
// hold bare pointers.
WindowPeek gPendingActivate = nullptr;
WindowPeek gPendingDeactivate = nullptr;

// The port is the first member of the record, so the same address serves as both types. The cast
// checks nothing: a port that is not a window also converts, and must pass InList before its
// window fields are read.
WindowPeek Peek(WindowPtr w) { return reinterpret_cast<WindowPeek>(w); }

// Invalidations gathered while a gather is open: the global area of each call, kept per window and
// united with the window's update region in one balanced union when the outermost gather closes, or
// before this module reads or takes from that update region (a validation, an update, a move or a
// resize of the window, the search for the next update event). Unions commute, so the update
// region comes out as the calls one by one would leave it.
struct PendingInval {
  // The window is a bare pointer, so closing it has to drop its entries; the region is owned by
  // the entry until FlushPending disposes it.
  WindowPeek w;
  RgnHandle rgn;
};
int32_t gGatherDepth = 0;
std::vector<PendingInval> gPending;

// Unites the pending areas of window only (of every window when only is nil) with their update
// regions; dispose drops them instead (the window is going).
void FlushPending(WindowPeek only, bool dispose = false) {
  // Nearly all callers come here with no gather open, and this keeps that path free of work.
  if (gPending.empty()) return;
  std::vector<PendingInval> keep;
  std::vector<WindowPeek> done;
  std::vector<RgnHandle> parts;
  for (size_t i = 0; i < gPending.size(); ++i) {
    const WindowPeek w = gPending[i].w;
    if (only != nullptr && w != only) {
      keep.push_back(gPending[i]);
      continue;
    }
    // The first entry of a window collects all its later ones, so those are skipped here. With
    // entries A, B, A the first pass takes both A areas, the second takes B, and the third finds A
    // already done.
    if (std::find(done.begin(), done.end(), w) != done.end()) continue;
    done.push_back(w);
    parts.clear();
    for (size_t j = i; j < gPending.size(); ++j) {
      if (gPending[j].w == w) parts.push_back(gPending[j].rgn);
    }
    if (!dispose && w->updateRgn != nullptr) {
      // The existing update region joins the union as an input and is also its destination. It is
      // popped again afterwards because it belongs to the window, while everything left in parts
      // is disposed below.
      parts.push_back(w->updateRgn);
      UnionRgns(parts.data(), static_cast<int32_t>(parts.size()), w->updateRgn);
      parts.pop_back();
    }
    for (RgnHandle r : parts) DisposeRgn(r);
  }
  // Entries of other windows survive in their order; with only nil nothing was kept and the list
  // ends up empty.
  gPending.swap(keep);
}

// Adds the global region r (taken over) to w's update region, now or when the gather closes.
void AddInval(WindowPeek w, RgnHandle r) {
  // During a gather the entry holds the region, so it must not be disposed here; outside one it is
  // merged and freed at once.
  if (gGatherDepth > 0) {
    gPending.push_back(PendingInval{w, r});
    return;
  }
  UnionRgn(w->updateRgn, r, w->updateRgn);
  DisposeRgn(r);
}

WindowPtr AsPtr(WindowPeek w) { return reinterpret_cast<WindowPtr>(w); }

// Compares addresses without reading through w, so it can be asked about any pointer, such as a
// port that is not a window or a record already closed. The public calls use it as their guard.
bool InList(WindowPeek w) {
  for (WindowPeek p = gList; p != nullptr; p = p->nextWindow) {
    if (p == w) return true;
  }
  return false;
}

void Unlink(WindowPeek w) {
  // Walks the links rather than the windows, so removing the head needs no separate case: the link
  // found is then gList itself. A window not in the list leaves everything as it was.
  for (WindowPeek* link = &gList; *link != nullptr; link = &(*link)->nextWindow) {
    if (*link == w) {
      *link = w->nextWindow;
      w->nextWindow = nullptr;
      return;
    }
  }
}

// Puts w behind `behind` (kFrontmost: first; nullptr: last).
void LinkBehind(WindowPeek w, WindowPtr behind) {
  // kFrontmost is the address -1, not a window, so it has to be caught before anything is done
  // with behind as a record.
  if (behind == kFrontmost || gList == nullptr) {
    w->nextWindow = gList;
    gList = w;
    return;
  }
  WindowPeek after = Peek(behind);
  // A behind window that is not in the list counts as nil, and w goes last. The list cannot be
  // empty here, so there is a last window to follow.
  if (after == nullptr || !InList(after)) {
    WindowPeek last = gList;
    while (last->nextWindow != nullptr) last = last->nextWindow;
    last->nextWindow = w;
    w->nextWindow = nullptr;
    return;
  }
  w->nextWindow = after->nextWindow;
  after->nextWindow = w;
}

GrafPtr ScreenPort() { return wm::ScreenPort(); }
Rect ScreenRect() { return ScreenPort()->portRect; }

// The part of w's structure that shows: inside the screen, outside visible windows in front of it.
// Takes from out the structures of the visible windows in front of upTo (all of them when nil):
// their union is made once (a balanced union, for many windows) and taken away in one step.
void DiffFrontStrucs(WindowPeek upTo, RgnHandle out) {
  std::vector<RgnHandle> strucs;
  // The walk stops before upTo, so a window's own structure is not taken away from it. Hidden
  // windows cover nothing and are passed over. The collected handles still belong to their
  // windows.
  for (WindowPeek p = gList; p != nullptr && p != upTo; p = p->nextWindow) {
    if (p->visible) strucs.push_back(p->strucRgn);
  }
  if (strucs.empty()) return;
  RgnHandle front = strucs.size() > 1 ? NewRgn() : nullptr;
  // With one structure there is nothing to unite, and without a region for the union the
  // structures can be taken away one after another; both give the same area as the single step
  // below.
  if (front == nullptr) {
    for (RgnHandle r : strucs) DiffRgn(out, r, out);
    return;
  }
  UnionRgns(strucs.data(), static_cast<int32_t>(strucs.size()), front);
  DiffRgn(out, front, out);
  DisposeRgn(front);
}

// The result is global and includes the frame; CalcVis does the same for the content alone. A
// hidden or nil window gives an empty region.
void VisibleStruc(WindowPeek w, RgnHandle out) {
  SetEmptyRgn(out);
  if (w == nullptr || !w->visible) return;
  const Rect screen = ScreenRect();
  RectRgn(out, &screen);
  SectRgn(out, w->strucRgn, out);
  DiffFrontStrucs(w, out);
}

void DeskRgn(RgnHandle out) {
  const Rect screen = ScreenRect();
  RectRgn(out, &screen);
  DiffFrontStrucs(nullptr, out);
}

// What showed of every window and of the desk before a change, so that only the newly uncovered parts
// are painted afterwards.
struct Snapshot {
  // These regions are owned, but the struct has no destructor: a snapshot must be handed to
  // Recompose once, which disposes them. The window pointers serve only as keys for comparison.
  std::vector<std::pair<WindowPeek, RgnHandle>> windows;
  RgnHandle desk = nullptr;
};

// Visibility is worked out from the live list, flags and structure regions, so this has to run
// before any of them is altered. Taken afterwards it would match the new state, and nothing would
// count as uncovered.
Snapshot TakeSnapshot() {
  Snapshot s;
  for (WindowPeek p = gList; p != nullptr; p = p->nextWindow) {
    RgnHandle r = NewRgn();
    VisibleStruc(p, r);
    s.windows.emplace_back(p, r);
  }
  s.desk = NewRgn();
  DeskRgn(s.desk);
  return s;
}

// Paints what each window and the desk newly show, plus `forced` (global) of window `changed`, then
// recomputes every visible region; the snapshot is released.
void Recompose(Snapshot& s, WindowPeek changed, RgnHandle forced) {
  RgnHandle now = NewRgn();
  RgnHandle clobbered = NewRgn();
  for (WindowPeek p = gList; p != nullptr; p = p->nextWindow) {
    VisibleStruc(p, now);
    CopyRgn(now, clobbered);
    // What shows now less what showed before is the part to paint. A window linked in after the
    // snapshot has no entry here, so all of its visible area is painted. One unlinked since is not
    // reached by the outer loop, and its entry is only disposed.
    for (auto& [w, old] : s.windows) {
      if (w == p) DiffRgn(clobbered, old, clobbered);
    }
    // The forced area may reach under other windows or off the screen, since PaintOne cuts it down
    // to what shows.
    if (p == changed && forced != nullptr) UnionRgn(clobbered, forced, clobbered);
    if (!EmptyRgn(clobbered)) PaintOne(AsPtr(p), clobbered);
    // Painting goes through the screen port with its own clip, so it does not depend on the
    // visible region being current yet.
    CalcVis(AsPtr(p));
  }
  DeskRgn(now);
  DiffRgn(now, s.desk, clobbered);
  if (!EmptyRgn(clobbered)) PaintOne(nullptr, clobbered);
  DisposeRgn(now);
  DisposeRgn(clobbered);
  for (auto& [w, old] : s.windows) DisposeRgn(old);
  DisposeRgn(s.desk);
  s.windows.clear();
  s.desk = nullptr;
}

WindowPeek FirstVisible() {
  for (WindowPeek p = gList; p != nullptr; p = p->nextWindow) {
    if (p->visible) return p;
  }
  return nullptr;
}

// The front window changed from `before`: the old one is deactivated, the new one activated.
void ActivateFront(WindowPeek before) {
  // Called after the list or a visible flag has changed, with before taken by FirstVisible ahead
  // of the change. Hidden windows at the head of the list do not count as front.
  WindowPeek front = FirstVisible();
  if (front == before) return;
  // A closed window is no longer in the list and gets neither a new frame nor a deactivate event.
  if (before != nullptr && InList(before)) {
    HiliteWindow(AsPtr(before), kFalse);
    gPendingDeactivate = before;
  }
  // The old front window may still be waiting for its activate event, which no longer applies. If
  // A is in front and B then A are selected before events are fetched, the slots first hold
  // deactivate A and activate B, then deactivate B and activate A.
  if (gPendingActivate == before) gPendingActivate = nullptr;
  if (front != nullptr) {
    HiliteWindow(AsPtr(front), kTrue);
    gPendingActivate = front;
    if (gPendingDeactivate == front) gPendingDeactivate = nullptr;
  }
}

bool NextActivate(EventRecord* e, bool remove) {
  // The deactivate event goes out first, so the program sees the old window go inactive before the
  // new one becomes active.
  WindowPeek* slot = gPendingDeactivate != nullptr ? &gPendingDeactivate : &gPendingActivate;
  if (*slot == nullptr) return false;
  const bool activate = slot == &gPendingActivate;
  *e = EventRecord{activateEvt, reinterpret_cast<uintptr_t>(*slot), TickCount(), {},
                   static_cast<EventModifiers>(GetModifiers() | (activate ? activeFlag : 0))};
  // Without remove the slot stays filled, and the next call reports the same event again.
  if (remove) *slot = nullptr;
  return true;
}

bool NextUpdate(EventRecord* e) {
  // Areas still held by an open gather would otherwise be overlooked, and the window would seem to
  // need no update.
  FlushPending(nullptr);
  for (WindowPeek p = gList; p != nullptr; p = p->nextWindow) {
    // Searching front to back updates the frontmost window first. The region is not emptied here,
    // so the same window is reported until BeginUpdate or a validation clears it; a hidden window
    // keeps its region but yields no event.
    if (p->visible && !EmptyRgn(p->updateRgn)) {
      *e = EventRecord{updateEvt, reinterpret_cast<uintptr_t>(p), TickCount(), {}, GetModifiers()};
      return true;
    }
  }
  return false;
}

const WindowEventSource kEventSource{NextActivate, NextUpdate};

// Stores a length byte followed by the characters, so the handle needs n + 1 bytes: a 5-character
// title takes 6. A nil title is stored as an empty one.
void SetTitleHandle(WindowPeek w, ConstStringPtr title) {
  const size_t n = title != nullptr ? title[0] : 0;
  if (w->titleHandle == nullptr) {
    w->titleHandle = reinterpret_cast<StringHandle>(NewHandle(static_cast<Size>(n + 1)));
  } else {
    SetHandleSize(reinterpret_cast<Handle>(w->titleHandle), static_cast<Size>(n + 1));
  }
  if (w->titleHandle == nullptr || *w->titleHandle == nullptr) return;
  (*w->titleHandle)[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(*w->titleHandle + 1, title + 1, n);
}

// Global to local for a window's port: local = global + the pixel map's top-left.
void ToLocal(WindowPeek w, RgnHandle rgn) {
  // The bounds' top-left is the negated screen position of the content. With content at left 50,
  // b.left is -50, and global column 60 becomes local column 10.
  const Rect& b = (*w->port.portPixMap)->bounds;
  OffsetRgn(rgn, b.left, b.top);
}
void ToGlobal(WindowPeek w, RgnHandle rgn) {
  const Rect& b = (*w->port.portPixMap)->bounds;
  OffsetRgn(rgn, static_cast<int16_t>(-b.left), static_cast<int16_t>(-b.top));
}

// The current port as a window of the list, or nullptr.
WindowPeek CurrentWindow() {
  GrafPtr port;
  GetPort(&port);
  WindowPeek w = Peek(port);
  return InList(w) ? w : nullptr;
}

void RedrawFrame(WindowPeek w) {
  RgnHandle r = NewRgn();
  // Only the ring between structure and content is painted, so a new title or highlight neither
  // erases the content nor causes an update event.
  DiffRgn(w->strucRgn, w->contRgn, r);
  PaintOne(AsPtr(w), r);
  DisposeRgn(r);
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

void InitWindows() {
  SetWindowEventSource(&kEventSource);
  RgnHandle all = NewRgn();
  const Rect screen = ScreenRect();
  RectRgn(all, &screen);
  // Paints the windows already in the list and then the desk; with an empty list the whole screen
  // gets the desk colour.
  PaintBehind(AsPtr(gList), all);
  DisposeRgn(all);
}

WindowPtr NewWindow(void* wStorage, const Rect* boundsRect, ConstStringPtr title, Boolean visible, int16_t procID,
                    WindowPtr behind, Boolean goAwayFlag, intptr_t refCon) {
  if (boundsRect == nullptr) return nullptr;
  // Set here as well as in InitWindows, so windows deliver events again after ResetWindowManager
  // has removed the source.
  SetWindowEventSource(&kEventSource);
  WindowPeek w = static_cast<WindowPeek>(wStorage);
  const bool owns = w == nullptr;
  if (owns) w = reinterpret_cast<WindowPeek>(NewPtrClear(sizeof(WindowRecord)));
  if (w == nullptr) return nullptr;
  // Storage passed in by the caller may hold anything, and later code relies on nil handles and
  // links to mean none.
  std::memset(static_cast<void*>(w), 0, sizeof(WindowRecord));
  w->ownsStorage = owns ? kTrue : kFalse;
  GrafPtr save;
  // Saved before OpenCPort so that both the failure path and the normal one can give the caller
  // its port back.
  GetPort(&save);
  OpenCPort(&w->port);
  w->strucRgn = NewRgn();
  w->contRgn = NewRgn();
  w->updateRgn = NewRgn();
  w->savedVisRgn = nullptr;
  if (QDError() != noErr || w->strucRgn == nullptr || w->contRgn == nullptr || w->updateRgn == nullptr ||
      w->port.portPixMap == nullptr) {
    DisposeRgn(w->strucRgn);
    DisposeRgn(w->contRgn);
    DisposeRgn(w->updateRgn);
    CloseCPort(&w->port);
    if (owns) DisposePtr(reinterpret_cast<tb::Ptr>(w));
    SetPort(save);
    return nullptr;
  }
  // Local (0, 0) is the content's top-left corner on the screen.
  w->port.portRect = Rect{0, 0, static_cast<int16_t>(boundsRect->bottom - boundsRect->top),
                          static_cast<int16_t>(boundsRect->right - boundsRect->left)};
  Rect& b = (*w->port.portPixMap)->bounds;
  const int32_t sw = int32_t{b.right} - b.left, sh = int32_t{b.bottom} - b.top;
  // Shifts the pixel map's bounds so that local (0, 0) falls on the content corner. For a 640 by
  // 480 screen and a window at top 100, left 50, the bounds become top -100, left -50, bottom 380,
  // right 590; the size stays that of the screen.
  b = Rect{static_cast<int16_t>(-boundsRect->top), static_cast<int16_t>(-boundsRect->left),
           static_cast<int16_t>(sh - boundsRect->top), static_cast<int16_t>(sw - boundsRect->left)};
  SetEmptyRgn(w->port.visRgn);
  w->windowKind = userKind;
  w->procID = procID;
  w->goAwayFlag = goAwayFlag ? kTrue : kFalse;
  w->spareFlag = (procID == zoomDocProc || procID == zoomNoGrow) ? kTrue : kFalse;
  w->refCon = refCon;
  w->userState = Rect{0, 0, 0, 0};
  SetTitleHandle(w, title);
  wm::CalcWindowRegions(w);
  SetPort(save);
  // The regions are ready but the window is not yet linked, so the snapshot shows the screen
  // without it.
  Snapshot s = TakeSnapshot();
  WindowPeek before = FirstVisible();
  LinkBehind(w, behind);
  w->visible = visible ? kTrue : kFalse;
  Recompose(s, nullptr, nullptr);
  // A window placed behind the current front one leaves FirstVisible unchanged, and ActivateFront
  // then does nothing.
  if (visible) ActivateFront(before);
  return AsPtr(w);
}

WindowPtr NewCWindow(void* wStorage, const Rect* boundsRect, ConstStringPtr title, Boolean visible, int16_t procID,
                     WindowPtr behind, Boolean goAwayFlag, intptr_t refCon) {
  return NewWindow(wStorage, boundsRect, title, visible, procID, behind, goAwayFlag, refCon);
}

// 'WIND': bounds (4 big-endian words), procID, visible, goAwayFlag (words), refCon (long), title.
WindowPtr GetNewWindow(int16_t windowID, void* wStorage, WindowPtr behind) {
  Handle h = GetResource(FourCC("WIND"), windowID);
  if (h == nullptr || *h == nullptr) return nullptr;
  const Size size = GetHandleSize(h);
  constexpr Size kFixed = 18;
  // The title's length byte must exist before it is read. The next check makes its characters fit
  // too: a 24-byte resource has room for at most 5.
  if (size < kFixed + 1) return nullptr;
  const auto* d = reinterpret_cast<const uint8_t*>(*h);
  if (d[kFixed] > size - kFixed - 1) return nullptr;
  auto word = [&](int i) { return static_cast<int16_t>(BigEndian16(d + 2 * i)); };
  const Rect bounds{word(0), word(1), word(2), word(3)};
  // Built as 32 bits and then widened with its sign, so a stored 0xFFFFFFFF arrives as -1 also
  // where intptr_t is 64 bits wide.
  const int32_t refCon = static_cast<int32_t>((uint32_t{BigEndian16(d + 14)} << 16) | BigEndian16(d + 16));
  Str255 title;
  std::memcpy(title, d + kFixed, static_cast<size_t>(d[kFixed]) + 1);
  return NewWindow(wStorage, &bounds, title, (d[10] != 0) ? kTrue : kFalse, word(4), behind,
                   (d[12] != 0) ? kTrue : kFalse, refCon);
}

WindowPtr GetNewCWindow(int16_t windowID, void* wStorage, WindowPtr behind) {
  return GetNewWindow(windowID, wStorage, behind);
}

void CloseWindow(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w)) return;
  // The window's update region is about to be disposed, so its gathered areas are dropped instead
  // of merged; an entry left behind would point at a closed window.
  FlushPending(w, true);
  // These three run while the window is still in the list and its regions still exist.
  KillControls(theWindow);
  w32::ForgetHostWindows(theWindow);
  emu::RemoveToolTips(theWindow);
  WindowPeek before = FirstVisible();
  // The snapshot must still include w, so that what it covered counts as newly shown for the
  // windows behind it and the desk.
  Snapshot s = TakeSnapshot();
  Unlink(w);
  if (gPendingActivate == w) gPendingActivate = nullptr;
  if (gPendingDeactivate == w) gPendingDeactivate = nullptr;
  Recompose(s, nullptr, nullptr);
  // Passing nil says there is no old window to deactivate. Closing a window that was not in front
  // leaves the activation alone.
  if (before == w) ActivateFront(nullptr);
  if (w->savedVisRgn != nullptr) DisposeRgn(w->savedVisRgn);
  DisposeRgn(w->strucRgn);
  DisposeRgn(w->contRgn);
  DisposeRgn(w->updateRgn);
  if (w->titleHandle != nullptr) DisposeHandle(reinterpret_cast<Handle>(w->titleHandle));
  // The record may live in the caller's storage and outlast the window, so it keeps no handles to
  // disposed regions.
  w->savedVisRgn = w->strucRgn = w->contRgn = w->updateRgn = nullptr;
  w->titleHandle = nullptr;
  CloseCPort(&w->port);
}

void DisposeWindow(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w)) return;
  // Read before closing, and the record is freed only after CloseWindow has finished using it.
  const bool owns = w->ownsStorage != 0;
  CloseWindow(theWindow);
  if (owns) DisposePtr(reinterpret_cast<tb::Ptr>(w));
}

// Changes visibility and repaints without touching highlight or activation; ShowWindow and
// HideWindow add those.
void ShowHide(WindowPtr theWindow, Boolean showFlag) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w) || (w->visible != 0) == (showFlag != 0)) return;
  Snapshot s = TakeSnapshot();
  w->visible = showFlag ? kTrue : kFalse;
  Recompose(s, nullptr, nullptr);
}

void ShowWindow(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w) || w->visible) return;
  WindowPeek before = FirstVisible();
  ShowHide(theWindow, kTrue);
  ActivateFront(before);
}

void HideWindow(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w) || !w->visible) return;
  WindowPeek before = FirstVisible();
  ShowHide(theWindow, kFalse);
  if (before == w) {
    // The flag is cleared directly because the window no longer shows and has no frame to repaint.
    // ActivateFront then finds it already unhighlighted and moves on to the next visible window.
    w->hilited = kFalse;
    gPendingDeactivate = w;
    if (gPendingActivate == w) gPendingActivate = nullptr;
    ActivateFront(w);
  }
}

void BringToFront(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  // A window already at the head needs no recomposition. Activation is left unchanged here;
  // SelectWindow adds it.
  if (w == nullptr || !InList(w) || gList == w) return;
  Snapshot s = TakeSnapshot();
  Unlink(w);
  LinkBehind(w, kFrontmost);
  Recompose(s, nullptr, nullptr);
}

void SendBehind(WindowPtr theWindow, WindowPtr behindWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w) || Peek(behindWindow) == w) return;
  WindowPeek before = FirstVisible();
  Snapshot s = TakeSnapshot();
  Unlink(w);
  // Here kFrontmost is turned into nil, so it sends the window to the back instead of the front.
  LinkBehind(w, behindWindow == kFrontmost ? nullptr : behindWindow);
  Recompose(s, nullptr, nullptr);
  ActivateFront(before);
}

void SelectWindow(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w)) return;
  WindowPeek before = FirstVisible();
  // A hidden window also moves to the head of the list, but the first visible window stays the
  // same, so nothing is activated.
  BringToFront(theWindow);
  ActivateFront(before);
}

void HiliteWindow(WindowPtr theWindow, Boolean fHilite) {
  WindowPeek w = Peek(theWindow);
  // Returning when the state already matches spares a needless frame repaint, which ActivateFront
  // relies on when it highlights a window twice.
  if (w == nullptr || !InList(w) || (w->hilited != 0) == (fHilite != 0)) return;
  w->hilited = fHilite ? kTrue : kFalse;
  RedrawFrame(w);
}

WindowPtr FrontWindow() { return AsPtr(FirstVisible()); }
WindowPtr GetWindowList() { return AsPtr(gList); }
WindowPtr GetNextWindow(WindowPtr theWindow) {
  return theWindow == nullptr ? nullptr : AsPtr(Peek(theWindow)->nextWindow);
}

int16_t FindWindow(Point thePoint, WindowPtr* theWindow) {
  if (theWindow != nullptr) *theWindow = nullptr;
  const Rect screen = ScreenRect();
  // The menu bar lies above the screen rectangle, so its points have v below screen.top; with top
  // 0 they run from -kMenuBarHeight to -1. Such a point reports no window.
  if (thePoint.v < screen.top && thePoint.v >= screen.top - kMenuBarHeight && thePoint.h >= screen.left &&
      thePoint.h < screen.right) {
    return inMenuBar;
  }
  for (WindowPeek p = gList; p != nullptr; p = p->nextWindow) {
    // The first visible structure holding the point is the topmost one, so windows further back
    // are not asked.
    if (!p->visible || !PtInRgn(thePoint, p->strucRgn)) continue;
    if (theWindow != nullptr) *theWindow = AsPtr(p);
    return wm::HitPart(p, thePoint);
  }
  return inDesk;
}

void MoveWindow(WindowPtr theWindow, int16_t hGlobal, int16_t vGlobal, Boolean front) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w)) return;
  const Rect c = wm::GlobalContentRect(w);
  // The distance is measured from the content corner, not from the frame, so hGlobal and vGlobal
  // say where local (0, 0) will land.
  const int16_t dh = static_cast<int16_t>(hGlobal - c.left), dv = static_cast<int16_t>(vGlobal - c.top);
  if (dh != 0 || dv != 0) {
    Snapshot s = TakeSnapshot();
    Rect& b = (*w->port.portPixMap)->bounds;
    // The bounds move against the window: going from left 50 to left 80 gives dh 30 and takes
    // b.left from -50 to -80.
    OffsetRect(&b, static_cast<int16_t>(-dh), static_cast<int16_t>(-dv));
    // Gathered areas were recorded for the old position, so they have to join the update region
    // before it is shifted; merged later, they would lie beside the content they stand for.
    FlushPending(w);
    OffsetRgn(w->updateRgn, dh, dv);
    wm::CalcWindowRegions(w);
    // The whole window is drawn anew at its new place.
    Recompose(s, w, w->strucRgn);
  }
  if (front) SelectWindow(theWindow);
}

void SizeWindow(WindowPtr theWindow, int16_t width, int16_t height, Boolean fUpdate) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w) || width <= 0 || height <= 0) return;
  // Worked out before portRect is overwritten. An equal size still repaints the frame, but the
  // program is not told of a resize.
  const bool changed = w->port.portRect.right - w->port.portRect.left != width ||
                       w->port.portRect.bottom - w->port.portRect.top != height;
  Snapshot s = TakeSnapshot();
  RgnHandle oldCont = NewRgn();
  CopyRgn(w->contRgn, oldCont);
  w->port.portRect.right = static_cast<int16_t>(w->port.portRect.left + width);
  w->port.portRect.bottom = static_cast<int16_t>(w->port.portRect.top + height);
  wm::CalcWindowRegions(w);
  FlushPending(w);
  // Areas cut off by a smaller content need no drawing, so they are taken out of the update
  // region, gathered ones included.
  SectRgn(w->updateRgn, w->contRgn, w->updateRgn);
  RgnHandle forced = NewRgn();
  DiffRgn(w->strucRgn, w->contRgn, forced);
  if (fUpdate) {
    RgnHandle grown = NewRgn();
    // The old border was already showing, so the snapshot comparison alone would miss it where it
    // now lies inside the content. Growing from 100 to 150 wide with a 1-pixel border, column 100
    // was border and is content now; this difference covers columns 100 to 149.
    DiffRgn(w->contRgn, oldCont, grown);
    UnionRgn(forced, grown, forced);
    DisposeRgn(grown);
  }
  Recompose(s, w, forced);
  DisposeRgn(forced);
  DisposeRgn(oldCont);
  // The window's host window changed size: the program hears of it as it would from the system.
  if (changed) emu::CallWindowResized(theWindow);
}

void ZoomWindow(WindowPtr theWindow, int16_t partCode, Boolean front) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w)) return;
  Rect target;
  if (partCode == inZoomOut) {
    // The present place is kept before the move, so that a later inZoomIn can return to it.
    w->userState = wm::GlobalContentRect(w);
    const Rect screen = ScreenRect();
    // Default when no standard state is set. A 640 by 480 screen at the origin gives top 22, left
    // 4, bottom 476, right 636, a content of 632 by 454.
    target = Rect{static_cast<int16_t>(screen.top + 22), static_cast<int16_t>(screen.left + 4),
                  static_cast<int16_t>(screen.bottom - 4), static_cast<int16_t>(screen.right - 4)};
    if (!EmptyRect(&w->stdState)) target = w->stdState;
  } else if (partCode == inZoomIn && !EmptyRect(&w->userState)) {
    target = w->userState;
  } else {
    return;
  }
  MoveWindow(theWindow, target.left, target.top, front);
  SizeWindow(theWindow, static_cast<int16_t>(target.right - target.left),
             static_cast<int16_t>(target.bottom - target.top), kTrue);
  // An empty user state means there is nothing to return to, so a second inZoomIn does nothing.
  if (partCode == inZoomIn) w->userState = Rect{0, 0, 0, 0};
}

// A nil rectangle leaves that state as it is. Only the record changes; the window moves at the
// next ZoomWindow.
void SetWindowZoomStates(WindowPtr window, const Rect* userState, const Rect* stdState) {
  WindowPeek w = Peek(window);
  if (w == nullptr || !InList(w)) return;
  if (userState != nullptr) w->userState = *userState;
  if (stdState != nullptr) w->stdState = *stdState;
}

void GetWindowZoomStates(WindowPtr window, Rect* userState, Rect* stdState) {
  WindowPeek w = Peek(window);
  const bool ok = w != nullptr && InList(w);
  // A window outside the list yields empty rectangles, so the caller's variables are set either
  // way.
  if (userState != nullptr) *userState = ok ? w->userState : Rect{0, 0, 0, 0};
  if (stdState != nullptr) *stdState = ok ? w->stdState : Rect{0, 0, 0, 0};
}

void SetWTitle(WindowPtr theWindow, ConstStringPtr title) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w)) return;
  SetTitleHandle(w, title);
  RedrawFrame(w);
}

void GetWTitle(WindowPtr theWindow, Str255 title) {
  WindowPeek w = Peek(theWindow);
  if (title == nullptr) return;
  // Set first, so a missing window or title reads as an empty string.
  title[0] = 0;
  if (w == nullptr || w->titleHandle == nullptr || *w->titleHandle == nullptr) return;
  std::memcpy(title, *w->titleHandle, static_cast<size_t>((*w->titleHandle)[0]) + 1);
}

void SetWRefCon(WindowPtr theWindow, intptr_t data) {
  // This and the accessors below test only for nil, so the caller must pass a window whose record
  // still exists.
  if (theWindow != nullptr) Peek(theWindow)->refCon = data;
}
intptr_t GetWRefCon(WindowPtr theWindow) { return theWindow != nullptr ? Peek(theWindow)->refCon : 0; }
void SetWindowPic(WindowPtr theWindow, Handle pic) {
  if (theWindow != nullptr) Peek(theWindow)->windowPic = pic;
}
Handle GetWindowPic(WindowPtr theWindow) { return theWindow != nullptr ? Peek(theWindow)->windowPic : nullptr; }

void BeginInvalGather() { ++gGatherDepth; }

void EndInvalGather() {
  // An end without a matching begin is ignored, which keeps the depth from going negative and
  // later gathers balanced.
  if (gGatherDepth <= 0) return;
  if (--gGatherDepth == 0) FlushPending(nullptr);
}

void InvalRect(const Rect* badRect) {
  WindowPeek w = CurrentWindow();
  if (w == nullptr || badRect == nullptr) return;
  // The area is built in a fresh region because AddInval takes it over; the conversion uses the
  // window's present position, so it happens now and not when the gather closes.
  RgnHandle r = NewRgn();
  RectRgn(r, badRect);
  ToGlobal(w, r);
  AddInval(w, r);
}

void InvalRgn(RgnHandle badRgn) {
  WindowPeek w = CurrentWindow();
  if (w == nullptr || badRgn == nullptr) return;
  RgnHandle r = NewRgn();
  // Works on a copy, as the caller keeps its region and it must not be shifted to global
  // coordinates.
  CopyRgn(badRgn, r);
  ToGlobal(w, r);
  AddInval(w, r);
}

void ValidRect(const Rect* goodRect) {
  WindowPeek w = CurrentWindow();
  if (w == nullptr || goodRect == nullptr) return;
  // Earlier invalidations have to be in the update region before the area is taken out. Left
  // pending, they would be added when the gather closes and undo the validation.
  FlushPending(w);
  RgnHandle r = NewRgn();
  RectRgn(r, goodRect);
  ToGlobal(w, r);
  DiffRgn(w->updateRgn, r, w->updateRgn);
  DisposeRgn(r);
}

void ValidRgn(RgnHandle goodRgn) {
  WindowPeek w = CurrentWindow();
  if (w == nullptr || goodRgn == nullptr) return;
  FlushPending(w);
  RgnHandle r = NewRgn();
  CopyRgn(goodRgn, r);
  ToGlobal(w, r);
  DiffRgn(w->updateRgn, r, w->updateRgn);
  DisposeRgn(r);
}

void BeginUpdate(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  // A kept visible region marks an update as open, so a second BeginUpdate before EndUpdate
  // changes nothing and cannot overwrite the saved region with the narrowed one.
  if (w == nullptr || !InList(w) || w->savedVisRgn != nullptr) return;
  FlushPending(w);
  w->savedVisRgn = NewRgn();
  CopyRgn(w->port.visRgn, w->savedVisRgn);
  RgnHandle r = NewRgn();
  CopyRgn(w->updateRgn, r);
  ToLocal(w, r);
  // Drawing is now limited to what both shows and needs an update. The update region is global, so
  // a local copy is used for this.
  SectRgn(w->port.visRgn, r, w->port.visRgn);
  DisposeRgn(r);
  // Emptied at the start of the update, so areas invalidated while the program draws are kept for
  // a further update event.
  SetEmptyRgn(w->updateRgn);
}

void EndUpdate(WindowPtr theWindow) {
  WindowPeek w = Peek(theWindow);
  if (w == nullptr || !InList(w) || w->savedVisRgn == nullptr) return;
  CopyRgn(w->savedVisRgn, w->port.visRgn);
  DisposeRgn(w->savedVisRgn);
  w->savedVisRgn = nullptr;
}

void PaintOne(WindowPtr window, RgnHandle clobberedRgn) {
  if (clobberedRgn == nullptr) return;
  WindowPeek w = Peek(window);
  GrafPtr save;
  GetPort(&save);
  // Painting is done in the screen port because the areas are global and a window's own port would
  // clip off its frame.
  GrafPtr sp = ScreenPort();
  SetPort(sp);
  RgnHandle area = NewRgn();
  if (w == nullptr) {
    DeskRgn(area);
    SectRgn(area, clobberedRgn, area);
    SetClip(area);
    RGBForeColor(&kDeskColor);
    PaintRgn(area);
  } else if (w->visible && InList(w)) {
    // Cutting the area down to what shows lets callers pass any region without painting over
    // windows in front.
    VisibleStruc(w, area);
    SectRgn(area, clobberedRgn, area);
    RgnHandle part = NewRgn();
    DiffRgn(area, w->contRgn, part);
    if (!EmptyRgn(part)) {
      SetClip(part);
      wm::DrawFrame(w);
    }
    SectRgn(area, w->contRgn, part);
    if (!EmptyRgn(part) && w->windowPic != nullptr) {
      // A window with a picture is drawn from it here and gets no update event.
      const Rect content = (*w->contRgn)->rgnBBox;
      SetClip(part);
      if (!DrawPictureChecked(reinterpret_cast<PicHandle>(w->windowPic), &content)) {
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        RGBForeColor(&white);
        PaintRgn(part);
      }
    } else if (!EmptyRgn(part)) {
      const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
      SetClip(part);
      RGBForeColor(&white);
      PaintRgn(part);
      // The erased part still needs the program's drawing, and this is what makes NextUpdate
      // report the window.
      UnionRgn(w->updateRgn, part, w->updateRgn);
    }
    DisposeRgn(part);
  }
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  DisposeRgn(area);
  SetPort(save);
}

// Order does not matter for the result, since PaintOne limits each window, and the desk, to its
// own showing part.
void PaintBehind(WindowPtr startWindow, RgnHandle clobberedRgn) {
  for (WindowPeek p = Peek(startWindow); p != nullptr; p = p->nextWindow) PaintOne(AsPtr(p), clobberedRgn);
  PaintOne(nullptr, clobberedRgn);
}

void CalcVis(WindowPtr window) {
  WindowPeek w = Peek(window);
  if (w == nullptr || !InList(w)) return;
  RgnHandle vis = w->port.visRgn;
  if (!w->visible) {
    SetEmptyRgn(vis);
    return;
  }
  const Rect screen = ScreenRect();
  RectRgn(vis, &screen);
  SectRgn(vis, w->contRgn, vis);
  DiffFrontStrucs(w, vis);
  // Has to come last: the screen, content and front structures are all global, while the port
  // expects its visible region in local coordinates.
  ToLocal(w, vis);
}

void CalcVisBehind(WindowPtr startWindow, RgnHandle) {
  for (WindowPeek p = Peek(startWindow); p != nullptr; p = p->nextWindow) CalcVis(AsPtr(p));
}

void ResetWindowManager() {
  while (gList != nullptr) DisposeWindow(AsPtr(gList));
  // Disposing the head unlinks it, so the loop above ends with an empty list. The screen port is
  // closed only after that, because recomposing around the windows being closed still paints
  // through it.
  gPendingActivate = gPendingDeactivate = nullptr;
  SetWindowEventSource(nullptr);
  wm::CloseScreenPort();
  DisposeGrayRgn();
}

}  // namespace tb

namespace emu {
int16_t MFindWindow(tb::Point thePoint, tb::WindowPtr* theWindow) { return tb::FindWindow(thePoint, theWindow); }
}  // namespace emu
