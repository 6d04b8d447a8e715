/*
 * Keeps the state that belongs to single windows and answers questions about it: changed and
 * rebuild flags, pending update regions, remembered positions, size limits and the values of each
 * view. Callers pass a window, and its record or view holder is looked up anew on each call; a
 * window without one gives zero, nil or false, or is left alone. Values of a window's database may
 * sit in the live context as well as in a stored copy, so the setters write each copy that
 * applies. The position blocks must be created by NewWinPlaces before positions are stored, and
 * both stay in this module until DisposeWinPlaces.
 */
#include "windows/window_records.h"

#include <algorithm>
#include <cstring>

#include "base/core_hooks.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/win32/system_info.h"
#include "platform/emulation/ui_settings.h"
#include "windows/doc_titles.h"
#include "windows/shared_palette.h"
#include "windows/view_contexts.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {
bool PlanDbChanged(tb::WindowPtr window);
void ClearPlanDbChanged(tb::WindowPtr window);
}  // namespace

namespace {

constexpr int16_t kSharedPaletteDialog = 1329;
constexpr WinKind kPlanKind = 20;
constexpr WinKind kSectionKind = 22;

uint32_t gModResetTicks = 0;  // when the modification counters were last reset
tb::Handle gPlaces = nullptr;        // 288 bytes: one rectangle per kind
tb::Handle gPalettePlaces = nullptr;  // PalettePlace entries, entry 0 the count and capacity

tb::WindowPeek Peek(tb::WindowPtr w) { return reinterpret_cast<tb::WindowPeek>(w); }

// The slot (4-byte unit) of a kind's rectangle in the place block, or -1.
int32_t PlaceSlot(WinKind kind) {
  // A rectangle takes 8 bytes, two slots, so the numbers are even and each is used by one kind.
  // Kind 22 has slot 54, bytes 216 to 223. The numbers are the layout of the block that
  // GetWinPlaceBlock hands out: renumbering them would make a block filled earlier give positions
  // to the wrong kinds.
  switch (kind) {
    case 8: return 58;
    case 9: return 60;
    case 14: return 66;
    case 20: return 0;
    case 21: return 2;
    case 22: return 54;
    case 23: return 56;
    case 24: return 4;
    case 27: return 18;
    case 28: return 20;
    case 30: return 34;
    case 31: return 32;
    case 35: return 22;
    case 36: return 24;
    case 37: return 26;
    case 38: return 28;
    case 39: return 48;
    case 40: return 50;
    case 41: return 70;
    case 42: return 52;
    case 43: return 68;
    case 44: return 30;
    case 45: return 6;
    case 46: return 8;
    case 47: return 10;
    case 48: return 12;
    case 49: return 16;
    case 50: return 46;
    case 51: return 14;
    case 52: return 36;
    case 53: return 40;
    case 54: return 42;
    case 55: return 44;
    case 56: return 38;
    default: return -1;
  }
}

// The last slot (70) ends the place block.
static_assert(70 * 4 + sizeof(tb::Rect) == kWinPlaceBlockSize);

// The pointer goes through the handle on each call because resizing may move the block; a pointer
// taken before SetHandleSize must not be used after it.
PalettePlace* PaletteEntries() { return reinterpret_cast<PalettePlace*>(*gPalettePlaces); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lookups

WinKind GetCurrDrawWinKind(bool forPlan, bool load) {
  // Finds the drawing the current window works on. The plan answers for itself, and so do kinds 21
  // and 24 unless forPlan is set; these return before the load step, so load has an effect only
  // when another lookup was needed.
  tb::WindowPtr cur = CurWin();
  const WinKind kind = GetWinKind(cur);
  if (kind == kPlanKind || (!forPlan && (kind == 21 || kind == 24))) return kind;
  tb::WindowPtr chosen = nullptr;
  if (kind == 27 || forPlan) {
    chosen = FindWin(kPlanKind);
  } else {
    tb::WindowPtr w = cur;
    WinKind k = kind;
    // Links are followed one step at a time: a kind 30 window leads to the window it was linked
    // to, and if that is itself a dependent kind, one step further. For 30 linked to 28 linked to
    // 50, w ends at the kind 50 window and GetLibPartWin gives the result. Any other end falls
    // back to the plan.
    if (k == 30) {
      w = GetLinkedWin(w);
      k = GetWinKind(w);
    }
    if (k == 24 || k == 28 || (k >= 45 && k <= 49) || k == 51) {
      w = GetLinkedWin(w);
      k = GetWinKind(w);
    }
    chosen = k == 50 ? GetLibPartWin(w) : FindWin(kPlanKind);
  }
  // Zero means that there is no such window open; nothing has been loaded then.
  if (chosen == nullptr) return 0;
  if (load) LoadWinContext(chosen, true);
  return GetWinKind(chosen);
}

int32_t GetWinRef(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->ref : 0;
}

int16_t GetWinSectionId(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->cutWinId : 0;
}

// The template id counts as a palette's dialog id for kind 10 only; other kinds give 0 even when
// their record has a template id.
int16_t GetPaletteDlgId(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr && r->kind == 10 ? r->templateId : 0;
}

tb::Handle GetWinData(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->contentRec : nullptr;
}

void SetWinData(tb::WindowPtr window, tb::Handle data) {
  // The previous handle is just replaced, not disposed; whoever set it must still release it.
  if (WinRec* r = GetWinRec(window)) r->contentRec = data;
}

// ---------------------------------------------------------------------------------------------
// Flags

bool IsPlanLocked() {
  // While this holds, SetWinChanged, SetDocChanged and SetPlanViewFlag refuse to raise the flags
  // of the plan and, where they touch them, section windows. Clearing still works.
  const uint8_t mode = GetCoreHooks().shareMode();
  return SharedProject().active || mode == 'V' || mode == 'A';
}

uint8_t GetWinFlagA(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->pendingA : 0;
}
void SetWinFlagA(tb::WindowPtr window, uint8_t value) {
  if (WinRec* r = GetWinRec(window)) r->pendingA = value;
}
uint8_t GetWinFlagB(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->pendingB : 0;
}
void SetWinFlagB(tb::WindowPtr window, uint8_t value) {
  if (WinRec* r = GetWinRec(window)) r->pendingB = value;
}
uint8_t GetWinRebuild(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->rebuild : 0;
}
void SetWinRebuild(tb::WindowPtr window, uint8_t value) {
  if (WinRec* r = GetWinRec(window)) r->rebuild = value;
}

uint8_t GetWinListsState(tb::WindowPtr window, uint32_t* serial) {
  const WinRec* r = GetWinRec(window);
  // The serial is written even when the window has no record, so the caller never reads an unset
  // value.
  if (serial != nullptr) *serial = r != nullptr ? r->listsSerial : 0;
  return r != nullptr ? r->listsState : kWinListsNone;
}
void SetWinListsState(tb::WindowPtr window, uint8_t state, uint32_t serial) {
  if (WinRec* r = GetWinRec(window)) {
    r->listsState = state;
    r->listsSerial = serial;
  }
}

// Sets or clears the rebuild flag of two groups, chosen separately: plan and section windows, and
// kinds 21 and 24.
void MarkWinsRebuild(bool plans, bool libraryDrawings, bool value) {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    WinRec* r = GetWinRec(w);
    if (r == nullptr) continue;
    const bool plan = r->kind == kPlanKind || r->kind == kSectionKind;
    const bool lib = r->kind == 21 || r->kind == 24;
    if ((plans && plan) || (libraryDrawings && lib)) r->rebuild = value ? 1 : 0;
    if (libraryDrawings && r->kind == 24) SetWinChanged(w, true);
  }
}

// Raising the flag also reaches the windows that depend on this one, while clearing touches this
// window alone; ClearWinChanged and SetDocChanged clear more widely. Kinds up to 15 carry no
// changed state.
void SetWinChanged(tb::WindowPtr window, bool changed) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr || r->kind <= 15) return;
  if (!changed) {
    r->changed = 0;
    return;
  }
  if ((r->kind == kPlanKind || r->kind == kSectionKind) && IsPlanLocked()) return;
  switch (r->kind) {
    case kPlanKind:
      r->changed = 1;
      r->marked = 1;
      break;
    case kSectionKind: {
      r->changed = 1;
      // A section shows the plan's data, so a change there makes the plan changed and marked too.
      // The lock was tested above for both kinds, which is why it isn't tested again here.
      if (WinRec* plan = GetWinRec(FindWin(kPlanKind))) {
        plan->changed = 1;
        plan->marked = 1;
      }
      break;
    }
    case 39:
    case 44:
    case 46:
    case 47:
    case 48:
    case 49:
    case 51:
      r->changed = 1;
      // These kinds need their content built again as well as saved, hence the second flag.
      r->rebuild = 1;
      break;
    case 45: {
      r->changed = 1;
      r->rebuild = 1;
      tb::WindowPtr owner = GetLinkedWin(window);
      // The editor window behind a kind 45 window gets the change too, since IsDocChanged asks the
      // editor state for kind 50.
      if (owner != nullptr) SetLibEditorChanged(owner, true);
      break;
    }
    case 21:
    case 50:
      r->changed = 1;
      // A kind 50 window is its own editor; a kind 21 window passes the change to the window it is
      // linked to.
      SetLibEditorChanged(r->kind == 50 ? window : GetLinkedWin(window), true);
      break;
    default: r->changed = 1; break;
  }
}

namespace {

// The window that holds the document of a window.
tb::WindowPtr DocHolder(tb::WindowPtr window, WinKind kind) {
  // Nil means that the kind has no separate holder, and SetDocChanged then flags just the window
  // itself.
  if (kind == 21 || (kind >= 45 && kind <= 49) || kind == 51) return GetLinkedWin(window);
  if (kind == kSectionKind || kind == 39) return FindWin(kPlanKind);
  return nullptr;
}

}  // namespace

void SetDocChanged(tb::WindowPtr window, bool changed) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr || r->kind < 5) return;
  // The database flag must go as well, or IsDocChanged would go on reporting the plan as changed.
  if (!changed && r->kind == kPlanKind) ClearPlanDbChanged(window);
  // The lock matters only when raising the flag. It is tested per record below, so with a locked
  // plan a kind 39 window still gets its own flag while the plan behind it is left as it was.
  const bool locked = changed && IsPlanLocked();
  auto set = [&](tb::WindowPtr w) {
    WinRec* x = GetWinRec(w);
    if (x == nullptr) return;
    if (locked && (x->kind == kPlanKind || x->kind == kSectionKind)) return;
    x->changed = changed ? 1 : 0;
  };
  set(window);
  set(DocHolder(window, r->kind));
}

void ClearWinChanged(tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr) return;
  r->changed = 0;
  if (r->kind == 50) SetLibEditorChanged(window, false);
  if (r->kind == kPlanKind) ClearPlanDbChanged(window);
  // IsDocChanged also looks at the section and kind 39 windows for the plan, so their flags have
  // to be cleared here; a single one left set would keep the plan changed.
  if (r->kind == kPlanKind) {
    for (int32_t i = 0; i < CountWinList(); ++i) {
      WinRec* x = GetWinRec(GetWinListWindow(i));
      if (x != nullptr && (x->kind == kSectionKind || x->kind == 39)) x->changed = 0;
    }
  }
}

void SetRenderSeconds(tb::WindowPtr window, int32_t seconds) {
  PictZoomRec* z = GetPictZoomRec(window);
  if (z != nullptr && GetWinKind(window) == 30) z->seconds = seconds;
}

bool IsWinChanged(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  if (r == nullptr || r->changed == 0) return false;
  if (r->kind == 30) {
    // A kind 30 window counts as changed only when it has a document record and took more than 300
    // seconds: at 300 the answer is false, at 301 true.
    return r->docRec != nullptr && GetRenderSeconds(window) > 300;
  }
  return true;
}

bool IsDocChanged(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  if (r == nullptr) return false;
  // Either source is enough, the window's own flag or the editor's, because edits may set just one
  // of them.
  if (r->kind == 50) return r->changed != 0 || IsLibEditorChanged(window);
  if (IsWinChanged(window)) return true;
  // Every logged edit marks the plan's database as differing from its file; the window's own flag is
  // set only by commands that change the window itself.
  if (r->kind == kPlanKind && PlanDbChanged(window)) return true;
  // Last source for the plan: a changed section or kind 39 window makes the whole plan document
  // changed, even with the plan's own flag at 0.
  if (r->kind == kPlanKind) {
    for (int32_t i = 0; i < CountWinList(); ++i) {
      const WinRec* x = GetWinRec(GetWinListWindow(i));
      if (x != nullptr && (x->kind == kSectionKind || x->kind == 39) && x->changed != 0) return true;
    }
  }
  return false;
}

void SetPlanViewFlag(bool value) {
  WinRec* r = GetWinRec(FindWin(kPlanKind));
  // Raising the mark is refused while the plan is locked; lowering it is always possible when
  // there is a plan window. SetWinChanged raises this same mark but does not lower it.
  if (r == nullptr || (value && IsPlanLocked())) return;
  r->marked = value ? 1 : 0;
}

bool IsPlanWinMarked() {
  const WinRec* r = GetWinRec(FindWin(kPlanKind));
  return r != nullptr && r->marked != 0;
}

// ---------------------------------------------------------------------------------------------
// Update regions

void InvalWinRgnButControls(tb::WindowPtr window, tb::RgnHandle rgn) {
  // Invalidates a region minus the rectangles of the window's visible controls, so that the update
  // does not cover them. The caller's region stays as it is, since the subtraction works on a
  // copy.
  if (window == nullptr || rgn == nullptr) return;
  tb::RgnHandle r = tb::NewRgn();
  tb::RgnHandle c = tb::NewRgn();
  if (r == nullptr || c == nullptr) {
    // If only one of the two regions could be made, it is released before giving up; nothing is
    // invalidated then.
    if (r != nullptr) tb::DisposeRgn(r);
    if (c != nullptr) tb::DisposeRgn(c);
    return;
  }
  tb::CopyRgn(rgn, r);
  for (tb::ControlHandle ctl = reinterpret_cast<tb::ControlHandle>(Peek(window)->controlList); ctl != nullptr;
       ctl = (*ctl)->nextControl) {
    // Hidden controls keep their area in the region, because the content below them does need
    // drawing.
    if ((*ctl)->contrlVis == 0) continue;
    tb::RectRgn(c, &(*ctl)->contrlRect);
    tb::DiffRgn(r, c, r);
  }
  // InvalRgn acts on the current port, so the window is made current for the call and the caller's
  // port is put back after it.
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(window);
  tb::InvalRgn(r);
  tb::SetPort(save);
  tb::DisposeRgn(r);
  tb::DisposeRgn(c);
}

void AddWinUpdateRgn(tb::WindowPtr window, bool add, bool flush) {
  ViewHolder* h = GetViewHolder(window);
  if (h == nullptr || h->updRgn == nullptr) return;
  // The flush comes first because the steps below change the region: with add false it is emptied,
  // and whatever had been collected would be lost without being invalidated.
  if (flush && !tb::EmptyRgn(h->updRgn)) InvalWinRgnButControls(window, h->updRgn);
  if (add) {
    tb::RgnHandle vis = tb::NewRgn();
    if (vis != nullptr) {
      // The visible part of the window is joined to what was already collected, so repeated calls
      // with add add up until a call without it empties the region.
      tb::CopyRgn(window->visRgn, vis);
      tb::UnionRgn(h->updRgn, vis, h->updRgn);
      tb::DisposeRgn(vis);
    }
  } else {
    tb::SetEmptyRgn(h->updRgn);
  }
  h->updPending = add ? 1 : 0;
}

void FlushAllWinUpdates() {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinKind k = GetWinKind(w);
    // Hands over the collected region of each drawing or 3D window and empties it, which also
    // clears its pending flag.
    if ((k >= 20 && k <= 24) || k == 27 || k == 28) AddWinUpdateRgn(w, false, true);
  }
}

bool IsWinUpdatePending(tb::WindowPtr window) {
  const ViewHolder* h = GetViewHolder(window);
  return h != nullptr && h->updPending != 0;
}

// ---------------------------------------------------------------------------------------------
// Places

bool NewWinPlaces() {
  // Creates only the block that is missing, so calling again is harmless to stored positions and
  // can complete an attempt that failed halfway.
  if (gPlaces == nullptr) gPlaces = tb::NewHandleClear(kWinPlaceBlockSize);
  if (gPalettePlaces == nullptr) {
    gPalettePlaces = tb::NewHandleClear(5 * sizeof(PalettePlace));
    if (gPalettePlaces != nullptr) {
      // Entry 0 is the header: kind holds the number of entries in use including the header,
      // dialogId the number that fit. A new list therefore starts at 1 of 5.
      PaletteEntries()[0].kind = 1;
      PaletteEntries()[0].dialogId = 5;
    }
  }
  return gPlaces != nullptr && gPalettePlaces != nullptr;
}

void DisposeWinPlaces() {
  if (gPlaces != nullptr) tb::DisposeHandle(gPlaces);
  if (gPalettePlaces != nullptr) tb::DisposeHandle(gPalettePlaces);
  // With both handles nil the store functions do nothing, and NewWinPlaces can build the blocks
  // again.
  gPlaces = gPalettePlaces = nullptr;
}

void StoreWinPlace(WinKind kind, const tb::Rect* rect) {
  const int32_t slot = PlaceSlot(kind);
  // Kinds without a slot are dropped silently, so callers may pass any kind.
  if (gPlaces == nullptr || rect == nullptr || slot < 0) return;
  std::memcpy(*gPlaces + slot * 4, rect, sizeof(tb::Rect));
}

void StoreWinPlaceById(WinKind kind, int16_t dialogId, const tb::Rect* rect) {
  // Kinds other than 10 share one rectangle per kind. Palettes all have kind 10, so they are told
  // apart by their dialog id in a list of their own.
  if (kind != 10) {
    StoreWinPlace(kind, rect);
    return;
  }
  if (gPalettePlaces == nullptr || rect == nullptr) return;
  // The list comes from the preferences: its count and capacity are taken only within the block.
  const int32_t room = tb::GetHandleSize(gPalettePlaces) / static_cast<int32_t>(sizeof(PalettePlace));
  if (room < 1) return;
  // A count outside 1..room is reset to an empty list, and the capacity is always taken from the
  // real block size. Without this the loop and the write at the end could run past the block.
  if (PaletteEntries()[0].kind < 1 || PaletteEntries()[0].kind > room) PaletteEntries()[0].kind = 1;
  PaletteEntries()[0].dialogId = static_cast<int16_t>(room);
  const int16_t count = PaletteEntries()[0].kind;
  for (int16_t i = 1; i < count; ++i) {
    PalettePlace& e = PaletteEntries()[i];
    // A known palette is updated in place, which works even when the list may not grow any more.
    if (e.kind == kind && e.dialogId == dialogId) {
      e.rect = *rect;
      return;
    }
  }
  const int16_t capacity = PaletteEntries()[0].dialogId;
  // Grows while one entry is still free. With capacity 5, entries 1 to 3 go in directly; at count
  // 4 the test 4 >= 4 holds and the list grows to 10 before entry 4 is written.
  if (count >= capacity - 1) {
    const int32_t bytes = (capacity + 5) * static_cast<int32_t>(sizeof(PalettePlace));
    // At the size limit, or when memory runs out, the new position is not stored; the list remains
    // valid as it was.
    if (bytes > kPalettePlaceMaxSize) return;
    tb::SetHandleSize(gPalettePlaces, bytes);
    if (tb::MemError() != tb::noErr) return;
    // Only the five added entries are cleared, and the capacity is raised last, when the space
    // really exists.
    std::memset(*gPalettePlaces + capacity * sizeof(PalettePlace), 0, 5 * sizeof(PalettePlace));
    PaletteEntries()[0].dialogId = static_cast<int16_t>(capacity + 5);
  }
  PaletteEntries()[count] = PalettePlace{kind, dialogId, *rect};
  PaletteEntries()[0].kind = static_cast<int16_t>(count + 1);
}

void GetDefaultWinRect(WinKind kind, tb::Rect* out) {
  if (out == nullptr) return;
  *out = tb::Rect{0, 0, 0, 0};
  // An all-zero rectangle means that nothing is known: the kind has no slot, the block was not
  // created, or no position was stored. Callers have to test for an empty rectangle.
  const int32_t slot = PlaceSlot(kind);
  if (gPlaces != nullptr && slot >= 0) std::memcpy(out, *gPlaces + slot * 4, sizeof(tb::Rect));
}

void GetWinPlaceById(WinKind kind, int16_t dialogId, tb::Rect* out) {
  if (out == nullptr) return;
  if (kind != 10) {
    GetDefaultWinRect(kind, out);
    return;
  }
  *out = tb::Rect{0, 0, 0, 0};
  if (gPalettePlaces == nullptr) return;
  // The count comes with the preferences: only entries inside the block are read.
  const int32_t room = tb::GetHandleSize(gPalettePlaces) / static_cast<int32_t>(sizeof(PalettePlace));
  // Unlike the store function, this one leaves a bad count in the list and only limits its own
  // loop.
  const int32_t count = std::min<int32_t>(PaletteEntries()[0].kind, room);
  for (int32_t i = 1; i < count; ++i) {
    const PalettePlace& e = PaletteEntries()[i];
    if (e.kind == kind && e.dialogId == dialogId) {
      *out = e.rect;
      return;
    }
  }
}

void StoreAllWinPlaces() {
  // LoadViewState takes a handle, so the plan's default view is copied into a temporary one that
  // is disposed right after the call.
  const ViewState* plan = GetDefaultView(kPlanKind);
  if (plan != nullptr) {
    tb::Handle h = tb::NewHandle(sizeof(ViewState));
    if (h != nullptr) {
      std::memcpy(*h, plan, sizeof(ViewState));
      LoadViewState(kPlanKind, h);
      tb::DisposeHandle(h);
    }
  }
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinRec* r = GetWinRec(w);
    // Kinds up to 3 have no remembered position. When several windows share a kind, the last one
    // in the window list wins, except for palettes, which are stored by template id.
    if (r == nullptr || r->kind <= 3) continue;
    tb::Rect g{};
    GetWinGlobalRect(w, &g);
    StoreWinPlaceById(r->kind, r->templateId, &g);
  }
}

void ClearWinPlaces() {
  if (gPlaces != nullptr) std::memset(*gPlaces, 0, kWinPlaceBlockSize);
  if (gPalettePlaces != nullptr) {
    std::memset(*gPalettePlaces, 0, static_cast<size_t>(tb::GetHandleSize(gPalettePlaces)));
    // Clearing wiped the header too, so it is written again: no entries, and the capacity that the
    // unchanged block size gives.
    PaletteEntries()[0].kind = 1;
    PaletteEntries()[0].dialogId =
        static_cast<int16_t>(tb::GetHandleSize(gPalettePlaces) / static_cast<int32_t>(sizeof(PalettePlace)));
  }
}

tb::Handle GetWinPlaceBlock() { return gPlaces; }

tb::Handle GetPaletteWinPlaces(int32_t* entrySize, int32_t* maxSize) {
  if (entrySize != nullptr) *entrySize = sizeof(PalettePlace);
  if (maxSize != nullptr) *maxSize = kPalettePlaceMaxSize;
  return gPalettePlaces;
}

// ---------------------------------------------------------------------------------------------
// Geometry

tb::Rect GetWinDrawRect(tb::WindowPtr window, WinKind kind) {
  if (window == nullptr) return tb::Rect{0, 0, 0, 0};
  // Kind 0 asks for the window's own kind; any other value lets the caller measure the window as
  // if it were of that kind.
  if (kind == 0) kind = GetWinKind(window);
  tb::Rect r = window->portRect;
  if ((kind >= 20 && kind <= 24) || kind == 30 || kind == 31 || (kind >= 35 && kind <= 49) || kind == 51) {
    // These kinds lose a 15-pixel strip at the right and bottom. A port 400 wide starting at 0
    // gives right 385; one only 10 wide gives an empty rectangle instead of an inverted one.
    r.right = static_cast<int16_t>(std::max<int32_t>(r.left, r.right - 15));
    r.bottom = static_cast<int16_t>(std::max<int32_t>(r.top, r.bottom - 15));
  }
  return r;
}

void GetWinDrawRectOf(tb::WindowPtr window, tb::Rect* out) {
  if (out != nullptr) *out = GetWinDrawRect(window, 0);
}

void GetWinGlobalRect(tb::WindowPtr window, tb::Rect* out) {
  if (out == nullptr) return;
  *out = tb::Rect{0, 0, 0, 0};
  if (window == nullptr) return;
  tb::Rect r = window->portRect;
  // The port's bounds place its local origin on the screen.
  const tb::Rect b = window->portPixMap != nullptr ? (*window->portPixMap)->bounds : tb::Rect{0, 0, 0, 0};
  // The bounds hold the negated screen position: for content at left 100, top 50 they start at
  // -100 and -50, and shifting by the opposite values moves a local 0,0 to 100,50.
  tb::OffsetRect(&r, static_cast<int16_t>(-b.left), static_cast<int16_t>(-b.top));
  *out = r;
}

void GetSizeCtlRect(tb::WindowPtr window, tb::Rect* out) {
  if (out == nullptr) return;
  *out = tb::Rect{0, 0, 0, 0};
  const WinRec* r = GetWinRec(window);
  if (r == nullptr || r->controls == nullptr) return;
  // The controls handle holds an array of control handles, and the third is the size control. It
  // may be nil, and the result then stays empty.
  auto ctl = reinterpret_cast<tb::ControlHandle*>(*r->controls)[2];
  if (ctl != nullptr) *out = (*ctl)->contrlRect;
}

void GetDeviceRectAt(tb::Rect* out, tb::Point point) {
  if (out == nullptr) return;
  *out = tb::Rect{0, 0, 0, 0};
  // The first screen that contains the point wins. A point on no screen leaves the rectangle
  // empty, which GetWinSizeLimits tests for.
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr; gd = tb::GetNextDevice(gd)) {
    if (tb::PtInRect(point, &(*gd)->gdRect)) {
      *out = (*gd)->gdRect;
      return;
    }
  }
}

int16_t GetScreenWidth() {
  const tb::Rect s = (*tb::GetMainDevice())->gdRect;
  // The sizing frame on both sides is added to the screen width, plus one edge under the new
  // shell. The sum is made in 32 bits and capped, because rectangles hold 16-bit coordinates.
  int32_t w = s.right - s.left + 2 * w32::GetSystemMetrics(w32::SM_CXFRAME);
  if (emu::IsNewShell()) w += w32::GetSystemMetrics(w32::SM_CXEDGE);
  return static_cast<int16_t>(std::min(w, 32767));
}

int16_t GetScreenHeight() {
  const tb::Rect s = (*tb::GetMainDevice())->gdRect;
  return static_cast<int16_t>(s.bottom - s.top);
}

void InsetRectBy15(tb::Rect* rect) {
  if (rect == nullptr) return;
  rect->bottom = static_cast<int16_t>(rect->bottom - 15);
  rect->right = static_cast<int16_t>(rect->right - 15);
}

void GrowRectBy15(tb::Rect* rect) {
  if (rect == nullptr) return;
  // Capped so that a coordinate near the limit cannot wrap to a negative one: 32760 + 15 becomes
  // 32767. Top and left stay where they are, as in InsetRectBy15.
  rect->bottom = static_cast<int16_t>(std::min(32767, rect->bottom + 15));
  rect->right = static_cast<int16_t>(std::min(32767, rect->right + 15));
}

void GetPictFrameRect(tb::WindowPtr window, tb::Rect* out) {
  if (out == nullptr) return;
  *out = tb::Rect{0, 0, 0, 0};
  if (window == nullptr) return;
  tb::Handle pic = tb::GetWindowPic(window);
  // The frame is the 8 bytes from offset 4, hence the minimum of 12. The result keeps only its
  // size, moved to 0,0.
  if (pic != nullptr && tb::GetHandleSize(pic) >= 12) {
    tb::Rect f{};
    std::memcpy(&f, *pic + 4, sizeof f);
    *out = tb::Rect{0, 0, static_cast<int16_t>(f.bottom - f.top), static_cast<int16_t>(f.right - f.left)};
  }
}

void LayoutEditorWin(tb::WindowPtr window) {
  if (GetLibEditorWinHooks().layout != nullptr) GetLibEditorWinHooks().layout(window);
}

// The result is not a place on screen: top and left hold the least height and width, bottom and
// right the greatest. The call also sets the window's zoomed state as a side effect, unless the
// window or its screen cannot be found.
void GetWinSizeLimits(WinKind kind, tb::WindowPtr window, tb::Rect* out) {
  if (out == nullptr || window == nullptr) return;
  const int16_t minW = static_cast<int16_t>(std::max(80, w32::GetSystemMetrics(w32::SM_CXMIN)));
  const int16_t minH = static_cast<int16_t>(std::max(80, w32::GetSystemMetrics(w32::SM_CYMIN)));
  const tb::Rect port = window->portRect;
  const int16_t portW = static_cast<int16_t>(port.right - port.left);
  switch (kind) {
    case 10: {
      // Palettes grow in height only. The shared project's palette may come back to its dialog's
      // height; the others keep the height they have as their least.
      int16_t least = static_cast<int16_t>(port.bottom - port.top);
      const int16_t dialogHeight = SharedPalette().paged.pageHeight[0];
      // For a palette 200 wide and 300 high the limits become 300, 200, 1300, 201, so the width is
      // practically fixed. The shared palette with a dialog height of 240 gets 240 as its least
      // height instead.
      if (GetPaletteDlgId(window) == kSharedPaletteDialog && dialogHeight > 0) least = std::min(least, dialogHeight);
      *out = tb::Rect{least, portW, static_cast<int16_t>(port.bottom - port.top + 1000), static_cast<int16_t>(portW + 1)};
      break;
    }
    case 30:
    case 31: {
      tb::Rect v = GetWinDrawRect(window, kind);
      GrowRectBy15(&v);
      // Picture windows cannot grow beyond their present size; the greatest width is kept above
      // the least one, so that the limits stay valid for a very narrow window.
      int16_t w = std::max<int16_t>(minW, kind == 31 ? 107 : 121);
      int16_t maxW = static_cast<int16_t>(std::max<int32_t>(v.right - v.left + 1, w + 1));
      *out = tb::Rect{minH, w, static_cast<int16_t>(v.bottom - v.top + 1), maxW};
      break;
    }
    case 50:
      // The editor's own limits: its width stays and its list shows whole rows.
      if (GetLibEditorWinHooks().sizeLimits != nullptr) {
        GetLibEditorWinHooks().sizeLimits(window, out);
        // An empty answer from the editor means that it has no limits to give, and the general
        // ones below apply.
        if (!tb::EmptyRect(out)) break;
      }
      *out = tb::Rect{minH, minW, GetScreenHeight(), GetScreenWidth()};
      break;
    default: *out = tb::Rect{minH, minW, GetScreenHeight(), GetScreenWidth()}; break;
  }
  tb::Rect g{};
  GetWinGlobalRect(window, &g);
  if (tb::EmptyRect(&g)) return;
  tb::Rect dev{};
  // The screen is chosen by a point on the window's top edge, 16 pixels in from its right edge, so
  // a window across two screens zooms on the one that holds that corner.
  GetDeviceRectAt(&dev, tb::Point{g.top, static_cast<int16_t>(g.right - 16)});
  if (tb::EmptyRect(&dev)) return;
  // Leaves 24 pixels at the top and 4 at the other sides: a screen of 1920 by 1080 at 0,0 gives
  // 24, 4, 1076, 1916.
  tb::Rect zoomed{static_cast<int16_t>(dev.top + 24), static_cast<int16_t>(dev.left + 4), static_cast<int16_t>(dev.bottom - 4),
                  static_cast<int16_t>(dev.right - 4)};
  if (kind == 30 || kind == 31) {
    tb::Rect v = GetWinDrawRect(window, kind);
    GrowRectBy15(&v);
    // A picture window zooms to its own size, not to the whole screen: its rectangle is moved to
    // the zoom corner and cut where it leaves the screen.
    tb::OffsetRect(&v, static_cast<int16_t>(dev.left + 4 - v.left), static_cast<int16_t>(dev.top + 24 - v.top));
    tb::SectRect(&v, &dev, &zoomed);
  }
  tb::SetWindowZoomStates(window, nullptr, &zoomed);
}

// ---------------------------------------------------------------------------------------------
// View accessors

bool GetWinViewRect(tb::WindowPtr window, Box* out) {
  const WinKind k = GetWinKind(window);
  ViewHolder* h = GetViewHolder(window);
  if (out == nullptr || k < 20 || k > 24 || h == nullptr || h->view == nullptr) return false;
  const auto* v = reinterpret_cast<const ViewState*>(*h->view);
  // The last entry counted is the view in use. The clamp keeps the index inside the history: a
  // count of 0 reads entry 0.
  const int16_t n = std::clamp<int16_t>(v->zoomCount, 1, kZoomHistoryLen);
  *out = v->zoomHist[n - 1];
  return true;
}

namespace {

// The database context of a plan-type window that is not live: the plan save area for the floor
// plan, its DbGlobals otherwise; nil for other windows.
DbGlobals* StoredDb(tb::WindowPtr window) {
  ViewHolder* h = GetViewHolder(window);
  const WinKind k = GetWinKind(window);
  // Kind 20 gives nil here, so callers handle the plan separately through SavedPlanGlobals.
  if (h == nullptr || k < 21 || k > 24 || h->db == nullptr) return nullptr;
  return reinterpret_cast<DbGlobals*>(*h->db);
}


// The change record of the plan window's database: the one in use, else the one stored for it.
DbChangeRec* PlanDbChange(tb::WindowPtr window) {
  // The live record goes first, because while the window's database is in use its stored copy may
  // be behind. The result is never nil.
  if (window == DbWinRef()) return &CurDbChange();
  if (DbGlobals* db = StoredDb(window)) return &db->change;
  return &SavedPlanGlobals().change;
}

bool PlanDbChanged(tb::WindowPtr window) { return PlanDbChange(window)->winChanged != 0; }
void ClearPlanDbChanged(tb::WindowPtr window) { PlanDbChange(window)->winChanged = 0; }

}  // namespace

void SetWinCtxRect(tb::WindowPtr window) {
  const WinKind k = GetWinKind(window);
  if (k < 20 || k > 24) return;
  tb::Rect g{};
  GetWinGlobalRect(window, &g);
  // The stored, saved and live copies are all updated where they apply, so switching contexts
  // later does not bring back an older rectangle. ResetWinModCount follows the same pattern.
  if (DbGlobals* db = StoredDb(window)) db->values.rect = g;
  if (k == kPlanKind) SavedPlanGlobals().values.rect = g;
  if (window == DbWinRef()) CurDbContextValues().rect = g;
}

void ResetWinModCount(tb::WindowPtr window) {
  const WinKind k = GetWinKind(window);
  if (k < 20 || k > 24) return;
  if (DbGlobals* db = StoredDb(window)) db->change.changeCount = 0;
  if (k == kPlanKind) SavedPlanGlobals().change.changeCount = 0;
  if (window == DbWinRef()) CurDbChange().changeCount = 0;
}

int16_t GetWinModCount(tb::WindowPtr window) {
  const WinKind k = GetWinKind(window);
  if (k < 20 || k > 24) return 0;
  int32_t n = 0;
  // The live count is used directly only when the window is both current and the database in use.
  // Otherwise a stored context goes first, and the plan, which has none, picks between live and
  // saved.
  if (window == CurWin() && window == DbWinRef()) {
    n = CurDbChange().changeCount;
  } else if (DbGlobals* db = StoredDb(window)) {
    n = db->change.changeCount;
  } else if (k == kPlanKind) {
    n = window == DbWinRef() ? CurDbChange().changeCount : SavedPlanGlobals().change.changeCount;
  }
  // Limited to 16 bits without wrapping: 65536 changes give 32767, not 0, which CountPlanModWins
  // would take for unchanged.
  return static_cast<int16_t>(std::clamp(n, -32768, 32767));
}

void ResetWinModCounts() {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinKind k = GetWinKind(w);
    if (k >= 20 && k <= 24) ResetWinModCount(w);
  }
  gModResetTicks = tb::TickCount();
}

int32_t CountPlanModWins() {
  int32_t n = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinKind k = GetWinKind(w);
    if ((k == kPlanKind || k == kSectionKind) && GetWinModCount(w) != 0) ++n;
  }
  return n;
}

void CountModification() {
  // The saved plan count rises with each modification, the live one only when the live database is
  // the plan's; this keeps both in step.
  if (GetWinKind(DbWinRef()) == kPlanKind) ++CurDbChange().changeCount;
  ++SavedPlanGlobals().change.changeCount;
}

void GetPlanSelBlock(void* out) {
  if (out == nullptr) return;
  // The caller's buffer must have room for a whole SelContext. It is cleared first, so without a
  // plan window or selection block the caller gets zeros.
  std::memset(out, 0, sizeof(SelContext));
  tb::WindowPtr plan = FindWin(kPlanKind);
  ViewHolder* h = GetViewHolder(plan);
  if (h == nullptr || h->sel == nullptr) return;
  if (plan == DbWinRef()) {
    // While the plan is live, its stored selection may be out of date, so it is written back
    // before the copy. The holder is then looked up again, as the earlier pointer may not have
    // survived the call.
    StoreDbContext(kPlanKind, nullptr, nullptr, h->sel);  // the live state is the plan's
    h = GetViewHolder(plan);
  }
  std::memcpy(out, *h->sel, sizeof(SelContext));
}

void ClearImageWinMarquee(tb::WindowPtr window) {
  const WinKind k = GetWinKind(window);
  ViewHolder* h = GetViewHolder(window);
  if (h == nullptr || h->sel == nullptr || (k != 27 && k != 28 && k != 30 && k != 31)) return;
  // Only the marquee is wiped; the rest of the selection context stays. The palette is refreshed
  // after that, so that it sees the cleared state.
  std::memset(reinterpret_cast<SelContext*>(*h->sel)->marquee, 0, sizeof(SelContext::marquee));
  RefreshSharedPalette();
}

bool StoreViewOf3DWin(tb::WindowPtr window, uint8_t out[176]) {
  if (out == nullptr) return false;
  const WinKind k = GetWinKind(window);
  // A 3D window gives its own view. Kinds 21, 24 and 50 use the kind 28 window of their owner,
  // which is the linked window or, without a link, the window itself. Everything else uses the
  // plan's kind 27 window.
  tb::WindowPtr w = (k == 27 || k == 28) ? window : (k == 21 || k == 24 || k == 50) ? FindWinOfOwner(28, GetLinkedWin(window) != nullptr ? GetLinkedWin(window) : window) : FindWin(27);
  ViewHolder* h = GetViewHolder(w);
  // On false the caller's buffer has not been touched.
  if (h == nullptr || h->view3D == nullptr) return false;
  std::memcpy(out, *h->view3D, 176);
  return true;
}

void Set3DWinView(tb::WindowPtr window, const uint8_t view[176]) {
  const WinKind k = GetWinKind(window);
  ViewHolder* h = GetViewHolder(window);
  // Only kinds 27 and 28 accept a view. The 176 bytes are just stored; nothing here invalidates
  // the window, so redrawing is up to the caller.
  if (view == nullptr || h == nullptr || h->view3D == nullptr || (k != 27 && k != 28)) return;
  std::memcpy(*h->view3D, view, 176);
}

void SetSectionWinId(tb::WindowPtr window, int16_t id, int16_t value) {
  if (GetWinKind(window) != kSectionKind) return;
  // The id goes into the window record, where GetWinSectionId reads it, while value goes into the
  // database context, both stored and live, so that neither copy falls behind.
  if (WinRec* r = GetWinRec(window)) r->cutWinId = id;
  if (DbGlobals* db = StoredDb(window)) db->values.value1 = value;
  if (window == DbWinRef()) CurDbContextValues().value1 = value;
}
